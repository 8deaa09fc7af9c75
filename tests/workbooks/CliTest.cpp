// fornixa-cli's report commands on the demonstration data set: every workbook read by python3-xlrd
// without a warning and by LibreOffice, with as many numbered rows as the query has applications and
// the totals of the query; the refusals and usage errors of the commands.

#include "store/DataSetGenerator.h"
#include "store/Templates.h"
#include "support/Oracles.h"

#include "support/CliRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = fx::test::CliRun;

// The postal codes of the demonstration's localities but BRĂDEŞTI, as report eon takes them.
const QStringList kOtherPostalCodes{"--postal", "CÂMPULUNG DE JOS=2", "--postal", "FÂNTÂNELE=3",
                                    "--postal", "MĂLURENI=4",         "--postal", "POIANA MĂRULUI=5",
                                    "--postal", "PĂDURENI=6",         "--postal", "VALEA ŞTEJARULUI=7",
                                    "--postal", "ŢIGĂNEŞTI=8"};

// The cells of a CSV line as LibreOffice writes it: "," between them, quotes around a cell that
// holds one, a quote doubled inside.
QStringList cellsOf(const QString& line) {
    // Starting with one empty cell keeps last() valid from the first character on; an empty line
    // therefore gives one empty cell, not none.
    QStringList cells{QString()};
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A doubled quote has to be looked for before the single one, or it would close the cell.
        // The line "a ""b"", c",2 gives two cells: a "b", c and then 2.
        if (quoted && c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
            cells.last() += c;
            ++i;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(',') && !quoted) {
            cells << QString();
        } else {
            cells.last() += c;
        }
    }
    return cells;
}

// The rows of a sheet's CSV whose first cell is the running number 1, 2, 3 ... (the data rows),
// split into cells, up to the first row that does not go on with the numbers.
QList<QStringList> numberedRows(const QString& csv) {
    QList<QStringList> rows;
    for (const QString& line : csv.split(QLatin1Char('\n'))) {
        const QStringList cells = cellsOf(line);
        bool whole = false;
        const int n = cells.value(0).toInt(&whole);
        // Rows without a whole number in front are skipped wherever they stand, and so is
        // everything before the first 1. First cells Nr, 1, 2, blank, 5 give two rows: the blank
        // is passed over, and 5 ends the search because 3 was due.
        if (!whole || (rows.isEmpty() && n != 1)) continue;
        if (n != rows.size() + 1) break;
        rows << cells;
    }
    return rows;
}

// The column counts from 0. A missing cell or one that is not a plain number adds 0, so a total
// written as text shows up as a difference from the query.
double sumOf(const QList<QStringList>& rows, int column) {
    double sum = 0;
    for (const QStringList& r : rows)
        sum += r.value(column).toDouble();
    return sum;
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The outer key is the full path as handed to LibreOffice, which is why sheets() puts out() in
    // front of the short name.
    QMap<QString, QMap<QString, QString>> m_csv; // workbook -> sheet -> LibreOffice's CSV

    // Every run gets the same program folder, machine folder and time, so a later command sees
    // what an earlier one left behind.
    Run cli(const QStringList& args) {
        return fx::test::runCli(
            {"--program", m_dir.filePath("prog"), "--machine-dir", m_dir.filePath("machine")}, args,
            "2026-12-14T10:00:00");
    }
    // Drops the first line of the output, the heading, and leaves the values of the query, with
    // commas between them.
    QString sql(const QString& query) {
        return cli({"sql", query}).out.section(QLatin1Char('\n'), 1).trimmed();
    }
    // Without a name this gives the output folder itself, which is what commands that write
    // several files take as --out.
    QString out(const QString& name = {}) const { return m_dir.filePath(QStringLiteral("out/") + name); }
    // Returns a reference, so the empty map is static: a temporary one would be gone before the
    // caller reads it. An unknown workbook looks like one without sheets.
    const QMap<QString, QString>& sheets(const QString& workbook) const {
        static const QMap<QString, QString> none;
        const auto it = m_csv.constFind(out(workbook));
        return it == m_csv.constEnd() ? none : *it;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QDir().mkpath(m_dir.filePath("machine"));
        QDir().mkpath(out());
        fx::DataSetGenerator::writeDemo(m_dir.filePath("prog/Data"));
        QCOMPARE(cli({"check"}).code, 0); // writes the templates into the data folder
        const QList<QStringList> commands{
            {"report", "stat", "--period", "decembrie 2026", "--out", out("stat.xls")},
            {"report", "suppliers", "--out", out()},
            {"report", "treasury", "--date", "15.12.2026", "--out", out()},
            QStringList{"report", "eon", "--supplier", "E.ON ENERGIE ROMANIA SA", "--postal", "BRĂDEŞTI=1"} +
                kOtherPostalCodes + QStringList{"--out", out()},
            {"report", "persons", "--out", out("persons.xls")},
            {"report", "members", "--out", out("members.xls")},
            {"report", "control", "--month", "12", "--year", "2026", "--out", out("control.xls")},
            {"report", "bacau", "--month-name", "Decembrie", "--year", "2026", "--out", out()},
            {"single-decision", "--number", "100", "--period", "2026-2027", "--out", out("single.xls")},
        };
        for (const QStringList& c : commands) {
            const Run r = cli(c);
            QVERIFY2(r.code == 0, qPrintable(c.join(' ') + ": " + r.err));
        }
        QStringList workbooks;
        QDirIterator it(out(), {"*.xls", "*.xlsx"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            workbooks << it.next();
        QVERIFY(workbooks.size() >= 20);
        m_csv = oracle::libreOfficeCsv(workbooks);
        QCOMPARE(m_csv.size(), workbooks.size());
    }

    // An empty dump means xlrd could not give the workbook's contents. The CSV is then searched
    // for template marks left unfilled, such as "[" or %NRCRT, and for formula errors. No cell of
    // the data may therefore contain "[".
    void everyWorkbookThroughXlrd() {
        for (auto it = m_csv.begin(); it != m_csv.end(); ++it) {
            QString error;
            QVERIFY2(!oracle::xlrdDump(it.key(), &error).isEmpty(), qPrintable(it.key() + ": " + error));
            for (const QString& sheet : *it)
                QVERIFY2(!sheet.contains(QLatin1String("#DBF")) && !sheet.contains(QLatin1Char('[')) &&
                             !sheet.contains(QLatin1String("%NRCRT")) &&
                             !sheet.contains(QLatin1String("#N/A")) && !sheet.contains(QLatin1String("Err:")),
                         qPrintable(it.key()));
        }
    }

    // The numbered rows of each report and its totals are those of the query.
    void rowsAndTotals_data() {
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("query"); // COUNT and SUM of the working month's rows
        QTest::addColumn<int>("column");    // the summed column of the CSV
        // Starts with a bare column name so that the last row can put "c." in front of it, and
        // joins its parts with AND alone, so it can follow another condition without brackets.
        // STATUT stays unqualified in the join.
        const QString inForce = "LUNACRT = 24323 AND STATUT NOT IN ('INCETAT', 'RESPINS')";
        // This sheet lists applications with a total of 0 too; the heating aid sheet below takes
        // those above 0.
        QTest::newRow("payment situation, all")
            << "stat.xls"
            << "Situatie"
            << "SELECT COUNT(*), SUM(TOTAL) FROM Cereri WHERE " + inForce << 10;
        QTest::newRow("payment situation, heating aid")
            << "stat.xls"
            << "Ajutor incalzire"
            << "SELECT COUNT(*), SUM(TOTAL) FROM Cereri WHERE TOTAL > 0 AND " + inForce << 10;
        QTest::newRow("annex 2 of a gas supplier") << "GAZ_FURNIZORI/ENGIE ROMANIA SA/Anexa2.xls"
                                                   << "Anexa2"
                                                   << "SELECT COUNT(*), SUM(CUANTUM) FROM Cereri WHERE TOTAL "
                                                      "> 0 AND FURNG = 'ENGIE ROMANIA SA' AND " +
                                                          inForce
                                                   << 10;
        QTest::newRow("annex 16 of an electricity supplier")
            << "GAZ_FURNIZORI/ENEL ENERGIE SA/Anexa16.xls"
            << "Anexa 16"
            << "SELECT COUNT(*), SUM(SUMAE) FROM Cereri WHERE SUMAE > 0 AND FURNE = 'ENEL ENERGIE SA' AND " +
                   inForce
            << 9;
        QTest::newRow("treasury annex 2")
            << "Gaz_Trezorerie/Anexa2_Supliment_Lemne.xls"
            << "Anexa2"
            << "SELECT COUNT(*), SUM(SUMAL) FROM Cereri WHERE SUMAL > 0 AND " + inForce << 4;
        QTest::newRow("Bacau annex 17")
            << "GAZ_AJPIS/ANEXA_17_PADURENI_DECEMBRIE_2026.xls"
            << "Anexa 17"
            << "SELECT COUNT(*), SUM(SUMAL) FROM Cereri WHERE SUMAL > 0 AND " + inForce << 7;
        // Counts persons, not applications: the join gives one row for each person of an
        // application marked X. There is no amount to add, so 0 fills the second place and column
        // -1 turns the sum off.
        QTest::newRow("persons and age")
            << "persons.xls"
            << "ListaPers"
            << "SELECT COUNT(*), 0 FROM Oameni o JOIN Cereri c ON c.NRCRT = o.NRCRT WHERE "
               "c.CUAJUT = 'X' AND c." +
                   inForce
            << -1;
    }
    void rowsAndTotals() {
        QFETCH(QString, workbook);
        QFETCH(QString, sheet);
        QFETCH(QString, query);
        QFETCH(int, column);
        const QStringList expected = sql(query).split(QLatin1Char(','));
        const QList<QStringList> rows = numberedRows(sheets(workbook).value(sheet));
        // Checked first because a missing workbook or sheet also gives no rows, and would pass
        // against a query that counts 0.
        QVERIFY2(!rows.isEmpty(), qPrintable(workbook));
        QCOMPARE(QString::number(rows.size()), expected.value(0));
        // QCOMPARE on doubles allows a tiny relative difference, so the order of adding does not
        // matter.
        if (column >= 0) QCOMPARE(sumOf(rows, column), expected.value(1).toDouble());
    }

    // Applications without a locality: their postal code is asked for like any other ("=CODE"),
    // and remembered.
    void eonWithoutLocality() {
        const QString data = m_dir.filePath("blank/Data");
        fx::DataSetGenerator::writeDemo(data);
        const auto run = [&](const QStringList& args) { return cli(QStringList{"--data", data} + args); };
        QCOMPARE(run({"check"}).code, 0);
        QCOMPARE(run({"sql", "--write", "UPDATE Cereri SET LOCALIT = '' WHERE LOCALIT = 'BRĂDEŞTI'"}).code,
                 0);
        const QStringList report = QStringList{"report", "eon", "--supplier", "E.ON ENERGIE ROMANIA SA"} +
                                   kOtherPostalCodes + QStringList{"--replace", "--out", out("blank")};
        Run r = run(report);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err.trimmed(), QStringLiteral("Nu ati scris Codul postal!\n(fara localitate)"));
        r = run(QStringList(report) << "--postal"
                                    << "=605100");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = run(report); // remembered
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(run({"sql", "SELECT COUNT(*) FROM Cereri WHERE LOCALIT = ''"}).out.section('\n', 1).toInt() >
                     0,
                 true);
    }

    // On a data folder the program never opened (restored, copied, or made by fornixa-gen), a
    // command that reads a template first writes the missing ones, as the program's start does;
    // one that reads none, or is refused before it reads one, writes none.
    void templatesWhenRead_data() {
        QTest::addColumn<QStringList>("args"); // "OUT" stands for the row's output folder
        QTest::addColumn<int>("code");         // -1: any
        QTest::addColumn<bool>("written");
        QTest::newRow("a query") << QStringList{"sql", "SELECT COUNT(*) FROM Cereri"} << 0 << false;
        QTest::newRow("the check before sending") << QStringList{"export", "check"} << -1 << false;
        QTest::newRow("a usage error")
            << QStringList{"report", "stat", "--letters", "Q-Z", "--out", "OUT/s.xls"} << 2 << false;
        QTest::newRow("decisions refused: none in the range")
            << QStringList{"decisions", "--status", "RESPINS", "--from",   "900",
                           "--to",      "901",      "--out",   "OUT/d.rtf"}
            << 1 << false;
        QTest::newRow("the payment situation")
            << QStringList{"report", "stat", "--out", "OUT/s.xls"} << 0 << true;
        QTest::newRow("decisions") << QStringList{"decisions", "--status", "APROBAT", "--from",   "100",
                                                  "--to",      "102",      "--out",   "OUT/d.rtf"}
                                   << 0 << true;
        QTest::newRow("an application form")
            << QStringList{"documents", "form", "--nrcrt", "241", "--out", "OUT/c.rtf"} << 0 << true;
        QTest::newRow("referate") << QStringList{"referate", "--from", "7",        "--to",
                                                 "20",       "--out",  "OUT/r.rtf"}
                                  << 0 << true;
        QTest::newRow("the single decision")
            << QStringList{"single-decision", "--number", "100", "--out", "OUT/u.xls"} << 0 << true;
        QTest::newRow("the supplier report")
            << QStringList{"report", "suppliers", "--out", "OUT"} << 0 << true;
        QTest::newRow("the Bacau package")
            << QStringList{"report", "bacau", "--month-name", "Decembrie", "--year", "2026", "--out", "OUT"}
            << 0 << true;
        QTest::newRow("the AJPIS package refused: a town hall of Bacau")
            << QStringList{"report", "ajpis", "--from", "01.12.2026", "--to", "31.12.2026", "--out", "OUT"}
            << 1 << false;
        QTest::newRow("the AJPIS package")
            << QStringList{"report",     "ajpis",   "--from", "01.12.2026", "--to",
                           "31.12.2026", "--bacau", "--out",  "OUT"}
            << 0 << true;
    }
    void templatesWhenRead() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(bool, written);
        QTemporaryDir root;
        const QString program = root.filePath("prog"), data = program + "/Data",
                      outFolder = root.filePath("out");
        QDir().mkpath(outFolder);
        fx::DataSetGenerator::writeDemo(data);
        const QStringList before = QDir(data).entryList(QDir::Files);
        for (QString& a : args)
            a.replace(QStringLiteral("OUT"), outFolder);
        const Run r = fx::test::runCli({"--program", program, "--machine-dir", root.filePath("machine")},
                                       args, "2026-12-14T10:00:00");
        if (code >= 0) QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + ": " + r.err));
        QStringList added = QDir(data).entryList(QDir::Files);
        for (const QString& f : before)
            added.removeAll(f);
        if (!written) {
            QVERIFY2(added.isEmpty(), qPrintable(added.join(' ')));
            QVERIFY(!QFileInfo::exists(program + "/ico1.ico"));
            return;
        }
        for (const fx::TemplateFile& t : fx::dataFolderTemplates())
            QVERIFY2(added.contains(t.fileName), qPrintable(t.fileName));
        QVERIFY(QFileInfo::exists(program + "/ico1.ico"));
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err"); // the start of stderr
        QTest::newRow("a report folder that exists")
            << QStringList{"report", "suppliers", "--out", out()} << 1
            << "Directorul " + QDir::toNativeSeparators(out("GAZ_FURNIZORI")) + " exista deja!\nIl inlocuim?";
        QTest::newRow("the data set as destination")
            << QStringList{"report", "stat", "--out", m_dir.filePath("prog/Data/cereri.DBF")} << 1
            << "Fisierul ales face parte din datele programului!";
        QTest::newRow("letters outside the list")
            << QStringList{"report", "stat", "--letters", "Q-Z", "--out", out("x.xls")} << 2 << "usage:";
        QTest::newRow("no decision number")
            << QStringList{"single-decision", "--number", "0", "--out", out("x.xls")} << 1
            << "De emotie, ati uitat sa scrieti numarul de Dispozitie de listat!";
        QTest::newRow("a supplier not in the list")
            << QStringList{"report", "eon", "--supplier", "NIMENI", "--out", out("e")} << 1
            << "Nu ati ales nimic!";
        QTest::newRow("a postal code missing")
            << QStringList{"report",   "eon",       "--supplier", "ENGIE ROMANIA SA",
                           "--postal", "BRĂDEŞTI=", "--out",      out("e")}
            << 1 << "Nu ati scris Codul postal!\nBRĂDEŞTI";
        QTest::newRow("the settings checked before the dialog's choices")
            << QStringList{"--data", m_dir.filePath("bare"), "report", "eon", "--supplier", "NIMENI", "--out",
                           out("e")}
            << 1 << "Alegeti mai intai luna de la butonul Perioada!";
        QTest::newRow("a month outside the season")
            << QStringList{"report", "control", "--month", "5", "--year", "2026", "--out", out("x.xls")} << 2
            << "usage:";
        QTest::newRow("a year before 2010")
            << QStringList{"report", "bacau", "--month-name", "Mai", "--year", "2009", "--out", out("b")} << 1
            << "An incorect!";
        QTest::newRow("an annex of the other number")
            << QStringList{"annex-sum", "24", out("stat.xls"), out("persons.xls"), "--out", out("sum.xls")}
            << 1 << out("stat.xls") + "\nAnexa aleasa NU este o Anexa 24!";
        QTest::newRow("one annex only")
            << QStringList{"annex-sum", "23", out("a.xls"), "--out", out("sum.xls")} << 2 << "usage:";
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        const Run r = cli(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "CliTest.moc"
