// fornixa-cli number-decisions, decisions, documents and referate on a copy of the demonstration
// data set: what each writes, and the exit codes and messages of refusals and usage errors.

#include "store/DataSetGenerator.h"

#include "support/CliRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = fx::test::CliRun;

} // namespace

// Runs the command line program as a child process against one demonstration data set in a
// temporary folder, then judges each run by its exit code, its output and the files it leaves. The
// runs share that folder, so what one test changes is still there for the next. Order matters:
// numbering gives out the decision numbers that the documents rows ask for, and the inquiry row
// leaves the paper that paperKeptInTheDataFolder needs. Exit code 0 stands for success, 1 for a
// refused request and 2 for a usage error. The last two tests guard the data folder against output
// paths and links that would overwrite or expose other files.
class CliTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Each run gets the same two folders and the same fixed timestamp, so only the arguments and
    // the files left by earlier runs differ between calls.
    Run cli(const QStringList& args) {
        return fx::test::runCli(
            {"--program", m_dir.filePath("prog"), "--machine-dir", m_dir.filePath("machine")}, args,
            "2026-12-14T10:00:00", 60000);
    }
    // Returns standard output alone, with the column heading on the first line: a count of zero
    // reads "COUNT(*)\n0\n". The exit code is dropped, so a query that fails shows up only as text
    // that doesn't match.
    QString sql(const QString& query) { return cli({"sql", query}).out; }
    QString out(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QDir().mkpath(m_dir.filePath("machine"));
        fx::DataSetGenerator::writeDemo(m_dir.filePath("prog/Data"));
        // The templates have to be there before the other tests: the row "referate over a
        // template" opens Stabilire.rtf before it runs its command.
        QCOMPARE(cli({"check"}).code, 0); // writes the templates into the data folder
    }

    void numbering() {
        // The range 1 to 20 selects applications by NR_CERE, while 501 is the first decision
        // number to give out; the two series are independent.
        Run r = cli({"number-decisions", "--from", "1", "--to", "20", "--start", "501", "--date",
                     "10.12.2026", "--only", "approved", "--clear-others"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith("Dispozitiile au fost numerotate.\n"), qPrintable(r.out));
        // approved without modification from 501 up in registration order, every other number cleared
        const QString approved =
            sql("SELECT GROUP_CONCAT(NR_DISP, ' ') FROM (SELECT NR_DISP FROM Cereri WHERE "
                "LUNACRT = 24323 AND NR_CERE <= 20 AND STATUT = 'APROBAT' AND CUMODIF = '' "
                "ORDER BY NR_CERE)");
        // The inner query sorts by NR_CERE before the numbers are joined, so this run of three
        // appears only if the numbers rise in registration order. A substring is enough, because
        // the output also holds the heading and any further numbers.
        QVERIFY2(approved.contains("501 502 503"), qPrintable(approved));
        // Counts the rows that break the rule, so zero is the passing result. A row whose number
        // was cleared is left out by NR_DISP <> '' whatever its date.
        QCOMPARE(sql("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = 24323 AND NR_DISP <> '' AND "
                     "(NR_CERE > 20 OR STATUT <> 'APROBAT' OR DATADISP <> '2026-12-10')"),
                 QStringLiteral("COUNT(*)\n0\n"));
        QVERIFY(
            sql("SELECT ACTIUNE FROM Log ORDER BY IDLOG DESC LIMIT 1").contains("Numerotare Dispozitii."));
        // the month before keeps its numbers
        QVERIFY(sql("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = 24322 AND NR_DISP <> ''") !=
                "COUNT(*)\n0\n");
    }

    // How message is read depends on code: with 0 it names the document to inspect, with 1 it is
    // the exact error text, and with 2 it is ignored. A leading @ marks a name to be placed in the
    // temporary folder.
    void documents_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // stderr, or the document written to this file
        // Numbers 501 to 503 exist because numbering ran first.
        QTest::newRow("decisions") << QStringList{"decisions", "--status", "APROBAT", "--from",   "501",
                                                  "--to",      "503",      "--out",   "@stab.rtf"}
                                   << 0 << "@stab.rtf";
        QTest::newRow("unnumbered decisions")
            << QStringList{"decisions", "--status",   "RESPINS",    "--from", "0",        "--to",
                           "0",         "--aid-from", "01.02.2027", "--out",  "@resp.rtf"}
            << 0 << "@resp.rtf";
        // Approved decisions do hold numbers from 501 up, so this refusal shows that the status
        // narrows the search as well as the range.
        QTest::newRow("no decision in range")
            << QStringList{"decisions", "--status", "MODIFICAT", "--from", "501",
                           "--to",      "600",      "--out",     "@x.rtf"}
            << 1 << "Nu exista nici un numar de dipozitie in intervalul 501 - 600 !\n";
        // Both bounds are valid numbers, so this counts as a refused request with code 1; the
        // unknown status in the next row is a usage error with code 2.
        QTest::newRow("inverted range")
            << QStringList{"decisions", "--status", "INCETAT", "--from", "9", "--to", "2", "--out", "@x.rtf"}
            << 1 << "Intervalul ales este incorect!\n";
        QTest::newRow("unknown status")
            << QStringList{"decisions", "--status", "AMANAT", "--from", "1", "--to", "2", "--out", "@x.rtf"}
            << 2 << "";
        QTest::newRow("form") << QStringList{"documents", "form", "--nrcrt", "241", "--out", "@form.rtf"} << 0
                              << "@form.rtf";
        // This row also leaves A241.rtf in the data folder, which paperKeptInTheDataFolder picks
        // up later.
        QTest::newRow("inquiry") << QStringList{"documents", "inquiry", "--nrcrt", "241", "--out", "@inq.rtf"}
                                 << 0 << "@inq.rtf";
        QTest::newRow("no such application")
            << QStringList{"documents", "short-form", "--nrcrt", "9999", "--out", "@x.rtf"} << 1
            << "Nu exista cererea cu numarul curent 9999 !\n";
        QTest::newRow("paper kind missing")
            << QStringList{"documents", "--nrcrt", "241", "--out", "@x.rtf"} << 2 << "";
        QTest::newRow("referate") << QStringList{"referate",       "--from", "1",     "--to",    "30",
                                                 "--numbers-from", "100",    "--out", "@ref.rtf"}
                                  << 0 << "@ref.rtf";
        // Zero parses as a number and is refused afterwards with code 1, unlike the "x" in a later
        // row, which is not a number and gives code 2.
        QTest::newRow("referate number 0")
            << QStringList{"referate", "--from", "1", "--to", "30", "--numbers-from", "0", "--out", "@x.rtf"}
            << 1 << "Numar incorect!\n";
        QTest::newRow("referate none")
            << QStringList{"referate", "--from", "4000", "--to", "4001", "--out", "@x.rtf"} << 1
            << "Nu exista nici o cerere in intervalul 4000 - 4001 !\n";
        QTest::newRow("numbering, number 0")
            << QStringList{"number-decisions", "--from", "1", "--to", "3", "--start", "0"} << 1
            << "Numar incorect!\n";
        QTest::newRow("numbering, not a number")
            << QStringList{"number-decisions", "--from", "x", "--to", "3", "--start", "1"} << 2 << "";
        // The date has the right form but February has no day 31, so it is turned down as a usage
        // error.
        QTest::newRow("numbering, bad date")
            << QStringList{"number-decisions", "--from", "1",      "--to",      "3",
                           "--start",          "1",      "--date", "31.02.2026"}
            << 2 << "";
    }
    void documents() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // Turns "@stab.rtf" into a full path in the temporary folder. The rows can't hold that
        // path themselves without tying the table to it.
        for (QString& a : args)
            if (a.startsWith('@')) a = out(a.mid(1));
        const Run r = cli(args);
        QCOMPARE(r.code, code);
        if (code == 2) {
            QVERIFY2(r.err.startsWith("usage: "), qPrintable(r.err));
        } else if (message.startsWith('@')) {
            QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
            QFile f(out(message.mid(1)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray rtf = f.readAll();
            QVERIFY(rtf.startsWith("{\\rtf1"));
            // A field name still in brackets would mean the template was copied without being
            // filled in. Both spellings are tested because contains() is case-sensitive.
            QVERIFY(!rtf.contains("[NUME]") && !rtf.contains("[nume]"));
        } else {
            QCOMPARE(r.err, message);
            // The refused rows all write to x.rtf and no row succeeds with that name, so finding
            // it would mean a refusal had still produced a file.
            QVERIFY(!QFile::exists(out("x.rtf")));
        }
    }

    void paperKeptInTheDataFolder() {
        // the paper made above is the clerk's: asked again, the same file is copied out unchanged
        const QString kept = m_dir.filePath("prog/Data/A241.rtf");
        QVERIFY(QFile::exists(kept));
        QFile f(kept);
        QVERIFY(f.open(QIODevice::Append));
        // The added line marks this copy: a paper made afresh from the template would not end with
        // it, so finding it in again.rtf proves that the kept file was used.
        f.write("% the clerk's note\r\n");
        f.close();
        const Run r = cli({"documents", "inquiry", "--nrcrt", "241", "--out", out("again.rtf")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains("kept: "));
        QFile again(out("again.rtf"));
        QVERIFY(again.open(QIODevice::ReadOnly));
        QVERIFY(again.readAll().endsWith("% the clerk's note\r\n"));
    }

    // No document lands on a file of the data set, reached by its name in any letter case or through
    // a link; the file stays as it was.
    void destinationsInsideTheDataSetAreRefused_data() {
        // A victim normally lies in the data folder; a leading slash places it beside that folder
        // instead. A leading @ in out asks for a link to the victim, and the link becomes the
        // destination.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("victim"); // in the data folder
        QTest::addColumn<QString>("out");    // @: through a link outside the data folder
        QTest::newRow("decisions over a table") << "decisions"
                                                << "Cereri.dbf"
                                                << "prog/Data/Cereri.dbf";
        // The destination differs from the table's name only in letter case. On a case-sensitive
        // file system no file has that name, yet the command must still refuse it.
        QTest::newRow("decisions over a table, other letter case") << "decisions"
                                                                   << "Oameni.dbf"
                                                                   << "prog/Data/OAMENI.dbf";
        QTest::newRow("decisions through a link") << "decisions"
                                                  << "Log.dbf"
                                                  << "@Log.dbf";
        QTest::newRow("documents over the settings") << "documents"
                                                     << "Fornixa.set"
                                                     << "prog/Data/Fornixa.set";
        QTest::newRow("documents through a link") << "documents"
                                                  << "Cereri.dbf"
                                                  << "@Cereri.dbf";
        QTest::newRow("referate over a template") << "referate"
                                                  << "Stabilire.rtf"
                                                  << "prog/Data/Stabilire.rtf";
        QTest::newRow("xls fill over a table") << "xls"
                                               << "Oameni.dbf"
                                               << "prog/Data/Oameni.dbf";
        QTest::newRow("xls fill over its own template, outside the data folder") << "xls"
                                                                                 << "/own.xls"
                                                                                 << "own.xls";
    }
    void destinationsInsideTheDataSetAreRefused() {
        QFETCH(QString, command);
        QFETCH(QString, victim);
        // This local hides the member function out(), which is why the paths below are built with
        // m_dir.filePath().
        QFETCH(QString, out);
        const QString data = m_dir.filePath("prog/Data/");
        // "/name": the template itself, copied beside the data folder
        const QString tpl = m_dir.filePath("own.xls");
        // QFile::copy does not overwrite, so the copy left by the previous row has to go first.
        QFile::remove(tpl);
        QVERIFY(QFile::copy(FORNIXA_FIXTURES "/xls/filler_template.xls", tpl));
        QFile v(victim.startsWith('/') ? m_dir.filePath(victim.mid(1)) : data + victim);
        QVERIFY(v.open(QIODevice::ReadOnly));
        const QByteArray before = v.readAll();
        v.close();
        QString target = m_dir.filePath(out);
        if (out.startsWith('@')) {
            target = m_dir.filePath("link-" + out.mid(1));
            // Removing a link deletes the link and not the table it leads to. It must go because
            // QFile::link fails when the name is already taken.
            QFile::remove(target);
            QVERIFY(QFile::link(data + victim, target));
        }
        QStringList args;
        // The ranges are wide so that there is something to write. An empty range would also exit
        // with 1, but with another message, and the comparison of the error text below tells the
        // two apart.
        if (command == "decisions")
            args = {"decisions", "--status", "APROBAT", "--from", "1", "--to", "5000", "--out", target};
        else if (command == "documents")
            args = {"documents", "form", "--nrcrt", "241", "--out", target};
        else if (command == "referate")
            args = {"referate", "--from", "1", "--to", "30", "--out", target};
        else
            args = {"xls", "fill", tpl, "--out", target};
        const Run r = cli(args);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err,
                 QString("Fisierul ales face parte din datele programului!\nAlegeti alt nume de fisier.\n"));
        QVERIFY(v.open(QIODevice::ReadOnly));
        QVERIFY(v.readAll() == before);
        // Looks for partly written files that a refused run left behind. Their names begin with a
        // dot, so they are listed only with QDir::Hidden.
        const QStringList left = QDir(data).entryList({".*.part"}, QDir::Hidden | QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }

    // A link planted in the data folder under a paper's name is never followed: the file it leads to
    // is neither shown nor written, and a new paper takes the link's place.
    void linksUnderPaperNamesAreNotFollowed_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("leadsToAFile");
        // The two rows cover different dangers: a link to an existing file could expose or
        // overwrite its content, while a link to nothing could make the program create a file
        // outside the data folder.
        QTest::newRow("to a file outside") << "form"
                                           << "C241.rtf" << true;
        QTest::newRow("to nothing yet") << "short-form"
                                        << "CS241.rtf" << false;
    }
    void linksUnderPaperNamesAreNotFollowed() {
        QFETCH(QString, kind);
        QFETCH(QString, paper);
        QFETCH(bool, leadsToAFile);
        const QString outside = m_dir.filePath("outside-" + paper);
        const QString link = m_dir.filePath("prog/Data/" + paper);
        // Earlier tests may have left a real paper under this name, and the link can only be
        // created once the name is free.
        QFile::remove(link);
        QFile::remove(outside);
        if (leadsToAFile) {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("secret");
        }
        QVERIFY(QFile::link(outside, link));
        const Run r = cli({"documents", kind, "--nrcrt", "241", "--out", out("paper.rtf")});
        QCOMPARE(r.code, 0);
        // "made: " rather than "kept: " shows that the link was not taken for a paper already on
        // file.
        QVERIFY(r.out.contains("made: "));
        // isSymLink() looks at the entry itself, so this proves that a regular file replaced the
        // link instead of being written through it.
        QVERIFY(!QFileInfo(link).isSymLink());
        QFile made(out("paper.rtf"));
        QVERIFY(made.open(QIODevice::ReadOnly));
        QVERIFY(made.readAll().startsWith("{\\rtf1"));
        if (leadsToAFile) {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("secret"));
        } else {
            // Writing through the dangling link would have created this file.
            QVERIFY(!QFileInfo::exists(outside));
        }
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. Qt Test runs the slots in the
// order they are declared, which the shared data set relies on.
QTEST_GUILESS_MAIN(CliTest)
#include "CliTest.moc"
