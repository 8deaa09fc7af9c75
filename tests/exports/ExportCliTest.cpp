// fornixa-cli export anpis|f2201|check on a copy of the demonstration data set: the files it
// writes (valid against the program's schemas), the replace option, the check's lines, and the
// exit codes and messages of refusals and usage errors.

#include "XmlLint.h"

#include "store/DataSetGenerator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the command-line program as a child process against a demonstration data set in a temporary
// folder, and compares its exit code, standard output and standard error with fixed texts and with
// counts taken from the files it wrote. The tests share that folder and run in the order they are
// declared. The file check needs the exports of the two tests before it, and the data check alters
// a member's row that later tests then see. A run therefore depends on what earlier ones left on
// disk.
struct Run {
    int code = -1;
    QString out, err;
};

} // namespace

// The temporary folder holds the program's folder "prog" with its data, the folder "machine", and
// one output folder for each exporting test. It is deleted with the test object, so nothing
// outlives the run.
class ExportCliTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Starts the program once and waits for it to end. Without `data` no --data option is passed,
    // and the run works on the demonstration set under "prog". The global options stand before the
    // command's own arguments.
    Run cli(const QStringList& args, const QString& data = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child gets a fixed clock, so the working month and the texts built from it do not
        // depend on the day the tests run. The rest of the environment is inherited.
        env.insert("FORNIXA_NOW", "2026-12-14T10:00:00");
        p.setProcessEnvironment(env);
        QStringList global{"--program", m_dir.filePath("prog"), "--machine-dir", m_dir.filePath("machine")};
        if (!data.isEmpty()) global << "--data" << data;
        p.start(FORNIXA_BINARY_DIR "/fornixa-cli", global + args);
        // False both when the program cannot be started and when it runs for over a minute. The
        // empty result keeps code -1, which no test expects, so the caller's comparison fails.
        if (!p.waitForFinished(60000)) return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QString out(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QDir().mkpath(m_dir.filePath("machine"));
        // The data must be written before the first run, as each child process opens it from disk.
        fx::DataSetGenerator::writeDemo(m_dir.filePath("prog/Data"));
    }

    void anpis() {
        const QString folder = out("anpis");
        QDir().mkpath(folder);
        const QString file = folder + "/Date_13548146v2.xml";
        Run r = cli({"export", "anpis", "--out", folder});
        QCOMPARE(r.code, 0);
        // The output is the path of the file, then the number of applications. The path is
        // compared whole, so the output folder must be passed on unchanged.
        QVERIFY2(r.out.startsWith(file + "\ncereri: "), qPrintable(r.out));
        const fx::test::XmlLint lint = fx::test::XmlLint::validateFile(file, "ANPIS.xsd");
        QVERIFY2(lint.valid, qPrintable(lint.output));
        const int applications = r.out.section("cereri: ", 1).trimmed().toInt();
        // toInt() gives 0 for a text that is no number, so this catches a malformed count as well
        // as an empty export.
        QVERIFY(applications > 0);
        QCOMPARE(fx::test::XmlLint::count(file, "count(/date/cereri)"), applications);

        // a second time only with --replace
        r = cli({"export", "anpis", "--out", folder});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QString(" Fisierul Date_13548146v2.xml exista!\nDoriti sa-l inlocuim?\n"));
        QCOMPARE(cli({"export", "anpis", "--out", folder, "--replace"}).code, 0);
    }

    void f2201() {
        const QString folder = out("f2201");
        QDir().mkpath(folder);
        const Run r = cli({"export", "f2201", "--out", folder});
        QCOMPARE(r.code, 0);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        // At least one file path and the closing count. Without this, an export of no files could
        // pass the loop below unchecked.
        QVERIFY(lines.size() >= 2);
        int persons = 0;
        for (const QString& line : lines.mid(0, lines.size() - 1)) {
            QVERIFY2(fx::test::XmlLint::validateFile(line, "F2201.xsd").valid, qPrintable(line));
            // local-name() is used because a plain name in XPath matches only elements without a
            // namespace. The sum runs over all the files, as the last line gives one total for
            // them together.
            persons += fx::test::XmlLint::count(line, "count(//*[local-name()='persoane'])");
            // the folder in the schema location is the one given, whole
            QFile f(line);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll().contains(("file:/" + folder + "/F2201_1.xsd").toUtf8()));
        }
        QCOMPARE(lines.last(), QStringLiteral("persoane: %1").arg(persons));
    }

    // A file about to be sent, checked whatever its name: 0 clean, 1 with a problem (listed with its
    // line), 2 when it cannot be read or is no export; the files written above are clean.
    void checkFiles() {
        // Both files come from the tests above; run alone, this test does not find them.
        const QString anpis = out("anpis/Date_13548146v2.xml"), f2201 = out("f2201/F2201_1.xml");
        Run r = cli({"export", "check", anpis, f2201});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out,
                 anpis + ": fisierul ANPIS, fara probleme\n" + f2201 + ": un fisier F2201, fara probleme\n");

        // the first applicant's code given to the second application as well
        QFile in(anpis);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        const QRegularExpression cnpt(QStringLiteral("cnpt=\"([0-9]+)\""));
        // The second search starts where the first match ended, so it finds the next application's
        // code and not the same one again.
        const auto first = cnpt.match(QString::fromUtf8(bytes)),
                   second = cnpt.match(QString::fromUtf8(bytes), first.capturedEnd());
        bytes.replace(("cnpt=\"" + second.captured(1) + "\"").toUtf8(),
                      ("cnpt=\"" + first.captured(1) + "\"").toUtf8());
        const QString twice = out("twice.xml");
        QFile o(twice);
        QVERIFY(o.open(QIODevice::WriteOnly) && o.write(bytes) == bytes.size());
        // Closed before the program runs, so that the buffered bytes are on disk when the other
        // process reads them.
        o.close();
        r = cli({"export", "check", twice});
        QCOMPARE(r.code, 1);
        // told at the second of the two applications
        const QByteArray key = ("cnpt=\"" + first.captured(1) + "\"").toUtf8();
        const qint64 line = bytes.left(bytes.indexOf(key, bytes.indexOf(key) + 1)).count('\n') + 1;
        QVERIFY2(
            r.out.contains(QStringLiteral("%1: linia %2: acelasi CNP %3 este solicitant la cererile nr. ")
                               .arg(twice)
                               .arg(line)
                               .arg(first.captured(1))),
            qPrintable(r.out));

        // what cannot be checked wins over a problem
        r = cli({"export", "check", twice, out("nu-exista.xml")});
        QCOMPARE(r.code, 2);
        QCOMPARE(r.err, out("nu-exista.xml") + ": nu poate fi citit\n");
        r = cli({"export", "check", m_dir.filePath("prog/Data/Cereri.dbf")});
        QCOMPARE(r.code, 2);
        QCOMPARE(r.err, m_dir.filePath("prog/Data/Cereri.dbf") + ": nu este un fisier XML\n");
    }

    // The check reads only: a member made inconsistent shows up with its application's number.
    void check() {
        Run r = cli({"export", "check"});
        QCOMPARE(r.code, 0);
        const QString before = r.out;
        // Month 24323 is 2026 * 12 + 11, December 2026 with months counted from 0, the month of
        // the fixed clock. Only a member of an approved application is altered, and MIN picks the
        // same one in every run.
        QCOMPARE(
            cli({"sql", "--write",
                 "UPDATE Oameni SET CNP = '123' WHERE NROM = (SELECT MIN(o.NROM) FROM Oameni o JOIN Cereri c "
                 "ON c.NRCRT = o.NRCRT WHERE c.LUNACRT = 24323 AND c.STATUT = 'APROBAT')"})
                .code,
            0);
        // The query prints a heading line first, so the value is the second line, section 1.
        const QString nrCere =
            cli({"sql",
                 "SELECT c.NR_CERE FROM Oameni o JOIN Cereri c ON c.NRCRT = o.NRCRT WHERE o.CNP = '123' "
                 "AND c.LUNACRT = 24323"})
                .out.section('\n', 1, 1);
        r = cli({"export", "check"});
        QCOMPARE(r.code, 1); // it lists a problem
        QVERIFY2(r.out.contains(QStringLiteral("Cererea nr. %1: CNP gresit la membrul ").arg(nrCere)),
                 qPrintable(r.out));
        QVERIFY(r.out.contains(": 123\n"));
        // Exactly one line more than before the change: the altered code is reported once and
        // brings no further problems with it.
        QCOMPARE(r.out.count('\n'), before.count('\n') + 1);
        // after an export the same line reaches the clerk as the program's message
        r = cli({"export", "f2201", "--out", out("f2201")});
        // A problem in the data is reported but does not stop the export. The folder already holds
        // the files of the earlier test, and this command overwrites them without asking.
        QCOMPARE(r.code, 0);
        // The text after "membrul " is taken from the output itself, so the member's name is left
        // open while the heading and the application's number are fixed. The next check fixes the
        // end.
        QCOMPARE(r.err,
                 QStringLiteral("Verificare inainte de trimitere:\nCererea nr. %1: CNP gresit la membrul ")
                         .arg(nrCere) +
                     r.err.section(QStringLiteral("membrul "), 1));
        QVERIFY(r.err.endsWith(": 123\n"));
    }

    // The package for the demonstration season, and its refusals.
    void ajpis() {
        const QString folder = out("ajpis");
        QDir().mkpath(folder);
        // the demonstration town hall is of BACAU: the question becomes --bacau
        Run r = cli({"report", "ajpis", "--from", "01.11.2026", "--to", "31.12.2026", "--out", folder});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral(
                            "Pentru judetul Bacau, folositi Raportul AJPIS - BACAU!\nDoriti sa continuati "
                            "totusi?\n"));
        // The question comes before anything is written, so a refusal leaves no folder behind.
        QVERIFY(!QFileInfo::exists(folder + "/GAZ_AJPIS"));
        // the data folder's templates of annexes 14 to 17, as the start-up copies them
        for (const char* name : {"Anexa14.xls", "Anexa15.xls", "Anexa16.xls", "Anexa17.xls"})
            QFile::copy(QStringLiteral(FORNIXA_SOURCE_DIR "/resources/templates/") + QLatin1String(name),
                        m_dir.filePath("prog/Data/") + QLatin1String(name));
        r = cli(
            {"report", "ajpis", "--from", "01.11.2026", "--to", "31.12.2026", "--out", folder, "--bacau"});
        QCOMPARE(r.code, 0);
        const QStringList files = r.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(files.size() >= 8, qPrintable(r.out + r.err));
        QVERIFY(files.first().endsWith("/GAZ_AJPIS/Anexa2_21.xls"));
        for (const QString& f : files)
            QVERIFY2(QFileInfo(f).size() > 0, qPrintable(f));
        // The same command again, now with the folder in place: without --replace it is refused
        // with the question as its message.
        r = cli(
            {"report", "ajpis", "--from", "01.11.2026", "--to", "31.12.2026", "--out", folder, "--bacau"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith("Directorul " + QDir::toNativeSeparators(folder + "/GAZ_AJPIS") +
                                  " exista deja!\nIl inlocuim?"),
                 qPrintable(r.err));
        QCOMPARE(cli({"report", "ajpis", "--from", "01.11.2026", "--to", "31.12.2026", "--out", folder,
                      "--replace", "--bacau"})
                     .code,
                 0);
        r = cli(
            {"report", "ajpis", "--from", "01.12.2026", "--to", "01.11.2026", "--out", folder, "--bacau"});
        QCOMPARE(r.code, 1);
        // The folder still exists and --replace is not given, yet the message is about the period:
        // the dates are checked before the folder.
        QCOMPARE(r.err, QStringLiteral("Perioada incorecta!\n"));
        // A day without its leading zero is a usage error, code 2. It wins over the county's
        // question, which would give code 1, as --bacau is absent here.
        QCOMPARE(cli({"report", "ajpis", "--from", "1.11.2026", "--to", "31.12.2026", "--out", folder}).code,
                 2);
    }

    // Code 2 stands for a command line that is not understood, code 1 for a valid command the
    // program refuses. With `emptyData` the run gets a folder without tables, where no working
    // month is set.
    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("emptyData");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err"); // the start of stderr
        QTest::newRow("anpis without --out") << QStringList{"export", "anpis"} << false << 2 << "usage: ";
        QTest::newRow("f2201 with --replace")
            << QStringList{"export", "f2201", "--out", "x", "--replace"} << false << 2 << "usage: ";
        QTest::newRow("check with an option")
            << QStringList{"export", "check", "--all"} << false << 2 << "usage: ";
        QTest::newRow("an export of another kind")
            << QStringList{"export", "xml"} << false << 2 << "unknown command";
        QTest::newRow("anpis without a working month")
            << QStringList{"export", "anpis", "--out", "x"} << true << 1
            << "Alegeti mai intai luna de la butonul Perioada!";
        QTest::newRow("check without a working month") << QStringList{"export", "check"} << true << 1
                                                       << "Alegeti mai intai luna de la butonul Perioada!";
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(bool, emptyData);
        QFETCH(int, code);
        QFETCH(QString, err);
        QString data;
        if (emptyData) {
            data = out("empty");
            QDir().mkpath(data);
        }
        const Run r = cli(args, data);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
        // The rows pass the relative folder "x"; a refused command must not have created it in the
        // program's folder.
        QVERIFY(!QFileInfo::exists(m_dir.filePath("prog/x")));
    }
};

QTEST_GUILESS_MAIN(ExportCliTest)
#include "ExportCliTest.moc"
