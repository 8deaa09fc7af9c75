// The check of a file about to be sent (fornixa-cli export check FILE): the expected files of a
// hand-made month, made clean, then broken in one place each; every break is told, in Romanian, at
// its line, and the clean files pass. The schema part agrees with xmllint on the schemas' own table
// of mutations (ExportsTest).

#include "reports/ExportFileCheck.h"

#include "base/Cp1250.h"

#include "store/DataSetGenerator.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;

namespace {

// A fixture that cannot be opened gives an empty array, so it shows up later as a wrong kind or as
// a failed bytes.contains(from), not here. The replacement holds no newline, so the line numbers
// stay those of the fixture on disk.
QByteArray expected(const char* name) {
    QFile f(QStringLiteral(FORNIXA_FIXTURES "/exports/ianuarie/expected/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // the month's one wrong code put right, so that the file is clean
    return f.readAll().replace("\"12345\"", "\"1790917411179\"");
}

qint64 lineOf(const QByteArray& bytes, const QByteArray& part) {
    const qsizetype at = bytes.indexOf(part);
    return at < 0 ? -1 : qint64(bytes.left(at).count('\n')) + 1;
}

// Goes into the failure message, one problem a line. The line number is filled in first: chained
// arg calls read the result of the one before, and a number cannot bring in a stray place marker
// as a text could.
QString listed(const ExportFileCheck& c) {
    QStringList lines;
    for (const XmlProblem& p : c.problems)
        lines << QStringLiteral("%1: %2").arg(p.line).arg(p.text);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs each slot once for every row of the slot of the same name ending in _data. Kinds
// are cast to int on both sides, so a failed comparison prints plain numbers.
class FileCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanFilesPass_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("kind");
        QTest::newRow("ANPIS") << QByteArray("Date_13548146v2.xml") << int(ExportFileCheck::Kind::Anpis);
        QTest::newRow("F2201") << QByteArray("F2201_1.xml") << int(ExportFileCheck::Kind::F2201);
    }
    // The only guard here against false alarms on whole files: breaksAreTold asks that its problem
    // be among those told, and would not notice an extra one.
    void cleanFilesPass() {
        QFETCH(QByteArray, file);
        QFETCH(int, kind);
        const ExportFileCheck c = checkExportBytes(expected(file.constData()));
        QCOMPARE(int(c.kind), kind);
        QVERIFY2(c.problems.isEmpty(), qPrintable(listed(c)));
    }

    // Each row breaks the clean file in one place (every occurrence of `from` becomes `to`); the
    // problem is told at the line of the change (of its first place), or at the line given.
    void breaksAreTold_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("line"); // 0: the change's
        const QByteArray anpis("Date_13548146v2.xml"), f2201("F2201_1.xml");
        // from and to stay raw bytes, as the file is searched bytewise; told is decoded from UTF-8
        // because the names in it have letters outside ASCII.
        const auto row = [](const char* name, const QByteArray& file, const char* from, const char* to,
                            const char* told, int line = 0) {
            QTest::newRow(name) << file << QByteArray(from) << QByteArray(to) << QString::fromUtf8(told)
                                << line;
        };
        // what the schema says
        row("a number with a zero at the end", anpis, "vt=\"1234.25\" vm", "vt=\"1234.50\" vm",
            "cererea nr. 12 (POPESCU ION): atributul vt al elementului cereriAprb are valoarea \"1234.50\"; "
            "trebuie sa fie un numar cu punct "
            "zecimal, fara zero in fata si fara zerouri la sfarsitul zecimalelor (250, 87.5), sau gol");
        // 0.6 rounds to 1 and passes, 0.4 rounds to 0. Neither ends in a zero, so the rounding
        // alone is at stake.
        row("a supplement that rounds to 0", anpis, "suma=\"0.6\"", "suma=\"0.4\"",
            "cererea nr. 12 (POPESCU ION): atributul suma al elementului drepturiSup are valoarea \"0.4\"; "
            "trebuie sa fie o suma care, rotunjita, "
            "trece de 0, fara zerouri la sfarsitul zecimalelor");
        // The neighbouring attributes narrow the match: replace changes every occurrence, while
        // the line expected is that of the first.
        row("a constant changed", anpis,
            "tipci=\"CI\" serie=\".\" nrci=\".\" elibci=\"SPCLEP\" stareciv=\"C\"",
            "tipci=\"BI\" serie=\".\" nrci=\".\" elibci=\"SPCLEP\" stareciv=\"C\"",
            "cererea nr. 12 (POPESCU ION): atributul tipci al elementului persoaneM are valoarea \"BI\"; "
            "trebuie sa "
            "fie \"CI\"");
        row("attributes out of order", anpis, "vt=\"87.5\" vm=\"29.17\"", "vm=\"29.17\" vt=\"87.5\"",
            "cererea nr. 1 (ŢĂRANU ŞTEFANIA): atributele elementului cereriAprb nu sunt in ordinea ceruta: "
            "vt trebuie scris inaintea lui vm");
        // The space before the attribute goes with it. What is left is well-formed, so the schema
        // part is what has to notice.
        row("an attribute missing", anpis, " nrcam=\"2\"", "",
            "cererea nr. 1 (ŢĂRANU ŞTEFANIA): elementului cereriAdr ii lipseste atributul nrcam");
        row("an attribute of no element", anpis, "<cereriAprb nrmembri=\"2\"",
            "<cereriAprb pret=\"1\" nrmembri=\"2\"",
            "cererea nr. 12 (POPESCU ION): elementul cereriAprb nu are voie sa aiba atributul pret");
        // The line is given by hand, as the removed element is no longer there to point at. Its
        // newline stays, so the lines below do not move.
        row("an element missing", anpis, "<venituriC codv=\"31\" sumav=\"87.5\"/>", "",
            "cererea nr. 1 (ŢĂRANU ŞTEFANIA): elementului venituri ii lipseste elementul venituriC", 14);
        // The added element stands one line below the matched text, so the line computed from the
        // change would be one too small.
        row("an element out of its place", anpis, "<drepturi>\n",
            "<drepturi>\n<persoane nrpersoane=\"0\" venitpers=\"0\"/>\n",
            "cererea nr. 1 (ŢĂRANU ŞTEFANIA): elementul persoane nu are voie aici, in drepturi", 7);
        // The newline after the tag is in the clean file too and passes there; only the word makes
        // it forbidden text.
        row("text in an element", anpis, "<drepturi>\n", "<drepturi>ajutor\n",
            "cererea nr. 1 (ŢĂRANU ŞTEFANIA): elementul drepturi nu are voie sa contina text");
        row("a county not in the list", anpis, "judet=\"ALBA\"", "judet=\"Alba\"",
            "atributul judet al elementului date are valoarea \"Alba\"; trebuie sa fie un judet din lista de "
            "la "
            "Administrare, cu litere mari");
        // the rules a schema cannot state
        row("applications miscounted", anpis, "nrCereri=\"3\"", "nrCereri=\"4\"",
            "nrCereri spune 4 cereri, fisierul are 3");
        // The number in the message is not idCerere: it stays 2 after idCerere has become 5, and a
        // nr. 12 occurs in a file of three applications.
        row("applications numbered wrongly", anpis, "idCerere=\"2\"", "idCerere=\"5\"",
            "cererea nr. 2 (MUNTEANU DAN): idCerere este 5 in loc de 2");
        // Every occurrence changes, so datareg and datacer stay equal and only the date itself is
        // wrong: 2023 is not a leap year.
        row("29 February of a year without it", anpis, "30.09.2023", "29.02.2023",
            "cererea nr. 1 (ŢĂRANU ŞTEFANIA): datareg \"29.02.2023\" nu este o data care exista");
        row("datacer other than datareg", anpis, "datacer=\"30.09.2023\"", "datacer=\"01.10.2023\"",
            "cererea nr. 1 (ŢĂRANU ŞTEFANIA): datacer difera de datareg");
        // Only the check digit changes. With the weights 279146358279 the first twelve digits sum
        // to 162, and 162 mod 11 is 8, so a final 9 is wrong.
        row("a wrong applicant's code", anpis, "cnpt=\"1851231400018\"", "cnpt=\"1851231400019\"",
            "cererea nr. 12 (POPESCU ION): CNP gresit al solicitantului: 1851231400019");
        // Application 2 gets the code of application 12, which is valid in itself; one problem
        // names both.
        row("the same applicant twice", anpis, "cnpt=\"1920822296090\"", "cnpt=\"1851231400018\"",
            "acelasi CNP 1851231400018 este solicitant la cererile nr. 2, 12", 29);
        row("children and adults that are not the household", anpis, "nrcop=\"0\" nrmaj=\"2\"",
            "nrcop=\"1\" nrmaj=\"2\"", "cererea nr. 12 (POPESCU ION): nrcop + nrmaj fac 3, nrmembri spune 2");
        // The other code is that of a household member and is valid, so the break is the
        // difference from the applicant, not a wrong check digit.
        row("the aid's holder another person", anpis,
            "cnpctr=\"1851231400018\" tipaj=\"gaz\" furnizor=\"E.ON ENERGIE ROMANIA SA\" "
            "codabonat=\"DEG123\" "
            "codloc=\"CLC1\" procent",
            "cnpctr=\"2850315120013\" tipaj=\"gaz\" furnizor=\"E.ON ENERGIE ROMANIA SA\" "
            "codabonat=\"DEG123\" "
            "codloc=\"CLC1\" procent",
            "cererea nr. 12 (POPESCU ION): titularul ajutorului (cnpctr) difera de solicitant");
        // The kinds must come in strictly rising order, so one message covers both a repeated kind
        // and a misplaced one.
        row("a supplement twice", anpis, "tipaj=\"termica\"", "tipaj=\"gaz\"",
            "cererea nr. 12 (POPESCU ION): suplimentul gaz este scris de doua ori sau dupa unul care vine "
            "dupa el "
            "(ordinea este lemne, electric, gaz, termica)");
        row("a wrong code of a supplement's holder", anpis, "cnpctr=\"1851231400018\" tipaj=\"electric\"",
            "cnpctr=\"1851231400011\" tipaj=\"electric\"",
            "cererea nr. 12 (POPESCU ION): CNP gresit la suplimentul electric: 1851231400011");
        row("persons miscounted", anpis, "nrpersoane=\"2\"", "nrpersoane=\"3\"",
            "cererea nr. 12 (POPESCU ION): nrpersoane spune 3, sunt 2 persoane");
        row("incomes not added up", anpis, "venitpers=\"1235\"", "venitpers=\"1234\"",
            "cererea nr. 12 (POPESCU ION): venitpers spune 1234, veniturile persoanelor fac 1235");
        row("the applicant without civil status", anpis, " stareciv=\"C\" sprof=\"salariat\"", "",
            "cererea nr. 12 (POPESCU ION): titularul nu are stareciv si sprof");
        row("a member with the applicant's status", anpis, "hand=\"NU\" reltit=\"partener\"",
            "stareciv=\"C\" sprof=\"salariat\" hand=\"NU\" reltit=\"partener\"",
            "cererea nr. 12 (POPESCU ION): doar titularul are stareciv si sprof");
        row("a wrong member's code", anpis, "cnp=\"2850315120013\"", "cnp=\"2850315120014\"",
            "cererea nr. 12 (POPESCU ION): CNP gresit la membrul POPESCU MARIA ELENA: 2850315120014");
        // The fixture is a January file, so the month before wraps round to 12 of the previous
        // year.
        row("the income's month not the one before", anpis, "lunav=\"12\" vt=\"1234.25\"",
            "lunav=\"11\" vt=\"1234.25\"",
            "cererea nr. 12 (POPESCU ION): lunav este 11, luna dinaintea lunii fisierului este 12");
        // The tag name is part of from so that only this copy of the income changes; the one in
        // cereriAprb keeps 1234.25 and the two disagree.
        row("another income in venituri", anpis, "<venituri lunav=\"12\" vt=\"1234.25\">",
            "<venituri lunav=\"12\" vt=\"1234\">",
            "cererea nr. 12 (POPESCU ION): venitul din venituri difera de cel din cereriAprb (1234.25)");
        // The value is read as year, month, day, hour and minute: 202302291030 would be 29
        // February 2023, 10:30.
        row("a creation time that never was", f2201, "202401151030", "202302291030",
            "Data_creare_mesaj \"202302291030\" nu este o data si o ora care exista");
        row("a wrong person's code", f2201, "cif=\"1920822296090\"", "cif=\"1920822296091\"",
            "persoana 1920822296091 (dosarul nr. 2): CNP-ul este gresit");
        row("a date that never was", f2201, "data_dosar=\"20.10.2023\"", "data_dosar=\"29.02.2023\"",
            "persoana 1920822296090 (dosarul nr. 2): data_dosar \"29.02.2023\" nu este o data care exista");
        // A person born on 5 May 2010 is 13 on 15.01.2024, the day in the file's own
        // Data_creare_mesaj. The row is built without the helper because the code is made at run
        // time and goes into both to and told.
        const QByteArray minor = DataSetGenerator::cnp(2010, 5, 5, false, 12, 3).toLatin1();
        QTest::newRow("a minor") << f2201 << QByteArray("cif=\"1920822296090\"") << "cif=\"" + minor + "\""
                                 << QStringLiteral(
                                        "persoana %1 (dosarul nr. 2): nu era majora la data fisierului, "
                                        "15.01.2024")
                                        .arg(QString::fromLatin1(minor))
                                 << 0;
    }
    void breaksAreTold() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, told);
        QFETCH(int, line);
        QByteArray bytes = expected(file.constData());
        // Without this a from that no longer matches the fixture would leave the file clean, and
        // the failure would look like a fault of the check.
        QVERIFY(bytes.contains(from));
        // Must come before the replace, after which from may be gone and lineOf would give -1.
        const qint64 at = line ? line : lineOf(bytes, from);
        bytes.replace(from, to);
        const ExportFileCheck c = checkExportBytes(bytes);
        // Line and text must both match exactly. Other problems may stand beside this one, since
        // one break can offend several rules.
        QVERIFY2(c.problems.contains(XmlProblem{at, told}), qPrintable(listed(c)));
    }

    // The file's encoding: what it says, and what its bytes are.
    void encoding() {
        QByteArray bytes = expected("Date_13548146v2.xml");
        bytes.replace("encoding=\"UTF-8\"", "encoding=\"windows-1250\"");
        const QByteArray legacy = cp1250::encode(QString::fromUtf8(bytes)); // as a Windows editor saves it
        const ExportFileCheck c = checkExportBytes(legacy);
        QCOMPARE(int(c.kind), int(ExportFileCheck::Kind::Anpis));
        // Exactly two: the false declaration and the wrong bytes. The bytes are told once, at the
        // first bad place, not for every letter, and no schema problems follow.
        QCOMPARE(c.problems.size(), 2);
        QCOMPARE(c.problems[0], (XmlProblem{1, "fisierul spune ca este scris in windows-1250, nu in UTF-8"}));
        QCOMPARE(c.problems[1].line, 2); // the town hall's name, ȘONA
        QVERIFY(c.problems[1].text.startsWith(QStringLiteral("fisierul nu este scris in UTF-8")));

        // The first 400 bytes still hold enough to recognise the kind. The cut gives a single
        // problem, with no list of the elements lost after it.
        const ExportFileCheck cut = checkExportBytes(expected("F2201_1.xml").left(400));
        QCOMPARE(int(cut.kind), int(ExportFileCheck::Kind::F2201));
        QCOMPARE(cut.problems.size(), 1);
        QCOMPARE(cut.problems[0].text, QStringLiteral("fisierul nu este un XML corect de la aceasta linie"));
    }

    // What is no export at all.
    void kinds_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("another XML")
            << QByteArray("<?xml version=\"1.0\"?><raport/>") << int(ExportFileCheck::Kind::Unknown)
            << "nu este nici fisierul ANPIS, nici un fisier F2201 (incepe cu elementul raport)";
        // The length is given because the bytes contain zeros: 8 bytes and 3 zeros make 11, while
        // a plain C string would end at the first zero.
        QTest::newRow("a workbook") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0", 11)
                                    << int(ExportFileCheck::Kind::Unknown) << "nu este un fisier XML";
        QTest::newRow("nothing") << QByteArray() << int(ExportFileCheck::Kind::Unknown)
                                 << "nu este un fisier XML";
    }
    void kinds() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        const ExportFileCheck c = checkExportBytes(bytes);
        QCOMPARE(int(c.kind), kind);
        QCOMPARE(c.reason, reason);
        // Does not depend on the row, so it is repeated for each. A file that cannot be read has
        // its own kind, apart from Unknown, which is for content that was read and not recognised.
        const ExportFileCheck missing = checkExportFile(QStringLiteral("/nu/exista/Date_1v2.xml"));
        QCOMPARE(int(missing.kind), int(ExportFileCheck::Kind::Unreadable));
        QCOMPARE(missing.reason, QStringLiteral("nu poate fi citit"));
    }
};

// Needs no display, as it starts only a core application. The moc include has to follow because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(FileCheckTest)
#include "FileCheckTest.moc"
