// fornixa-cli rollover and unroll: the program's messages and exit codes, and the tables they
// leave, run as the real program.

#include "ListFixture.h"
#include "support/OutsideProgram.h"

#include <QProcess>
#include <QTest>

using namespace fx;
using namespace fx::test;

namespace {

// Checks the month commands as a user meets them. The tests fill tables through ListFixture, start
// the real executable on the fixture's folders with cli(), then compare its exit code and text
// with what the tables hold afterwards. Program and test are separate processes that share nothing
// but the files, so a query through the fixture after a run shows what the other process wrote.
// Exit code 0 means the work was done, 1 that it was refused, 2 that the command line was not
// understood.
struct Run {
    // Stays -1 when the program does not start or does not end in time. No test expects that
    // value, so such a run fails at the comparison of the exit code.
    int code = -1;
    QString out, err;
};

// Puts the three folder options in front of args, so a test names just the command and its own
// options, and the program works on the fixture's tables instead of an installed set.
Run cli(ListFixture& f, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed moment in December 2026, the same on every run, added to a copy of the system
    // environment so that library paths and the like still reach the program.
    env.insert(QStringLiteral("FORNIXA_NOW"), QStringLiteral("2026-12-20T10:30:00"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"),
            QStringList{QStringLiteral("--program"), f.dir.path(), QStringLiteral("--data"),
                        f.ctx.folders.data, QStringLiteral("--machine-dir"), f.ctx.folders.machine} +
                args);
    Run r;
    // False both for a failed start and for a run longer than 60 seconds. Returning destroys p,
    // which kills a process still running.
    if (!p.waitForFinished(60000)) return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class RollOverCliTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One life of a month on the same tables: copy, a second copy refused, then the reverse.
    // CORINA stands in the working month alone and has to survive all three steps.
    void copiesRefusesAndDeletes() {
        ListFixture f;
        f.add({.month = QStringLiteral("11.2026"),
               .name = QStringLiteral("ANA"),
               .cnp = QStringLiteral("2800101000001")});
        f.add({.month = QStringLiteral("11.2026"),
               .name = QStringLiteral("BOGDAN"),
               .cnp = QStringLiteral("1800101000002"),
               .members = {{"BOGDAN", "1800101000002"}, {"BIANCA", "2800101000012", "partener"}}});
        f.add({.name = QStringLiteral("CORINA"), .cnp = QStringLiteral("2800101000003")});

        Run r = cli(f, {QStringLiteral("rollover"), QStringLiteral("--from"), QStringLiteral("11.2026")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("copied 2 applications with 3 members from 11.2026 into 12.2026\n"));
        // The two copies and CORINA, who was there before.
        QCOMPARE(f.count(QStringLiteral("LUNACRT = ?"), {f.ctx.workingMonthCode()}), 3);

        // Taken after the first copy, so the comparison below proves that the refused run wrote
        // nothing to Cereri.
        const QByteArray cereri = fileBytes(f.table("Cereri"));
        r = cli(f, {QStringLiteral("rollover"), QStringLiteral("--from"), QStringLiteral("11.2026")});
        QCOMPARE(r.code, 1);
        // The refusal goes to standard error. The text is that of RollOverResult::message(), whose
        // carriage return between the two sentences comes out here as a line feed.
        QCOMPARE(r.err, QStringLiteral(
                            "Exista 2 CNP-uri care exista deja!\nDe exemplu: ANA CNP: 2800101000001 !!\n"));
        QVERIFY(fileBytes(f.table("Cereri")) == cereri);

        r = cli(f, {QStringLiteral("unroll"), QStringLiteral("--from"), QStringLiteral("11.2026")});
        QCOMPARE(r.code, 0);
        // The 3 members are ANA's one and BOGDAN's two: with their applications gone they no
        // longer belong to any.
        QCOMPARE(r.out,
                 QStringLiteral("deleted 2 applications of 12.2026 also in 11.2026 and 3 members without an "
                                "application\n"));
        QCOMPARE(f.count(QStringLiteral("LUNACRT = ?"), {f.ctx.workingMonthCode()}), 1);
        // Two entries for three runs: the refused rollover leaves no trace in the action log.
        QCOMPARE(f.actions(), (QStringList{"Adaugare Cereri din luna 11.2026",
                                           "Stergere Cereri care sunt si in luna 11.2026"}));
    }

    // Another program (python3-dbf here) appended applications and members with numbers of its
    // own and left the counters behind: the copies and their members still get numbers above every
    // number in the tables, so no member belongs to two applications.
    void outsideWriterWithLaggingCounters() {
        ListFixture f(QStringLiteral("12.2026"));
        f.add({.month = QStringLiteral("11.2026"),
               .name = QStringLiteral("ANA"),
               .cnp = QStringLiteral("2800101000001")});
        // Table files are looked up without regard to case, since their names on disk may be in
        // capitals. The member row repeats nrcrt 500, which ties it to the application appended
        // just before.
        static const char* code = R"PY(
import dbf, os, sys
folder, month = sys.argv[1], int(sys.argv[2])
def table(name):
    return dbf.Table([os.path.join(folder, f) for f in os.listdir(folder) if f.lower() == name][0], codepage='cp1250')
c = table('cereri.dbf'); c.open(dbf.READ_WRITE)
c.append({'nrcrt': 500, 'lunacrt': month, 'subsemn': 'DE AFARA', 'cnp': '1800101000009', 'statut': 'APROBAT', 'nr_luni': 3})
c.close()
o = table('oameni.dbf'); o.open(dbf.READ_WRITE)
o.append({'nrom': 900, 'nrcrt': 500, 'titular': 'DE AFARA', 'cnp': '1800101000009', 'calitate': 'beneficiar'})
o.close()
)PY";
        QProcess py;
        fx::test::startOutside(py, qEnvironmentVariable("FORNIXA_PYTHON", QStringLiteral("/usr/bin/python3")),
                               {QStringLiteral("-c"), QString::fromLatin1(code), f.ctx.folders.data,
                                QString::number(monthCode(QStringLiteral("11.2026")))});
        QVERIFY(py.waitForFinished(60000) && py.exitCode() == 0);
        // A counter holds the next number to give out. Going by the counters alone, the copies
        // would become 2 and 3, far below the 500 and 900 now in the tables.
        f.ctx.counters().set(Counters::kNrCrt, 2);
        f.ctx.counters().set(Counters::kNrOm, 2);

        const Run r =
            cli(f, {QStringLiteral("rollover"), QStringLiteral("--from"), QStringLiteral("11.2026")});
        QCOMPARE(r.code, 0);
        const sql::Result copies =
            f.query(QStringLiteral("SELECT NRCRT FROM Cereri WHERE LUNACRT = ? ORDER BY NRCRT"),
                    {f.ctx.workingMonthCode()});
        // ANA's copy and that of the application appended from outside. The size is checked first
        // because a failed QCOMPARE leaves the test before rows[0] is read.
        QCOMPARE(copies.rows.size(), 2);
        QVERIFY(copies.rows[0][0].toLongLong() > 500);
        // Grouped over all months, so a copy that took the number of an application in 11.2026
        // would show up too.
        QCOMPARE(f.query(QStringLiteral("SELECT NRCRT FROM Cereri GROUP BY NRCRT HAVING COUNT(*) > 1"))
                     .rows.size(),
                 0);
        QCOMPARE(
            f.query(QStringLiteral("SELECT NROM FROM Oameni GROUP BY NROM HAVING COUNT(*) > 1")).rows.size(),
            0);
        // Numbers above 500 belong to the copies alone, so this looks at copied members and leaves
        // out the outside one, 900.
        QVERIFY(f.query(QStringLiteral("SELECT MIN(NROM) FROM Oameni WHERE NRCRT > 500"))
                    .rows[0][0]
                    .toLongLong() > 900);
        // the action log's numbers too
        QCOMPARE(
            f.query(QStringLiteral("SELECT IDLOG FROM Log GROUP BY IDLOG HAVING COUNT(*) > 1")).rows.size(),
            0);
    }

    // The first two rows are faults of the command line (2), the last two are requests that are
    // well formed but cannot be carried out (1). Unrolling the working month against itself would
    // match each of its own applications.
    void refusesAndExplains_data() {
        QTest::addColumn<QString>("working");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");
        QTest::newRow("no option") << "12.2026" << QStringList{"rollover", "11.2026"} << 2 << "usage:";
        QTest::newRow("no month text")
            << "12.2026" << QStringList{"unroll", "--from", "13.2026"} << 2 << "usage:";
        QTest::newRow("no working month") << "" << QStringList{"rollover", "--from", "11.2026"} << 1
                                          << "Alegeti mai intai o luna de la butonul Perioada!";
        QTest::newRow("the working month") << "12.2026" << QStringList{"unroll", "--from", "12.2026"} << 1
                                           << "the month given is the working month 12.2026";
    }
    void refusesAndExplains() {
        QFETCH(QString, working);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        ListFixture f(working);
        f.add({.name = QStringLiteral("ANA")});
        const Run r = cli(f, args);
        QCOMPARE(r.code, code);
        // A part of the text is enough, as the usage text is longer than the word looked for; on
        // failure the whole error output is printed.
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // The condition 1 holds for every row: the single application is still there and no copy
        // has joined it.
        QCOMPARE(f.count(QStringLiteral("1")), 1);
    }
};

// No window system is needed, as QTEST_GUILESS_MAIN sets up a QCoreApplication. The .moc include
// after it is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(RollOverCliTest)
#include "RollOverCliTest.moc"
