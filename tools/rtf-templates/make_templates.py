#!/usr/bin/env python3
"""Writes the program's RTF document templates into resources/templates/.

    /usr/bin/python3 tools/rtf-templates/make_templates.py

The templates are the town hall's starting models: the clerk may edit the copies in the data folder
with any word processor. Each placeholder is filled by the program:
- decisions (Stabilire, Modificare, Incetare, Respingere): one page per application;
- Referat: one page per application;
- ModCerere, ModCerereS, ModelAncheta2: one application; the filler stops searching at the hidden
  word "terminoiu" and copies the rest unchanged.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rtfdoc import Doc  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "templates")

LAW_226 = ("Legii nr. 226/2021 privind stabilirea măsurilor de protecție socială pentru consumatorul "
           "vulnerabil de energie, publicată în Monitorul Oficial al României, Partea I, nr. 891 din "
           "16 septembrie 2021")
NORMS = ("Normelor metodologice de aplicare a prevederilor Legii nr. 226/2021, aprobate prin Hotărârea "
         "Guvernului nr. 1073/2021, publicată în Monitorul Oficial al României, Partea I, nr. 968 din "
         "11 octombrie 2021")
CODE = ("Ordonanța de urgență a Guvernului nr. 57/2019 privind Codul administrativ, cu modificările și "
        "completările ulterioare")
CONTEST = ("Prezenta dispoziție poate fi contestată în condițiile Legii contenciosului administrativ "
           "nr. 554/2004, cu modificările și completările ulterioare.")

# decisions ------------------------------------------------------------------------------------------

# left, right, top, bottom in twips: 2.3 cm binding side, 1.5 cm elsewhere; a decision fits one page
DECISION_MARGINS = (1304, 851, 851, 851)


def decision_head(d, subject):
    for line in ["ROMÂNIA", "JUDEȚUL [JUDET]", "[TIPLOC] [LOC]", "PRIMAR"]:
        d.par("**" + line + "**", align="l", after=0)
    d.par("", size=12, after=0)
    d.par("**DISPOZIȚIA nr. [NR] din [DATA]**", align="c", size=26, after=20)
    d.par("**" + subject + "**", align="c", after=120)


def decision_grounds(d, first_items):
    d.par("Primarul [locart][LOC], județul [JUDET],", first=567, after=40)
    d.par("Având în vedere:", first=567, after=20)
    for item in first_items:
        d.par("– " + item, left=567, after=0)
    d.par("– prevederile " + LAW_226 + ";", left=567, after=0)
    d.par("– prevederile " + NORMS + ";", left=567, after=0)
    d.par("– prevederile art. 155 alin. (1) lit. d) și alin. (5) lit. a) din " + CODE + ";", left=567,
          after=60)
    d.par("În temeiul art. 196 alin. (1) lit. b) din " + CODE + ",", first=567, after=100)
    d.par("**D I S P U N E:**", align="c", after=100)


def rights_table(d):
    w = d.width
    d.table([["Măsura de protecție socială", ("Acordat (X)", 1500, "c"), ("Cuantum lunar (lei)", 2000, "c")],
             ["Ajutor pentru încălzirea locuinței cu gaze naturale", ("[CUAJUT]", 1500, "c"),
              ("[SUMA]", 2000, "c")],
             ["Supliment pentru energie – energie electrică", ("[SE]", 1500, "c"), ("[SUMAE]", 2000, "c")],
             ["Supliment pentru energie – gaze naturale", ("[SG]", 1500, "c"), ("[SUMAG]", 2000, "c")],
             ["Supliment pentru energie – energie termică", ("[ST]", 1500, "c"), ("[SUMAT]", 2000, "c")],
             ["Supliment pentru energie – combustibili solizi și/sau petrolieri", ("[SL]", 1500, "c"),
              ("[SUMAL]", 2000, "c")]],
            widths=[w - 3500, 1500, 2000], size=20, bold_header=True, header_shade=True, left=0, pad=0)
    d.par("", size=6, after=0)


def communication(d, article):
    d.par("**Art. %d.** Compartimentul de asistență socială și compartimentul financiar-contabil vor aduce "
          "la îndeplinire prevederile prezentei dispoziții, care se comunică:" % article, first=567, after=20)
    for item in ["Instituției Prefectului – Județul [JUDET];",
                 "Agenției Județene pentru Plăți și Inspecție Socială [JUDET];",
                 "compartimentului financiar-contabil – [CONTABIL];",
                 "titularului, [dlui] [NUME], într-un exemplar;",
                 "dosarului cererii nr. [NRCERERE] din [DATACERERE]."]:
        d.par("– " + item, left=851, after=0)


def signatures(d):
    d.par("", after=60)
    half = d.width // 2
    d.table([[("PRIMAR,", half, "c"), ("Contrasemnează pentru legalitate,", d.width - half, "c")],
             [("", half, "c"), ("SECRETAR GENERAL,", d.width - half, "c")],
             [("**[PRIMAR]**", half, "c"), ("**[SECRETAR]**", d.width - half, "c")]], border=False)


def receipt(d):
    d.par("", after=120)
    d.par("Am primit un exemplar al prezentei dispoziții: [NUME]     semnătura ....................     "
          "data ....................", align="l", size=18, after=0)


def stabilire():
    d = Doc("Dispoziție de stabilire a dreptului", size=22, margins=DECISION_MARGINS)
    decision_head(d, "privind stabilirea dreptului la ajutorul pentru încălzirea locuinței "
                     "și/sau la suplimentul pentru energie")
    decision_grounds(d, [
        "cererea și declarația pe propria răspundere nr. [NRDATACERE], aparținând [dlui] [NUME], "
        "CNP [CNP], cu domiciliul în [Domiciliu];",
        "referatul compartimentului de asistență socială, prin care se propune stabilirea dreptului;"])
    d.par("**Art. 1.** (1) Începând cu data de **[DATA01]**, se stabilește în favoarea [dlui] **[NUME]**, "
          "CNP [CNP], cu domiciliul în [Domiciliu], dreptul la măsurile de protecție socială marcate cu X "
          "în tabelul de mai jos:", first=567, after=60)
    rights_table(d)
    d.par("(2) Ajutorul pentru încălzirea locuinței se acordă pentru o perioadă de **[PERIOADA]** luni, în "
          "cuantum de **[SUMA]** lei/lună, corespunzător tranșei de venit de la lit. [litera]), în sumă "
          "totală de **[TOTAL]** lei.", first=567, after=60)
    d.par("**Art. 2.** Titularul are obligația de a comunica în scris primăriei orice modificare intervenită "
          "în componența familiei, în veniturile acesteia ori în datele privind locuința și furnizorii de "
          "energie, care poate conduce la modificarea sau încetarea dreptului.", first=567, after=60)
    d.par("**Art. 3.** " + CONTEST, first=567, after=60)
    communication(d, 4)
    signatures(d)
    receipt(d)
    return d


def modificare():
    d = Doc("Dispoziție de modificare a dreptului", size=22, margins=DECISION_MARGINS)
    decision_head(d, "privind modificarea dreptului la ajutorul pentru încălzirea locuinței "
                     "și/sau la suplimentul pentru energie")
    decision_grounds(d, [
        "cererea și declarația pe propria răspundere nr. [NRDATACERE], aparținând [dlui] [NUME], "
        "CNP [CNP], cu domiciliul în [Domiciliu];",
        "referatul compartimentului de asistență socială privind modificările intervenite în componența "
        "familiei, în veniturile acesteia sau în sursele de energie utilizate;"])
    d.par("**Art. 1.** (1) Începând cu data de **[DATA01]**, drepturile stabilite în favoarea [dlui] "
          "**[NUME]**, CNP [CNP], cu domiciliul în [Domiciliu], se modifică după cum urmează:",
          first=567, after=60)
    rights_table(d)
    d.par("(2) Ajutorul pentru încălzirea locuinței se acordă, după modificare, în cuantum de **[SUMA]** "
          "lei/lună, corespunzător tranșei de venit de la lit. [litera]), pentru o perioadă de "
          "**[PERIOADA]** luni, în sumă totală de **[TOTAL]** lei.", first=567, after=60)
    d.par("**Art. 2.** Celelalte prevederi ale dispoziției de stabilire a dreptului rămân neschimbate.",
          first=567, after=60)
    d.par("**Art. 3.** " + CONTEST, first=567, after=60)
    communication(d, 4)
    signatures(d)
    receipt(d)
    return d


def incetare():
    d = Doc("Dispoziție de încetare a dreptului", size=22, margins=DECISION_MARGINS)
    decision_head(d, "privind încetarea dreptului la ajutorul pentru încălzirea locuinței "
                     "și/sau la suplimentul pentru energie")
    decision_grounds(d, [
        "dosarul constituit în baza cererii și declarației pe propria răspundere nr. [NRDATACERE], "
        "aparținând [dlui] [NUME], CNP [CNP], cu domiciliul în [Domiciliu];",
        "referatul compartimentului de asistență socială, din care rezultă că titularul nu mai îndeplinește "
        "condițiile de acordare a dreptului;"])
    d.par("**Art. 1.** Începând cu data de **[DATA01]**, încetează dreptul la ajutorul pentru încălzirea "
          "locuinței și/sau la suplimentul pentru energie stabilit în favoarea [dlui] **[NUME]**, CNP [CNP], "
          "cu domiciliul în [Domiciliu].", first=567, after=60)
    d.par("**Art. 2.** Motivul încetării dreptului: **[Motiv]**.", first=567, after=60)
    d.par("**Art. 3.** Sumele încasate necuvenit se recuperează în condițiile legii.", first=567, after=60)
    d.par("**Art. 4.** " + CONTEST, first=567, after=60)
    communication(d, 5)
    signatures(d)
    receipt(d)
    return d


def respingere():
    d = Doc("Dispoziție de respingere a cererii", size=22, margins=DECISION_MARGINS)
    decision_head(d, "privind respingerea cererii de acordare a ajutorului pentru încălzirea locuinței "
                     "și/sau a suplimentului pentru energie")
    decision_grounds(d, [
        "cererea și declarația pe propria răspundere nr. [NRCERERE] din [DATACERERE], aparținând [dlui] "
        "[NUME], CNP [CNP], cu domiciliul în [Domiciliu];",
        "referatul compartimentului de asistență socială, din care rezultă că nu sunt îndeplinite condițiile "
        "de acordare a dreptului;"])
    d.par("**Art. 1.** Se respinge cererea nr. [NRDATACERE] privind acordarea ajutorului pentru încălzirea "
          "locuinței și/sau a suplimentului pentru energie, aparținând [dlui] **[NUME]**, CNP [CNP], cu "
          "domiciliul în [Domiciliu].", first=567, after=60)
    d.par("**Art. 2.** Motivul respingerii cererii: **[Motiv]**.", first=567, after=60)
    d.par("**Art. 3.** " + CONTEST, first=567, after=60)
    communication(d, 4)
    signatures(d)
    receipt(d)
    return d


# referat --------------------------------------------------------------------------------------------


def referat():
    d = Doc("Referat", size=24)
    half = d.width // 2
    d.table([[("**ROMÂNIA**", half), ("", d.width - half)],
             [("**JUDEȚUL [JUDET]**", half), ("", d.width - half)],
             [("**PRIMĂRIA [LOCALIT]**", half), ("", d.width - half)],
             [("Compartimentul de asistență socială", half), ("", d.width - half)],
             [("Nr. **[NRREF]** din **[DATAREF]**", half), ("", d.width - half)]], border=False)
    d.par("", after=360)
    d.par("**REFERAT**", align="c", size=28, after=60)
    d.par("**privind acordarea ajutorului pentru încălzirea locuinței și/sau a suplimentului pentru energie**",
          align="c", after=360)
    d.par("Subsemnatul(a) **[INTOCMIT]**, din cadrul compartimentului de asistență socială, analizând cererea "
          "și declarația pe propria răspundere nr. **[NRCERERE]** din **[DATACERERE]**, aparținând "
          "[Dlui]**[NUME]**, CNP [CNP], cu domiciliul în [Domiciliu], precum și actele doveditoare anexate, "
          "constat că familia solicitantului îndeplinește condițiile prevăzute de " + LAW_226 + " și de "
          "Normele metodologice de aplicare a acesteia, aprobate prin Hotărârea Guvernului nr. 1073/2021.",
          first=567, after=120, line=300)
    d.par("Față de cele de mai sus, propun emiterea dispoziției de stabilire a următoarelor drepturi:",
          first=567, after=120, line=300)
    w = d.width
    d.table([["Dreptul propus", ("Lei/lună", 1600, "c"), ("Total (lei)", 1600, "c")],
             ["Ajutor pentru încălzirea locuinței cu gaze naturale", ("[SUMA]", 1600, "c"),
              ("[TOTAL]", 1600, "c")],
             ["Supliment pentru energie – combustibili solizi și/sau petrolieri", ("[SUPL]", 1600, "c"),
              ("", 1600, "c")],
             ["Supliment pentru energie – gaze naturale", ("[SUPG]", 1600, "c"), ("", 1600, "c")],
             ["Supliment pentru energie – energie termică", ("[SUPT]", 1600, "c"), ("", 1600, "c")],
             ["Supliment pentru energie – energie electrică", ("[SUPE]", 1600, "c"), ("", 1600, "c")]],
            widths=[w - 3200, 1600, 1600], size=22, bold_header=True, header_shade=True, height=360)
    d.par("", after=600)
    third = d.width // 3
    d.table([[("Întocmit,", third, "c"), ("Director,", third, "c"), ("Avizat,", d.width - 2 * third, "c")],
             [("", third, "c"), ("", third, "c"), ("Secretar general,", d.width - 2 * third, "c")],
             [("**[INTOCMIT]**", third, "c"), ("**[DIRECTOR]**", third, "c"),
              ("**[SECRETAR]**", d.width - 2 * third, "c")]], border=False)
    return d


# application forms and inquiry ----------------------------------------------------------------------


def form_head(d, title, subtitle, kind=""):
    half = d.width // 2
    d.table([[("Primăria **[UAT]**, județul **[JUDET]**", half),
              ("Nr. înregistrare **[NR_CERE]** din **[DATACERE]**", d.width - half, "r")]], border=False,
            size=20)
    d.par("", after=120)
    d.par("**" + title + "**", align="c", size=26, after=40)
    d.par("**" + subtitle + "**", align="c", after=40)
    d.par(kind + "//(Legea nr. 226/2021 și Normele metodologice de aplicare, aprobate prin HG nr. 1073/2021)//",
          align="c", size=18, after=120)


def heading(d, text, before=120):
    d.par("**" + text + "**", before=before, after=60, keep_next=True)


def applicant_table(d):
    # locality and address take a row each: either may be 60 characters long
    w = d.width
    a, b = 2000, (w - 4000) // 2
    d.table([[("Nume", a), ("**[NUME]**", b), ("Prenume", a), ("**[PRENUME]**", w - 2 * a - b)],
             [("CNP", a), ("[CNP]", b), ("Act de identitate", a), ("seria ...... nr. ............", w - 2 * a - b)],
             [("Localitatea", a), ("[LOCALITATEA]", w - a)],
             [("Adresa", a), ("[ADRESA]", w - a)],
             [("Județul", a), ("[JUDET]", b), ("Telefon / e-mail", a),
              ("..............................", w - 2 * a - b)]], size=20, height=320)


def rights_requested(d):
    # the mark of the heating aid is empty without it, and an empty value is written as ten dots
    w = d.width
    m = 900
    d.table([[("[AI]", m, "c"), ("ajutor pentru încălzirea locuinței cu gaze naturale", w - m)],
             [("[SU]", m, "c"), ("supliment pentru energie, pentru sursele de energie utilizate:", w - m)]],
            size=20)
    half = (w - m) // 2
    d.table([[("", m), ("[SE]", 500, "c"), ("energie electrică", half - 500),
              ("[SG]", 500, "c"), ("gaze naturale", w - m - half - 500)],
             [("", m), ("[ST]", 500, "c"), ("energie termică", half - 500),
              ("[SL]", 500, "c"), ("combustibili solizi și/sau petrolieri", w - m - half - 500)]],
            size=20)


def suppliers_table(d):
    # a supplier's name may be 60 characters long, a code 40: two lines at most each
    w = d.width
    a, c = 1700, 2000
    b = w - a - 2 * c
    d.table([["Sursa de energie", "Furnizor", "Cod client", "Cod loc de consum (POD)"],
             ["Gaze naturale", "[FURNG]", "[CODCLG]", "[PODG]"],
             ["Energie electrică", "[FURNE]", "[CODCLE]", "[PODE]"],
             ["Energie termică", "[FURNT]", "[CODCLT]", "–"]],
            widths=[a, b, c, c], size=18, bold_header=True, header_shade=True)


def partner_table(d, income=True):
    w = d.width
    if income:
        d.table([["Nume și prenume", "CNP", "Venit net lunar (lei)"],
                 ["[NUMEP] [PRENUMEP]", "[CNPP]", "[VENITP]"]],
                widths=[w - 4600, 2600, 2000], size=20, bold_header=True, header_shade=True)
    else:
        d.table([["Soțul/soția sau partenerul (nume și prenume)", "CNP"],
                 ["[NUMEP] [PRENUMEP]", "[CNPP]"]],
                widths=[w - 2600, 2600], size=20, bold_header=True, header_shade=True)


def children_table(d, count, columns=1):
    w = d.width
    n = 600
    if columns == 1:
        rest = w - n
        rows = [["Nr.", "Nume", "Prenume", "CNP"]]
        for i in range(1, count + 1):
            rows.append(["%d." % i, "[NUMEC%d]" % i, "[PRENUMEC%d]" % i, "[CNPC%d]" % i])
        d.table(rows, widths=[n, rest * 35 // 100, rest * 35 // 100, rest - 2 * (rest * 35 // 100)],
                size=20, bold_header=True, header_shade=True)
    else:
        # two children a row: the list of sixteen fits half a page
        half = w // 2
        name = half - n - 1900
        header = ["Nr.", "Nume și prenume", "CNP"] * 2
        rows = [header]
        per_column = (count + 1) // 2
        for i in range(1, per_column + 1):
            j = i + per_column
            rows.append(["%d." % i, "[NUMEC%d] [PRENUMEC%d]" % (i, i), "[CNPC%d]" % i,
                         "%d." % j, "[NUMEC%d] [PRENUMEC%d]" % (j, j), "[CNPC%d]" % j])
        d.table(rows, widths=[n, name, 1900, n, w - half - n - 1900, 1900], size=18, bold_header=True,
                header_shade=True)


def adults_table(d, count, income=True):
    w = d.width
    n = 600
    if income:
        rows = [["Nr.", "Nume", "Prenume", "CNP", "Venit net lunar (lei)"]]
        for i in range(1, count + 1):
            rows.append(["%d." % i, "[NUMEA%d]" % i, "[PRENUMEA%d]" % i, "[CNPA%d]" % i, "[VENITA%d]" % i])
        rest = w - n - 2000
        d.table(rows, widths=[n, rest * 35 // 100, rest * 35 // 100, rest - 2 * (rest * 35 // 100), 2000],
                size=20, bold_header=True, header_shade=True)
    else:
        rows = [["Nr.", "Nume și prenume", "CNP"]]
        for i in range(1, count + 1):
            rows.append(["%d." % i, "[NUMEA%d] [PRENUMEA%d]" % (i, i), "[CNPA%d]" % i])
        d.table(rows, widths=[n, w - n - 2600, 2600], size=20, bold_header=True, header_shade=True)


SWORN = ("Declar pe propria răspundere, cunoscând prevederile art. 326 din Codul penal privind falsul în "
         "declarații, că datele înscrise în prezenta cerere sunt reale, corecte și complete. Mă oblig să "
         "comunic primăriei, în scris, orice modificare intervenită în componența familiei, în veniturile "
         "acesteia sau în datele privind locuința și furnizorii de energie, care poate conduce la modificarea "
         "sau încetarea dreptului.")
CONSENT = ("Sunt de acord ca datele cu caracter personal din prezenta cerere să fie prelucrate de primărie "
           "și de instituțiile abilitate, în scopul acordării dreptului, cu respectarea Regulamentului (UE) "
           "2016/679.")


def applicant_signature(d):
    half = d.width // 2
    d.par("", after=120)
    d.table([[("Data: **[DATAAZI]**", half), ("Semnătura solicitantului,", d.width - half, "c")],
             [("", half), ("...........................................", d.width - half, "c")]], border=False)


def assets_list(d):
    """The list of assets: no placeholder, copied unchanged after the marker."""
    d.page()
    d.par("**LISTA BUNURILOR**", align="c", size=24, after=40)
    d.par("**a căror deținere poate conduce la excluderea familiei de la acordarea dreptului**", align="c",
          after=60)
    d.par("//(se completează de solicitant, marcând cu X răspunsul)//", align="c", size=18, after=160)
    w = d.width
    rows = [["Nr.", "Categoria de bunuri", ("DA", 900, "c"), ("NU", 900, "c")]]
    items = [
        "Clădiri sau alte spații locative în afara locuinței de domiciliu",
        "Terenuri, altele decât curtea aferentă locuinței de domiciliu (se precizează suprafața): ..........",
        "Autoturisme sau motociclete (se precizează anul de fabricație): ..........",
        "Autoutilitare, autocamioane, tractoare, mașini agricole, combine autopropulsate",
        "Șalupe, bărci cu motor, scutere de apă, iahturi",
        "Depozite bancare cu valoare de peste 3.000 lei",
        "Terenuri agricole, animale și/sau păsări (se precizează suprafața sau numărul): ..........",
    ]
    for i, item in enumerate(items, 1):
        rows.append(["%d." % i, item, "", ""])
    d.table(rows, widths=[600, w - 600 - 1800, 900, 900], size=20, bold_header=True, header_shade=True,
            height=420)
    d.par("", after=120)
    d.par("//Lista completă a bunurilor și valorile-limită sunt cele prevăzute de Legea nr. 226/2021 și de "
          "normele metodologice de aplicare a acesteia. Deținerea unuia dintre bunurile din listă, peste "
          "limitele legale, conduce la neacordarea dreptului.//", size=18, after=240)
    half = d.width // 2
    d.table([[("Data: ....................", half), ("Semnătura solicitantului,", d.width - half, "c")],
             [("", half), ("...........................................", d.width - half, "c")]], border=False)


def cerere():
    d = Doc("Cerere și declarație pe propria răspundere", size=22, margins=(1134, 1021, 851, 851))
    form_head(d, "CERERE ȘI DECLARAȚIE PE PROPRIA RĂSPUNDERE",
              "pentru acordarea ajutorului pentru încălzirea locuinței și/sau a suplimentului pentru energie")
    heading(d, "Capitolul I. Date privind solicitantul")
    applicant_table(d)
    heading(d, "Capitolul II. Drepturile solicitate (se marchează cu X)")
    rights_requested(d)
    heading(d, "Capitolul III. Sursele de energie și contractele de furnizare")
    suppliers_table(d)
    heading(d, "Capitolul IV. Componența familiei")
    d.par("Numărul persoanelor adulte din familie: **[NR_MEMBRI]**; numărul copiilor: **[NR_COPII]**.",
          after=60)
    d.par("**A.** Soțul/soția sau partenerul (persoana cu care solicitantul locuiește și gospodărește "
          "împreună):", after=40, keep_next=True)
    partner_table(d)
    d.par("**B.** Copiii aflați în întreținere:", before=60, after=40, keep_next=True)
    children_table(d, 16, columns=2)
    d.par("**C.** Alte persoane care locuiesc și gospodăresc împreună cu solicitantul:", before=60, after=40,
          keep_next=True)
    adults_table(d, 4)
    heading(d, "Capitolul V. Veniturile familiei")
    d.par("Venitul net lunar total al familiei: **[TVENIT]** lei; venitul net mediu lunar pe membru de "
          "familie: **[VENITM]** lei.", after=60)
    w = d.width
    d.table([["Felul venitului (luna anterioară depunerii cererii)", ("Suma (lei)", 2000, "c")],
             ["Salarii și alte drepturi salariale", ("", 2000)],
             ["Pensii, indemnizații, alocații", ("", 2000)],
             ["Venituri din activități independente sau agricole", ("", 2000)],
             ["Alte venituri", ("", 2000)]],
            widths=[w - 2000, 2000], size=20, bold_header=True, header_shade=True)
    heading(d, "Capitolul VI. Declarație")
    d.par(SWORN, first=567, after=40)
    d.par("Declar că familia mea nu deține bunurile din lista anexată, peste limitele prevăzute de lege.",
          first=567, after=40)
    d.par(CONSENT, first=567, after=40)
    applicant_signature(d)
    d.marker("terminoiu")
    assets_list(d)
    return d


def cerere_scurta():
    # one page, also with the longest names, addresses, suppliers and codes the columns hold
    d = Doc("Cerere și declarație pe propria răspundere (formă prescurtată)", size=22,
            margins=(1134, 1021, 624, 567))
    form_head(d, "CERERE ȘI DECLARAȚIE PE PROPRIA RĂSPUNDERE",
              "pentru acordarea ajutorului pentru încălzirea locuinței și/sau a suplimentului pentru energie",
              "**FORMĂ PRESCURTATĂ** ")
    heading(d, "1. Date privind solicitantul", before=60)
    applicant_table(d)
    heading(d, "2. Drepturile solicitate (se marchează cu X)", before=60)
    rights_requested(d)
    heading(d, "3. Sursele de energie și contractele de furnizare", before=60)
    suppliers_table(d)
    heading(d, "4. Componența familiei", before=60)
    d.par("Numărul persoanelor adulte din familie: **[NR_MEMBRI]**; numărul copiilor: **[NR_COPII]**.",
          after=60)
    partner_table(d, income=False)
    d.par("Copiii:", before=40, after=20, keep_next=True)
    children_table(d, 4, columns=2)
    d.par("Alte persoane din familie:", before=40, after=20, keep_next=True)
    adults_table(d, 4, income=False)
    heading(d, "5. Veniturile familiei", before=60)
    d.par("Venitul net lunar total al familiei: **[TVENIT]** lei; venitul net mediu lunar pe membru de "
          "familie: **[VENITM]** lei.", after=60)
    heading(d, "6. Declarație", before=60)
    d.par(SWORN, first=567, after=40, size=20)
    d.par(CONSENT, first=567, after=40, size=20)
    applicant_signature(d)
    d.marker("terminoiu")
    return d


def ancheta():
    d = Doc("Ancheta socială", size=22, margins=(1134, 1021, 851, 851))
    half = d.width // 2
    d.table([[("Primăria **[UAT]**, județul **[JUDET]**", half),
              ("Nr. .............. din ..............", d.width - half, "r")],
             [("Compartimentul de asistență socială", half), ("", d.width - half)]], border=False, size=20)
    d.par("", after=120)
    d.par("**ANCHETA SOCIALĂ**", align="c", size=28, after=40)
    d.par("**pentru acordarea ajutorului pentru încălzirea locuinței și/sau a suplimentului pentru energie**",
          align="c", after=40)
    d.par("efectuată la domiciliul solicitantului în data de **[DATAAZI]**, în baza cererii nr. **[NR_CERE]** "
          "din **[DATACERE]**", align="c", size=20, after=160)
    heading(d, "1. Date privind solicitantul")
    applicant_table(d)
    heading(d, "2. Componența familiei")
    d.par("Persoane adulte: **[NR_MEMBRI]**; copii: **[NR_COPII]**.", after=60)
    d.par("Soțul/soția sau partenerul:", before=40, after=20, keep_next=True)
    partner_table(d)
    d.par("Copiii:", before=40, after=20, keep_next=True)
    children_table(d, 8, columns=2)
    d.par("Alte persoane care locuiesc și gospodăresc împreună cu solicitantul:", before=40, after=20,
          keep_next=True)
    adults_table(d, 4)
    heading(d, "3. Veniturile familiei")
    d.par("Venitul net lunar total declarat: **[TVENIT]** lei; venitul net mediu lunar pe membru de familie: "
          "**[VENITM]** lei.", after=60)
    heading(d, "4. Drepturile solicitate și sursele de energie")
    rights_requested(d)
    d.par("", size=8, after=60)
    suppliers_table(d)
    d.page()
    heading(d, "5. Locuința")
    w = d.width
    d.table([["Tipul locuinței (casă, apartament) și regimul juridic", ""],
             ["Numărul de camere locuite", ""],
             ["Sistemul de încălzire utilizat", ""],
             ["Starea locuinței și dotările", ""]],
            widths=[4200, w - 4200], size=20, height=480)
    heading(d, "6. Bunuri deținute de familie")
    d.table([["Categoria de bunuri", "Constatări"],
             ["Clădiri, alte spații locative, terenuri", ""],
             ["Autovehicule, utilaje agricole, ambarcațiuni", ""],
             ["Depozite bancare", ""],
             ["Animale și/sau păsări", ""]],
            widths=[4200, w - 4200], size=20, bold_header=True, header_shade=True, height=480)
    heading(d, "7. Veniturile constatate la data anchetei")
    for _ in range(2):
        d.par("." * 150, align="l", after=120)
    heading(d, "8. Constatări, concluzii și propuneri")
    for _ in range(5):
        d.par("." * 150, align="l", after=120)
    d.par("Propun: acordarea dreptului ..........     respingerea cererii ..........", before=60, after=240)
    d.table([[("Întocmit,", half, "c"), ("Am luat la cunoștință, solicitant,", d.width - half, "c")],
             [("...........................................", half, "c"),
              ("**[NUME] [PRENUME]**", d.width - half, "c")],
             [("", half, "c"), ("...........................................", d.width - half, "c")]],
            border=False)
    d.marker("terminoiu")
    return d


def trezanx3():
    """Annex 3 of the treasury report: one page, the payments of one aid added up."""
    d = Doc("Centralizator", size=22, margins=(1418, 1134, 1134, 1134))
    d.par("**Anexa nr.3**", align="r", after=120)
    d.par("JUDETUL **[CODJUD]** **[DENUMJUD]**", align="l", after=20)
    d.par("Unitatea administrativ-teritoriala: **[CODUNIT]** **[DENUMUNIT]**", align="l", after=360)
    d.par("**CENTRALIZATOR**", align="c", size=28, after=60)
    d.par("cu privire la sumele aferente drepturilor de natura sociala reprezentand [DenumireAjutor], "
          "cod [CODAJUTOR]", align="c", after=120)
    d.par("Nr. .................... / data [DATA]", align="c", after=360)
    w = d.width
    widths = [900, 2300, 2300, 2300, w - 7800]
    d.table([["Nr.crt.", "Numar titulari drepturi de natura sociala", "Felul documentului de plata (CEC/OP)",
              "Nr/data documentului de plata", "Suma"],
             ["1.", "[NR1]", "CEC", "....................", "[Suma1]"],
             ["2.", "[NR2]", "OP", "....................", "[Suma2]"],
             ["**TOTAL**", "**[NR]**", "X", "X", "**[SUMA]**"]],
            widths=widths, size=20, bold_header=True, header_shade=True, align="c", height=400)
    d.par("", after=480)
    half = w // 2
    d.table([[("", half, "c"), ("**Ordonator de credite,**", w - half, "c")],
             [("", half, "c"), ("**[Primar]**", w - half, "c")]], border=False)
    return d


TEMPLATES = {
    "Stabilire.rtf": stabilire,
    "Modificare.rtf": modificare,
    "Incetare.rtf": incetare,
    "Respingere.rtf": respingere,
    "Referat.rtf": referat,
    "ModCerere.rtf": cerere,
    "ModCerereS.rtf": cerere_scurta,
    "ModelAncheta2.rtf": ancheta,
    "TrezAnx3.rtf": trezanx3,
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, build in TEMPLATES.items():
        text = build().render()
        text.encode("ascii")  # the templates are 7-bit
        with open(os.path.join(OUT, name), "w", encoding="ascii", newline="") as f:
            f.write(text)
        print(name, len(text))


if __name__ == "__main__":
    main()
