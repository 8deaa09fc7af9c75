#!/usr/bin/env python3
"""Writes the readable sources (.fods) of the monthly report workbooks into resources/templates/.

    /usr/bin/python3 tools/workbook-templates/make_sources.py
    bash tools/xls-templates resources/templates/*.fods     # the .xls (and EONGaz.xlsx) from them

Marks the filler reads: "#DBF" marks the data row (one per sheet), "#FIELD" in the data row takes
the field of the report's query, "%NRCRT" the running number; "[...]" and the "#JUDET"-style
texts outside the data row are placeholders the report replaces. Totals are formulas over the
range from the row above the data row to the data row, so that they grow with the rows.

The data-folder copies (Stat, StabilireU, Anexa14 ... Anexa17) are the town hall's to adjust;
the others are written afresh for every report.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fods import Sheet, box, formula, number, text, write  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "templates")


def header_row(sheet, titles, height=1.6):
    return sheet.row({col: text(t, "h") for col, t in titles.items()}, height=height, header=True)


def letters(first, count):
    return [chr(ord(first) + i) for i in range(count)]


# AJPIS annexes ----------------------------------------------------------------------------------


def anexa2():
    s = Sheet("Anexa2", [1.0, 4.6, 2.6, 7.2, 2.6, 1.5, 2.2, 2.7, 3.1, 1.6, 1.9, 0.6])
    s.row({"A": text("ROMANIA", "b"), "I": text("ANEXA nr.2", "br", span=3)})
    s.row({"I": text("la normele metodologice", "i", span=3)})
    s.row({"A": text("Judet:", "b"), "B": text("[JUDET]", "b", span=2)})
    s.row({"A": text("Unitatea administrativ-teritoriala (cod, denumire)", "n", span=4)})
    s.row({"A": text("CIF", "b"), "B": text("[CIF]", "n"), "C": text("Primaria", "br"),
           "D": text("[UAT]", "b", span=2)})
    s.blank()
    s.row({"A": text("SITUATIA", "title", span=11)})
    s.row({"A": text("privind beneficiarii si cuantumul ajutoarelor pentru gaze naturale", "sub", span=11)})
    s.row({"E": text("LUNA", "br"), "F": text("[LUNA]", "b"), "G": text("ANUL", "br"), "H": text("[ANUL]", "b")})
    s.blank()
    header_row(s, dict(zip(letters("A", 11), [
        "Nr. crt.", "Titular", "CNP", "Adresa", "Numar dispozitie primar", "Numar membri in familie",
        "Venit lunar/membru de familie", "Cod furnizor client", "CLC", "Nivel compen- sare (%)",
        "Cuantum maxim ajutor (lei)"])), height=1.9)
    totals = len(s.rows) + 1
    short, data = totals + 1, totals + 2
    s.row({"A": text("NUMAR BENEFICIARI", "tl", span=2), "C": formula("=[.A%d]" % data, "ti"),
           "D": text("TOTALURI --- >", "tl", span=2),
           "F": formula("=SUM([.F%d:.F%d])" % (short, data), "ti"),
           "G": formula("=IF([.C%d]>0;SUM([.G%d:.G%d])/[.C%d];0)" % (totals, short, data, totals), "tm"),
           "H": box(), "I": box(), "J": box(),
           "K": formula("=SUM([.K%d:.K%d])" % (short, data), "tm")})
    s.row({col: text(t, "sn") for col, t in zip(letters("A", 11), [
        "NRC", "TITULAR", "CNP", "ADRESA", "NRD", "NRM", "VM", "Codf", "CLC", "Nivcomp", "BS"])})
    s.row({"A": text("%NRCRT", "di"), "B": text("#SUBSEMN", "dt"), "C": text("#CNP", "dc"),
           "D": text("#ADRESA", "dt"), "E": text("#NR_DISP", "dc"), "F": text("#NR_MEMBRI", "di"),
           "G": text("#VENITM", "dm"), "H": text("#CODCLG", "dc"), "I": text("#PODG", "dc"),
           "J": formula("=[.K%d]/250*100" % data, "dm"), "K": text("#CUANTUM", "dm"), "L": text("#DBF")})
    s.blank()
    s.row({"B": text("Primar,", "b"), "I": text("Intocmit,", "b", span=2)})
    s.row({"B": text("[Primar]", "b", span=2), "I": text("[INTOCMIT]", "b", span=2)})
    write(os.path.join(OUT, "Anexa2.fods"), [s],
          "Annex 2, heating aid for natural gas, one workbook per supplier (written afresh for every report).")


def notes_sheet(annex):
    s = Sheet("Note", [17.5], landscape=False)
    s.row({"A": text("Despre foaia \"Anexa %s\"" % annex, "b")})
    for line in [
        "Programul completeaza doar prima foaie a acestui model; foaia de fata nu este trimisa.",
        "Textele dintre parantezele patrate ([JUDET], [LOCALIT], [LUNA], [ANUL], [PRIMAR], [INTOCMIT]) "
        "sunt inlocuite cu datele primariei si ale lunii.",
        "Randul care contine textul #DBF este repetat pentru fiecare beneficiar: #TITULAR, #CNP, "
        "#NR_DISP ... primesc valorile din cereri, iar %NRCRT numarul curent.",
        "Puteti schimba textele, latimea coloanelor si aspectul; nu stergeti si nu mutati marcajele.",
    ]:
        s.row({"A": text(line, "p")}, height=0.9)
    return s


def supplement_annex(number_text, subject, columns, total_col, extra_notes=True):
    """Annexes 14 to 17: columns is a list of (header, mark, style); the last is the amount."""
    count = len(columns)
    widths = {"Nr. crt.": 1.0, "Titularul": 4.8, "CNP": 2.6, "Adresa": 7.4}
    cols = letters("A", count + 1)
    s = Sheet("Anexa %s" % number_text,
              [widths.get(h, 2.6 if "dispozitie" in h or "furnizor" in h or h in ("CLC", "POD") else 2.1)
               for h, _, _ in columns] + [0.6])
    right = cols[count - 3]
    s.row({"A": text("ROMANIA", "b"), right: text("ANEXA nr.%s" % number_text, "br", span=3)})
    s.row({right: text("la normele metodologice", "i", span=3)})
    s.row({"A": text("Judetul [JUDET]", "b", span=4)})
    s.row({"A": text("Primarul comunei/orasului/municipiului [Localit]", "b", span=5)})
    s.blank()
    s.row({"A": text("S I T U A T I A", "title", span=count)})
    s.row({"A": text(subject, "sub", span=count)})
    s.row({"A": text("luna [luna] / anul [anul]", "bc", span=count)})
    s.blank()
    head = header_row(s, {cols[i]: h for i, (h, _, _) in enumerate(columns)}, height=1.6)
    data = s.row(dict({cols[i]: text(m, st) for i, (_, m, st) in enumerate(columns)}, **{cols[count]: text("#DBF")}))
    label = cols[cols.index(total_col) - 1]
    s.row({label: text("TOTAL", "tl"), total_col: formula("=SUM([.%s%d:.%s%d])" % (total_col, head, total_col, data), "tm")})
    s.blank()
    s.row({"B": text("Primar,", "b"), cols[count - 3]: text("Intocmit,", "b", span=2)})
    s.row({"B": text("[Primar]", "b", span=2), cols[count - 3]: text("[INTOCMIT]", "b", span=2)})
    return s


def anexa15(kind):
    gas = kind == 15
    columns = [("Nr. crt.", "%NRCRT", "di"), ("Titularul", "#TITULAR", "dt"), ("CNP", "#CNP", "dc"),
               ("Adresa", "#ADRESA", "dt"), ("Cod furnizor/client", "#CODCLG" if gas else "#CODCLE", "dc"),
               ("CLC", "#PODG", "dc") if gas else ("POD", "#PODE", "dc"),
               ("Nr.membri in familie", "#NR_MEMBRI", "di"), ("Venit lunar /membru de familie", "#VENITM", "dm"),
               ("Numar dispozitie primar", "#NR_DISP", "dc"),
               ("Cuantum maxim ajutor (lei)", "#SUMAG" if gas else "#SUMAE", "dm")]
    subject = "privind beneficiarii si cuantumul suplimentului pentru " + (
        "gaze naturale" if gas else "energie electrica")
    s = supplement_annex(str(kind), subject, columns, "J")
    write(os.path.join(OUT, "Anexa%d.fods" % kind), [s, notes_sheet(kind)],
          "Annex %d, %s supplement; the clerk's copy in the data folder. Only the first sheet is filled."
          % (kind, "gas" if gas else "electricity"))


def anexa14():
    columns = [("Nr. crt.", "%NRCRT", "di"), ("Titularul", "#TITULAR", "dt"), ("CNP", "#CNP", "dc"),
               ("Adresa", "#ADRESA", "dt"), ("Cod furnizor/client", "#CODCLT", "dc"),
               ("Venit lunar /membru de familie", "#VENITM", "dm"), ("Valoare maxima supliment", "#SUMAT", "dm"),
               ("Numar dispozitie primar", "#NR_DISP", "dc")]
    s = supplement_annex("14", "privind beneficiarii si cuantumul suplimentului pentru energie termica", columns, "G")
    write(os.path.join(OUT, "Anexa14.fods"), [s],
          "Annex 14, thermal energy supplement; the clerk's copy in the data folder.")


def anexa17():
    columns = [("Nr. crt.", "%NRCRT", "di"), ("Titularul", "#TITULAR", "dt"), ("CNP", "#CNP", "dc"),
               ("Adresa", "#ADRESA", "dt"), ("Numar dispozitie primar", "#NR_DISP", "dc"),
               ("Nr.membri in familie", "#NR_MEMBRI", "di"), ("Venit lunar /membru de familie", "#VENITM", "dm"),
               ("Cuantum ajutor (lei)", "#SUMAL", "dm")]
    s = supplement_annex("17", "privind beneficiarii si cuantumul suplimentului pentru combustibili solizi "
                         "si/sau petrolieri", columns, "H")
    write(os.path.join(OUT, "Anexa17.fods"), [s],
          "Annex 17, solid or petroleum fuel supplement; the clerk's copy in the data folder.")


def anexa2bc():
    s = Sheet("Anexa2", [1.0, 4.6, 2.6, 7.2, 2.7, 3.1, 1.5, 2.2, 2.6, 1.6, 1.9, 0.6])
    s.row({"A": text("ROMANIA", "b"), "I": text("ANEXA nr.2", "br", span=3)})
    s.row({"I": text("la normele metodologice", "i", span=3)})
    s.row({"A": text("Judet:", "b"), "B": text("[JUDET]", "b", span=2)})
    s.row({"A": text("Primarul comunei/orasului/municipiului", "b", span=3), "D": text("[CIF]", "c"),
           "E": text("[UAT]", "b", span=3)})
    s.row({"D": text("(codul, denumirea)", "ic", span=4)})
    s.blank()
    s.row({"A": text("SITUATIA", "title", span=11)})
    s.row({"A": text("privind beneficiarii si cuantumul ajutoarelor pentru gaze naturale", "sub", span=11)})
    s.row({"A": text("luna [LUNA] / anul [ANUL]", "bc", span=11)})
    s.blank()
    head = header_row(s, dict(zip(letters("A", 11), [
        "Nr. crt.", "Titular", "CNP", "Adresa", "Cod furnizor client", "CLC", "Numar membri in familie",
        "Venit lunar/membru de familie", "Numar dispozitie primar", "Nivel compens (%)",
        "Cuantum maxim ajutor (lei)"])), height=1.9)
    data = head + 1
    s.row({"A": text("%NRCRT", "di"), "B": text("#SUBSEMN", "dt"), "C": text("#CNP", "dc"),
           "D": text("#ADRESA", "dt"), "E": text("#CODCLG", "dc"), "F": text("#PODG", "dc"),
           "G": text("#NR_MEMBRI", "di"), "H": text("#VENITM", "dm"), "I": text("#NR_DISP", "dc"),
           "J": formula("=[.K%d]/250*100" % data, "dm"), "K": text("#CUANTUM", "dm"), "L": text("#DBF")})
    s.row({"J": text("TOTAL: ", "tl"), "K": formula("=SUM([.K%d:.K%d])" % (head, data), "tm")})
    s.blank()
    s.row({"B": text("Primar,", "b")})
    s.row({"B": text("[Primar]", "b", span=2)})
    write(os.path.join(OUT, "Anexa2BC.fods"), [s],
          "Annex 2 in the variant of the Bacau county agency (written afresh for every report).")


# payment situation ------------------------------------------------------------------------------


def stat():
    common = [("Nr. crt.", "%NRCRT", "di", 0.9), ("Nr. cerere", "#NR_CERE", "di", 1.3),
              ("Titular", "#TITULAR", "dt", 4.4), ("CNP", "#CNP", "dc", 2.5),
              ("Nr. disp.", "#NRDISP", "dc", 1.3), ("Data disp.", "#DATADISP", "dd", 1.9),
              ("Adresa", "#ADRESA", "dt", 5.2), ("Localitatea", "#LOCALIT", "dt", 3.0)]
    aid = [("Cuantum lunar (lei)", "#CUANTUM", "dm", 1.7), ("Nr. luni", "#NR_LUNI", "di", 1.1),
           ("Total ajutor (lei)", "#TOTAL", "dm", 1.8)]
    supplements = [("Supliment lemne (lei)", "#SUMAL", "dm", 1.9), ("Supliment gaze (lei)", "#SUMAG", "dm", 1.9),
                   ("Supliment termic (lei)", "#SUMAT", "dm", 1.9),
                   ("Supliment electric (lei)", "#SUMAE", "dm", 1.9)]
    sheets = []
    for name, title, columns, signature in [
        ("Situatie", "SITUATIA PLATILOR - AJUTOR PENTRU INCALZIREA LOCUINTEI SI SUPLIMENTE PENTRU ENERGIE",
         common + aid + supplements, False),
        ("Ajutor incalzire", "STAT DE PLATA - AJUTOR PENTRU INCALZIREA LOCUINTEI CU GAZE NATURALE",
         common + aid, True),
        ("Suplimente", "STAT DE PLATA - SUPLIMENT PENTRU ENERGIE",
         common + supplements + [("Total suplimente (lei)", None, "dm", 1.8)], True),
    ]:
        count = len(columns) + (1 if signature else 0)
        cols = letters("A", count + 1)
        s = Sheet(name, [w for (_, _, _, w) in columns] + ([2.4] if signature else []) + [0.6])
        s.row({"A": text("#JUDET", "b", span=6)})
        s.row({"A": text("#PRIMARIA", "b", span=6)})
        s.blank()
        s.row({"A": text(title, "title", span=count)})
        s.row({"A": text("Situatie pe luna: #LUNA", "bc", span=count)})
        s.blank()
        titles = {cols[i]: h for i, (h, _, _, _) in enumerate(columns)}
        if signature:
            titles[cols[len(columns)]] = "Semnatura"
        head = header_row(s, titles, height=1.3)
        data = head + 1
        cells = {}
        for i, (_, mark, style, _) in enumerate(columns):
            if mark:
                cells[cols[i]] = text(mark, style)
            else:  # the supplements of the row added up
                first, last = cols[len(common)], cols[len(columns) - 2]
                cells[cols[i]] = formula("=SUM([.%s%d:.%s%d])" % (first, data, last, data), style)
        if signature:
            cells[cols[len(columns)]] = box()
        cells[cols[count]] = text("#DBF")
        s.row(cells, height=0.75 if signature else None)
        totals = {"A": text("TOTAL", "tl", span=len(common))}
        for i, (_, mark, style, _) in enumerate(columns):
            if style == "dm" and i >= len(common):
                col = cols[i]
                totals[col] = formula("=SUM([.%s%d:.%s%d])" % (col, head, col, data), "tm")
            elif i >= len(common):
                totals[cols[i]] = box()
        s.row(totals)
        s.blank()
        s.row({"B": text("#P1", "b", span=3), "G": text("#C1", "b", span=2), cols[count - 3]: text("#I1", "b", span=3)})
        s.row({"B": text("#PRIMAR", "b", span=3), "G": text("#C2", "b", span=2),
               cols[count - 3]: text("#I2", "b", span=3)})
        sheets.append(s)
    write(os.path.join(OUT, "Stat.fods"), sheets,
          "The payment situation of the working month: every paid household, the heating aid, the "
          "supplements; the clerk's copy in the data folder.")


# single establishment decision ------------------------------------------------------------------

DECISION = [
    ("ROMANIA", "b", None),
    ("JUDETUL [JUDET]", "b", None),
    ("[TIPLOC] [LOC]", "b", None),
    ("PRIMAR", "b", None),
    ("", "n", None),
    ("DISPOZITIA nr. [DISPNR] din [DISPDATA]", "title", None),
    ("privind stabilirea dreptului la ajutorul pentru incalzirea locuintei cu gaze naturale si la "
     "suplimentul pentru energie, pentru luna [LUNA] [ANUL]", "sub", 1.0),
    ("", "n", None),
    ("Primarul localitatii [LOC], judetul [JUDET],", "p", None),
    ("Avand in vedere cererile si declaratiile pe propria raspundere inregistrate cu numerele de la [NR1] "
     "la [NR0], in numar de [NRCERERI] pentru ajutorul de incalzire a locuintei cu gaze naturale, "
     "precum si cele [NRSUP] cereri pentru suplimentul pentru energie;", "p", 1.4),
    ("In conformitate cu prevederile Legii nr. 226/2021 privind stabilirea masurilor de protectie "
     "sociala pentru consumatorul vulnerabil de energie si ale Normelor metodologice de aplicare a "
     "acesteia, aprobate prin Hotararea Guvernului nr. 1073/2021;", "p", 1.4),
    ("In temeiul art. 196 alin. (1) lit. b) din Ordonanta de urgenta a Guvernului nr. 57/2019 privind "
     "Codul administrativ, cu modificarile si completarile ulterioare,", "p", 0.95),
    ("D I S P U N E :", "title", None),
    ("Art. 1. Se stabileste dreptul la ajutorul pentru incalzirea locuintei cu gaze naturale incepand "
     "cu data de [DATASTART], [PERIOADA], pentru cei [NRAPROB] beneficiari cuprinsi in Anexa nr. 1, "
     "pe o durata de cel mult [NRLUNI] luni.", "p", 1.4),
    ("Art. 2. Se stabileste dreptul la suplimentul pentru energie pentru beneficiarii cuprinsi in "
     "Anexa nr. 2, in cuantumurile lunare aratate in aceasta.", "p", 0.95),
    ("Art. 3. Plata ajutorului si a suplimentelor se face prin furnizorii de energie, respectiv de catre "
     "primarie, la data platii: [DATAPLATII].", "p", 0.95),
    ("Art. 4. Impotriva prezentei dispozitii persoana nemultumita poate depune contestatie, in conditiile "
     "Legii contenciosului administrativ nr. 554/2004, solutionarea fiind de competenta Tribunalului "
     "[TRIBUNAL].", "p", 1.4),
    ("Art. 5. Anexele nr. 1 si nr. 2 fac parte integranta din prezenta dispozitie, care se comunica "
     "beneficiarilor, compartimentului de asistenta sociala si compartimentului financiar-contabil "
     "pentru ducere la indeplinire.", "p", 1.4),
]


def stabilireu():
    d = Sheet("Dispozitie", [2.3] * 8, landscape=False)
    for line, style, height in DECISION:
        d.row({"A": text(line, style, span=8)} if line else None, height=height)
    d.blank(2)
    d.row({"A": text("PRIMAR,", "bc", span=4), "E": text("Avizat pentru legalitate,", "bc", span=4)})
    d.row({"E": text("SECRETAR GENERAL,", "bc", span=4)})
    d.row({"A": text("[PRIMAR]", "bc", span=4), "E": text("[SECRETAR]", "bc", span=4)})

    def annex(name, title, columns, total_cols):
        count = len(columns)
        cols = letters("A", count + 1)
        s = Sheet(name, [w for (_, _, _, w) in columns] + [0.6])
        s.row({"A": text("%s la Dispozitia nr. [DISPNR] din [DISPDATA]" % name, "b", span=count)})
        s.blank()
        s.row({"A": text(title, "sub", span=count)}, height=0.9)
        s.blank()
        head = header_row(s, {cols[i]: h for i, (h, _, _, _) in enumerate(columns)}, height=1.3)
        data = head + 1
        cells = {}
        for i, (_, mark, style, _) in enumerate(columns):
            cells[cols[i]] = text(mark, style) if mark else formula(
                "=SUM([.%s%d:.%s%d])" % (cols[i - 4], data, cols[i - 1], data), style)
        cells[cols[count]] = text("#DBF")
        s.row(cells)
        totals = {"A": text("TOTAL", "tl", span=total_cols[0])}
        for i in range(total_cols[0], count):
            col = cols[i]
            totals[col] = formula("=SUM([.%s%d:.%s%d])" % (col, head, col, data), "tm") if columns[i][2] == "dm" else box()
        s.row(totals)
        s.blank()
        s.row({"B": text("Intocmit,", "b")})
        s.row({"B": text("[INTOCMIT]", "b", span=2)})
        return s

    base = [("Nr. crt.", "%NRCRT", "di", 1.0), ("Nume si prenume titular", "#TITULAR", "dt", 4.8),
            ("CNP", "#CNP", "dc", 2.6), ("Adresa", "#ADRESA", "dt", 7.6), ("Nr. membri", "#NR_MEMBRI", "di", 1.4)]
    a1 = annex("Anexa nr. 1", "Lista beneficiarilor ajutorului pentru incalzirea locuintei cu gaze naturale",
               base + [("Cuantum lunar (lei)", "#CUANTUM", "dm", 2.0), ("Nr. luni", "#NR_LUNI", "di", 1.3),
                       ("Data cererii", "#DATACERE", "dd", 2.1)], (5,))
    a2 = annex("Anexa nr. 2", "Lista beneficiarilor suplimentului pentru energie",
               base + [("Supliment lemne (lei)", "#SUMAL", "dm", 1.8), ("Supliment gaze (lei)", "#SUMAG", "dm", 1.8),
                       ("Supliment electric (lei)", "#SUMAE", "dm", 1.8), ("Supliment termic (lei)", "#SUMAT", "dm", 1.8),
                       ("Total (lei)", None, "dm", 1.8)], (5,))
    write(os.path.join(OUT, "StabilireU.fods"), [d, a1, a2],
          "The single establishment decision with its two annexes; the clerk's copy in the data folder.")


# treasury -------------------------------------------------------------------------------------


def trezanx2():
    s = Sheet("Anexa2", [1.3, 6.6, 2.4, 3.2, 3.3, 0.6], landscape=False)
    s.row({"A": text("#JUDETUL", "b", span=3), "E": text("Anexa nr.2", "br")})
    s.row({"A": text("Unitatea administrativ-teritoriala", "n", span=2), "C": text("#UAT", "b", span=3)})
    s.blank()
    s.row({"A": text("[Situatia]", "sub", span=5)}, height=1.0)
    s.row({"A": text("cu titularii de drepturi cu caracter social, in evidenta si platiti, sau, dupa caz, "
                     "pentru care se vireaza sumele", "sub", span=5)}, height=0.9)
    s.row({"A": text("[data]", "bc", span=5)})
    s.blank()
    head = header_row(s, {"A": "Nr. crt.", "B": "Nume si prenume", "C": "Numar membri familie/copii",
                          "D": "Cod numeric personal", "E": "Plati efectuate in luna raportata (lei)"}, height=1.6)
    data = s.row({"A": text("%NRCRT", "di"), "B": text("#NUMEPREN", "dt"), "C": text("#NRPERS", "di"),
                  "D": text("#CNP", "dc"), "E": text("#SUMA", "dm"), "F": text("#DBF")})
    s.row({"A": text("TOTAL", "tl", span=2), "C": formula("=SUM([.C%d:.C%d])" % (head, data), "ti"), "D": box(),
           "E": formula("=SUM([.E%d:.E%d])" % (head, data), "tm")})
    s.blank()
    s.row({"A": text("[NrPers]", "br"), "B": text("persoane", "n")})
    s.blank()
    s.row({"D": text("Ordonator de credite,", "bc", span=2)})
    s.row({"D": text("[Primar]", "bc", span=2)})
    write(os.path.join(OUT, "TrezAnx2.fods"), [s],
          "Annex 2 of the treasury report: the payments of the solid-fuel supplement (written afresh).")


# statistical lists ------------------------------------------------------------------------------


def listapers():
    s = Sheet("ListaPers", [1.0, 5.2, 2.8, 2.3, 2.3, 1.5, 2.3, 0.6], landscape=False)
    s.row({"A": text("LISTA PERSOANELOR BENEFICIARE DE AJUTOARE DE CALDURA", "title", span=7)})
    s.row({"C": text("la data de", "br", span=2), "E": text("[DATA]", "date", span=2)})
    s.blank()
    header_row(s, {"A": "Nr. crt.", "B": "Nume si prenume", "C": "CNP", "D": "Venit lunar       -lei-",
                   "E": "Calitate", "F": "Varsta", "G": "Data nasterii"}, height=1.1)
    s.row({"A": text("%NRCRT", "di"), "B": text("#TITULAR", "dt"), "C": text("#CNP", "dc"),
           "D": text("#VENIT", "dm"), "E": text("#CALITATE", "dc"), "F": text("#VARSTA", "di"),
           "G": text("#DATAN", "dd"), "H": text("#DBF")})
    write(os.path.join(OUT, "ListaPers.fods"), [s],
          "Every member of the aided households with age and birth date (written afresh).")


def sitmem():
    s = Sheet("Situatia Membrilor", [1.0, 3.4, 3.8, 2.6, 3.4, 3.8, 2.6, 3.6, 0.6])
    s.row({"A": text("SITUATIA MEMBRILOR DIN DOSARELE DE AJUTOARE INCALZIRE LEMNE/TERMIC/GAZE/ELECTRIC",
                     "title", span=8)})
    s.blank()
    header_row(s, dict(zip(letters("A", 8), ["NR. CRT", "NUME TITULAR", "PRENUME TITULAR", "CNP TITULAR",
                                             "NUME MEMBRI", "PRENUME MEMBRI", "CNP MEMBRI", "LOCALITATE"])),
               height=0.9)
    s.row(dict(zip(letters("A", 9), [text("%NRCRT", "di"), text("#NUMET", "dt"), text("#PRENUMET", "dt"),
                                     text("#CNPT", "dc"), text("#NUMEM", "dt"), text("#PRENUMEM", "dt"),
                                     text("#CNPM", "dc"), text("#LOC", "dt"), text("#DBF")])))
    write(os.path.join(OUT, "SitMem.fods"), [s],
          "Applicants and members with surname and given names apart (written afresh).")


def control():
    s = Sheet("CSL", [0.9, 4.0, 2.5, 8.5, 2.3, 1.4, 1.7, 1.9, 1.7, 1.6, 1.0, 2.6, 1.0, 1.2, 1.3, 1.4, 1.7, 1.6, 0.6])
    s.row({"A": text("CONTROL BAZAT PE PROFILUL DE RISC", "title", span=18)})
    s.row({"A": text("Beneficiarii ajutorului pentru incalzirea locuintei cu gaze naturale", "sub", span=18)})
    s.blank()
    two = {"A": "Nr. crt.", "E": "Cod furnizor / client", "F": "Nr. membri", "G": "Venit lunar / membru",
           "H": "Numar dispozitie", "K": "Judet", "L": "Primarie", "M": "Luna", "N": "An",
           "O": "Stare civila titular", "P": "Situatie scolara", "Q": "Venit total", "R": "Nr. camere ocupate"}
    cells = {col: text(t, "h", rows=2) for col, t in two.items()}
    cells["B"] = text("Titular", "h", span=3)
    cells["I"] = text("Cuantum lunar stabilit prin dispozitie", "h", span=2)
    s.row(cells, height=1.0, header=True)
    s.row({"B": text("Nume si prenume", "h"), "C": text("CNP", "h"), "D": text("Adresa", "h"),
           "I": text("Buget de stat", "h"), "J": text("Buget local", "h")}, height=1.0, header=True)
    marks = ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#CODTIT", "#NR_MEMBRI", "#VENITM", "#NR_DISP", "#CUANTUM",
             None, "#JUD", "#PRIMARIE", "#LUNA", "#AN", "#STCIV", "#SITSCOL", "#TVENIT", "#NRCAM", "#DBF"]
    styles = ["di", "dt", "dc", "dt", "dc", "di", "dm", "dc", "dm", "dm", "dc", "dt", "dc", "di", "dc", "dc", "dm",
              "di", "n"]
    row = {}
    for col, mark, style in zip(letters("A", 19), marks, styles):
        row[col] = number(0, style) if mark is None else text(mark, style)
    s.row(row)
    write(os.path.join(OUT, "CONTROL.fods"), [s],
          "The risk-profile control table of the county agency (written afresh).")


# gas supplier -----------------------------------------------------------------------------------

EON_HEADERS = ["CRC", "Primarie", "Nr Dispozitie", "Ajutor Total", "Ajutor Stat", "Ajutor Local", "Cod Abonat",
               "Nume Titular", "Prenume Titular", "Tip Client", "Nume Beneficiar", "Prenume Beneficiar",
               "CNP Beneficiar", "Judet", "Cod Loc", "Localitate", "Cod Str", "Strada", "Numar", "Supliment",
               "Bloc", "AP", "Punct Consum", "Instalatie", "Numar Membri", "Venit Membru", "Luna Ajutor"]


def eongaz():
    widths = [1.2, 3.0, 2.4, 2.0, 2.0, 2.0, 3.0, 3.0, 3.6, 1.8, 3.0, 3.6, 3.0, 2.4, 1.8, 3.4, 1.4, 6.0, 1.4, 1.6,
              1.2, 1.0, 3.2, 1.8, 2.2, 2.2, 2.0]
    s = Sheet("Excel Output", widths)
    cols = [chr(65 + i) for i in range(26)] + ["AA"]
    s.row({c: text(h, "b") for c, h in zip(cols, EON_HEADERS)})
    write(os.path.join(OUT, "EONGaz.xlsx.fods"), [s],
          "The gas supplier's own layout: row 1 the headers, the rows from row 2 (an .xlsx workbook).")


def main():
    os.makedirs(OUT, exist_ok=True)
    anexa2()
    anexa15(15)
    anexa15(16)
    anexa14()
    anexa17()
    anexa2bc()
    stat()
    stabilireu()
    trezanx2()
    listapers()
    sitmem()
    control()
    eongaz()


if __name__ == "__main__":
    main()
