#!/usr/bin/env python3
"""Writes the readable sources (.fods) of the AJPIS package's own workbooks into resources/ajpis/.

    /usr/bin/python3 tools/workbook-templates/make_ajpis_sources.py
    bash tools/xls-templates resources/ajpis/*.fods          # the .xls from them

The report writes some cells itself, by row and column, so the layout is fixed where it does:
  AJPIS.xls, sheet 6 "RapStat" (annex 21): the number of households of bracket n (1..11) with r
      (5..1) months left is written at row 5n - r + 7, columns E to I for families of 2, 3, 4, 5 and
      more members, J for single persons;
  Anexa22.xls: the heating aid of bracket p with r months left, at row 5p - r + 8; the months of
      payment December to April take the column pairs E-F, G-H, I-J, K-L, M-N, families first;
  Anexa23.xls, Anexa24.xls: the beneficiaries (or the amounts) of calendar month q by bracket n, at
      row 2q + 7 for families and 2q + 8 for single persons, column n + 3 (D to N).
Sheets 1 to 5 of AJPIS.xls and Anexa25.xls are filled at their "#DBF" row. Totals are formulas.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fods import Cell, Sheet, box, formula, text  # noqa: E402
from fods import write as write_fods  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "ajpis")

MONTHS = ["Ianuarie", "Februarie", "Martie", "Aprilie", "Mai", "Iunie", "Iulie", "August", "Septembrie",
          "Octombrie", "Noiembrie", "Decembrie"]


def write(path, sheets, comment):
    write_fods(path, sheets, comment, made_by="make_ajpis_sources.py")


def letters(first, count):
    return [chr(ord(first) + i) for i in range(count)]


def empty(style):
    """A cell the report writes a number into: bordered, formatted, empty until then."""
    return Cell(style)


# AJPIS.xls: annex 2 by months left, annex 21 ----------------------------------------------------


def annex2_sheet(left, first):
    name = "%dlun%s" % (left, "a" if left == 1 else "i")
    s = Sheet(name, [1.0, 4.6, 2.6, 7.2, 2.6, 1.5, 2.2, 2.7, 3.1, 2.0, 0.6])
    s.row({"A": text("ROMANIA", "b"), "H": text("ANEXA nr.2", "br", span=3)})
    s.row({"H": text("la normele metodologice", "i", span=3)})
    if first:
        s.row({"A": text("Judet:", "b"), "B": text("[JUDET]", "b", span=2)})
        s.row({"A": text("CIF", "b"), "B": text("[CIF]", "n"), "C": text("Primaria", "br"),
               "D": text("[UAT]", "b", span=2)})
    else:
        s.blank(2)
    s.blank()
    s.row({"A": text("SITUATIA", "title", span=10)})
    s.row({"A": text("beneficiarilor de ajutor pentru incalzirea locuintei cu gaze naturale, cu %d %s "
                     "de ajutor ramase" % (left, "luna" if left == 1 else "luni"), "sub", span=10)}, height=0.9)
    s.blank()
    head = s.row(dict(zip(letters("A", 10), [text(t, "h") for t in [
        "Nr. crt.", "Titular", "CNP", "Adresa", "Numar dispozitie primar", "Numar membri",
        "Venit lunar/membru de familie", "Cod loc de consum", "Cod client", "Cuantum ajutor (lei)"]])),
        height=1.9, header=True)
    data = s.row({"A": text("%NRCRT", "di"), "B": text("#SUBSEMN", "dt"), "C": text("#CNP", "dc"),
                  "D": text("#ADRESA", "dt"), "E": text("#NR_DISP", "dc"), "F": text("#NR_MEMBRI", "di"),
                  "G": text("#VENITM", "dm"), "H": text("#CODCLG", "dc"), "I": text("#PODG", "dc"),
                  "J": text("#CUANTUM", "dm"), "K": text("#DBF")})
    s.row({"A": text("NUMAR BENEFICIARI", "tl", span=2), "C": formula("=COUNT([.A%d:.A%d])" % (head, data), "ti"),
           "D": box(), "E": box(), "F": box(), "G": box(), "H": box(),
           "I": text("TOTAL", "tl"), "J": formula("=SUM([.J%d:.J%d])" % (head, data), "tm")})
    if first:
        s.blank()
        s.row({"B": text("Primar,", "b")})
        s.row({"B": text("[PRIMAR]", "b", span=2)})
    return s


def annex21_sheet():
    s = Sheet("RapStat", [1.4, 2.4, 1.6, 0.3, 1.9, 1.9, 1.9, 1.9, 1.9, 2.1, 2.0])
    s.row({"A": text("ANEXA nr.21", "b", span=3)})
    s.row({"A": text("Numarul beneficiarilor de ajutor pentru incalzirea locuintei cu gaze naturale, pe transe "
                     "de venit si numar de luni ramase", "sub", span=11)}, height=0.9)
    s.blank()
    s.row({"A": text("Transa de venit", "h", rows=3), "B": text("Luni de ajutor ramase", "h", span=2, rows=3),
           "E": text("Familii", "h", span=5), "J": text("Persoane singure", "h", rows=3),
           "K": text("Total", "h", rows=3)}, header=True)
    s.row({"E": text("cu numar de membri", "h", span=5)}, header=True)
    s.row({"E": text("2", "h"), "F": text("3", "h"), "G": text("4", "h"), "H": text("5", "h"),
           "I": text("peste 5", "h")}, header=True)
    first = len(s.rows) + 1
    assert first == 7
    for n in range(1, 12):
        for left in range(5, 0, -1):
            row = 5 * n - left + 7
            cells = {"B": text("%d %s" % (left, "luna" if left == 1 else "luni"), "dc", span=2)}
            if left == 5:
                cells["A"] = text("Transa %d" % n, "dc", rows=5)
            for col in letters("E", 6):
                # bracket 10 is for families only, bracket 11 for single persons only
                if (n == 10 and col == "J") or (n == 11 and col != "J"):
                    cells[col] = text("-", "dc")
                else:
                    cells[col] = empty("di")
            cells["K"] = formula("=SUM([.E%d:.J%d])" % (row, row), "ti")
            assert s.row(cells) == row
    last = len(s.rows)
    s.row(dict({"A": text("TOTAL", "tl", span=3)},
               **{col: formula("=SUM([.%s%d:.%s%d])" % (col, first, col, last), "ti") for col in letters("E", 7)}))
    s.blank()
    s.row({"H": text("Intocmit,", "b", span=2)})
    s.row({"H": text("[INTOCMIT]", "b", span=3)})
    return s


def ajpis():
    sheets = [annex2_sheet(left, left == 5) for left in range(5, 0, -1)] + [annex21_sheet()]
    write(os.path.join(OUT, "AJPIS.fods"), sheets,
          "AJPIS package: annex 2 by months of aid left (sheets 1 to 5) and annex 21 (sheet 6), written afresh "
          "for every package.")


# Anexa22.xls ------------------------------------------------------------------------------------


def anexa22():
    s = Sheet("Anexa22", [1.4, 2.6, 0.3, 0.3] + [1.8] * 10 + [2.2])
    s.row({"A": text("ANEXA nr.22", "b", span=3)})
    s.row({"A": text("[UAT]", "b", span=6)})
    s.row({"A": text("Sumele platite pentru ajutorul de incalzire a locuintei cu gaze naturale, pe transe de "
                     "venit, luna pentru care se acorda si luna platii", "sub", span=15)}, height=0.9)
    s.blank()
    paid = ["Decembrie", "Ianuarie", "Februarie", "Martie", "Aprilie"]
    s.row(dict({"A": text("Transa de venit", "h", rows=3), "B": text("Luna pentru care se acorda", "h", span=3, rows=3),
                "O": text("Total", "h", rows=3)},
               **{col: text("Platit in luna", "h", span=10) for col in ["E"]}), header=True)
    s.row({letters("E", 10)[2 * k]: text(m, "h", span=2) for k, m in enumerate(paid)}, header=True)
    s.row({col: text("Familii" if i % 2 == 0 else "Pers. singure", "h") for i, col in enumerate(letters("E", 10))},
          header=True)
    first = len(s.rows) + 1
    assert first == 8
    aid = ["Noiembrie", "Decembrie", "Ianuarie", "Februarie", "Martie"]
    for p in range(1, 12):
        for left in range(5, 0, -1):
            row = 5 * p - left + 8
            cells = {"B": text(aid[5 - left], "dt", span=3)}
            if left == 5:
                cells["A"] = text("Transa %d" % p, "dc", rows=5)
            for i, col in enumerate(letters("E", 10)):
                single = i % 2 == 1
                cells[col] = text("-", "dc") if (p == 10 and single) or (p == 11 and not single) else empty("dm")
            cells["O"] = formula("=SUM([.E%d:.N%d])" % (row, row), "tm")
            assert s.row(cells) == row
    last = len(s.rows)
    s.row(dict({"A": text("TOTAL", "tl", span=4)},
               **{col: formula("=SUM([.%s%d:.%s%d])" % (col, first, col, last), "tm") for col in letters("E", 11)}))
    s.blank()
    s.row({"K": text("Intocmit,", "b", span=2)})
    s.row({"K": text("[INTOCMIT]", "b", span=3)})
    write(os.path.join(OUT, "Anexa22.fods"), [s],
          "AJPIS package: annex 22, heating aid paid by bracket and month; written afresh for every package.")


# Anexa23.xls and Anexa24.xls ------------------------------------------------------------------


def by_month(amounts):
    name = "Anexa24" if amounts else "Anexa23"
    s = Sheet(name, [2.6, 2.4, 0.3] + [1.7] * 11 + [2.1])
    # the annex number ends cell O1: that is where the adding-up of annexes recognises its annex
    s.row({"O": text("ANEXA nr.%d" % (24 if amounts else 23), "br")})
    s.row({"A": text("[UAT]", "b", span=6)})
    s.row({"A": text(("Sumele acordate" if amounts else "Numarul beneficiarilor") +
                     " pentru suplimentul de energie: [TIPS]", "sub", span=15)}, height=0.9)
    s.row({"A": text("pe luni de plata si transe de venit" if amounts else "pe luni si transe de venit",
                     "ic", span=15)})
    s.blank(2)
    s.row({"A": text("Luna platii" if amounts else "Luna", "h", rows=2), "B": text("Familii / persoane singure", "h",
                                                                               span=2, rows=2),
           "D": text("Transa de venit", "h", span=11), "O": text("Total", "h", rows=2)}, header=True)
    s.row({col: text(str(n), "h") for n, col in enumerate(letters("D", 11), 1)}, header=True)
    first = len(s.rows) + 1
    assert first == 9
    style = "dm" if amounts else "di"
    total = "tm" if amounts else "ti"
    for q in range(1, 13):
        for single in (False, True):
            row = 2 * q + (8 if single else 7)
            cells = {"B": text("Pers. singure" if single else "Familii", "dt", span=2)}
            if not single:
                cells["A"] = text(MONTHS[q - 1], "dc", rows=2)
            for n, col in enumerate(letters("D", 11), 1):
                cells[col] = text("-", "dc") if (n == 10 and single) or (n == 11 and not single) else empty(style)
            cells["O"] = formula("=SUM([.D%d:.N%d])" % (row, row), total)
            assert s.row(cells) == row
    last = len(s.rows)
    s.row(dict({"A": text("TOTAL", "tl", span=3)},
               **{col: formula("=SUM([.%s%d:.%s%d])" % (col, first, col, last), total) for col in letters("D", 12)}))
    s.blank()
    s.row({"K": text("Intocmit,", "b", span=2)})
    s.row({"K": text("[INTOCMIT]", "b", span=3)})
    write(os.path.join(OUT, name + ".fods"), [s],
          "AJPIS package: annex %d, supplement %s by month and bracket, one workbook per kind; written afresh."
          % (24 if amounts else 23, "amounts" if amounts else "beneficiaries"))


# Anexa25.xls ------------------------------------------------------------------------------------


def anexa25():
    s = Sheet("Anexa25", [1.0, 6.0, 3.0, 2.6, 0.6], landscape=False)
    s.row({"A": text("ROMANIA", "b"), "C": text("ANEXA nr.25", "br", span=2)})
    s.row({"A": text("Judetul [JUDET]", "b", span=3)})
    s.row({"A": text("[LOCALIT]", "b", span=3)})
    s.blank()
    s.row({"A": text("S I T U A T I A", "title", span=4)})
    s.row({"A": text("sumelor cuvenite furnizorului [FURNIZOR] pentru ajutoarele si suplimentele de energie",
                     "sub", span=4)}, height=0.9)
    s.row({"A": text("luna [LUNA]", "bc", span=4)})
    s.blank()
    head = s.row({"A": text("Nr. crt.", "h"), "B": text("Titular", "h"), "C": text("CNP", "h"),
                  "D": text("Suma (lei)", "h")}, height=1.2, header=True)
    data = s.row({"A": text("%NRCRT", "di"), "B": text("#SUBSEMN", "dt"), "C": text("#CNP", "dc"),
                  "D": text("#SUMAT", "dm"), "E": text("#DBF")})
    s.row({"C": text("TOTAL", "tl"), "D": formula("=SUM([.D%d:.D%d])" % (head, data), "tm")})
    s.blank()
    s.row({"B": text("Primar,", "b"), "C": text("Intocmit,", "b", span=2)})
    write(os.path.join(OUT, "Anexa25.fods"), [s],
          "AJPIS package: annex 25, what one supplier is to be paid; written afresh for every supplier.")


def main():
    os.makedirs(OUT, exist_ok=True)
    ajpis()
    anexa22()
    by_month(False)
    by_month(True)
    anexa25()


if __name__ == "__main__":
    main()
