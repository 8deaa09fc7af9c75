// The windows and fornixa-cli on two copies of one data set: adding a month, deleting a month with
// its applications, choosing the working month and recalculating leave the same tables, the same
// month list and the same working month.

#include "app/TForm4.h"
#include "period/WindowSteps.h"
#include "store/DataSetGenerator.h"
#include "store/IniFile.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;
using namespace fx::test::steps;

namespace {

// Fixes the clock of the command, so that the year bounds and the year of a new month don't depend
// on the day the test runs.
const QString kNow = QStringLiteral("2026-11-20T10:00:00");

// Copies only the files directly in the folder, not subfolders. QFile::copy never overwrites, so
// the target has to be new.
void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files))
        QVERIFY(QFile::copy(from + u'/' + f, to + u'/' + f));
}

struct Run {
    // Stays at -1 when the program did not start or did not finish in time, which matches none of
    // the exit codes expected here.
    int code = -1;
    QString out, err;
};

// Runs the program as a process of its own with its folders below root. Each call starts afresh,
// so commands share only what the one before left on disk.
Run cli(const QString& root, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FORNIXA_NOW"), kNow);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"),
            QStringList{QStringLiteral("--program"), root + QStringLiteral("/prog"),
                        QStringLiteral("--machine-dir"), root + QStringLiteral("/machine")} +
                args);
    Run r;
    // waitForFinished also gives false when the program could not be started, so both cases end
    // here with empty output.
    if (!p.waitForFinished(60000)) return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Every row of the table in stored order, one text line each.
QStringList rowsOf(const QString& data, const QString& sql) {
    // A new database for each call reads the tables as they are on disk now, with nothing kept
    // from an earlier query.
    sql::Database db;
    db.attachFolder(data);
    QStringList lines;
    for (const QVariantList& row : db.query(sql).rows) {
        QStringList cells;
        // A null cell and an empty text give the same empty cell here, so the comparison doesn't
        // tell them apart.
        for (const QVariant& v : row)
            cells << v.toString();
        lines << cells.join(u'|');
    }
    return lines;
}

// A missing file gives a text that no month list contains, so it differs from an empty file and is
// easy to recognise in a failure.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

class WindowsAndCliTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One copy is worked through the windows and the other through the commands, with the same
    // steps in the same order; then tables, list file and working month are compared.
    void sameResults() {
        QTemporaryDir dir;
        const QString seed = dir.filePath(QStringLiteral("seed"));
        DataSetGenerator::writeDemo(seed); // 12.2026 and 11.2026, working month 12.2026
        // amounts other than the ones the rows were made with, so that the recalculation shows
        IniFile ini(seed + QStringLiteral("/Fornixa.set"));
        ini.writeNumber(QStringLiteral("SETARI"), QStringLiteral("Cu2"), 2300000);
        ini.writeNumber(QStringLiteral("SETARI"), QStringLiteral("IndG"), 120000);
        ini.writeNumber(QStringLiteral("SETARI"), QStringLiteral("IndE2"), 750000);
        const QString windows = dir.filePath(QStringLiteral("windows"));
        const QString command = dir.filePath(QStringLiteral("cli"));
        // Both copies are taken after the settings were changed, so each side recalculates from
        // the same amounts.
        copyFolder(seed, windows + QStringLiteral("/prog/Data"));
        copyFolder(seed, command + QStringLiteral("/prog/Data"));

        {
            // Prompts and context live in an inner block, so the windows' side is finished before
            // its files are read for the comparison.
            test::ScriptedPrompts prompts;
            test::TestContext t(windows, prompts);
            QCOMPARE(t.ctx.workingMonth(), QStringLiteral("12.2026"));
            inPeriodWindow(t.ctx, [](QWidget* w) {
                addMonthThrough(w, QStringLiteral("01")); // 01.2026: the clock's year
                child<QPushButton>(w, "BitBtn5")->click();
            });
            // An empty text with containing() accepts whatever the question says, so only the
            // title counts; the exact wording is tested with the window itself.
            prompts.expectMessage(QStringLiteral("Stergere luna"), {}).containing().answer(result::Yes);
            prompts.expectMessage(QStringLiteral("Stergere luna"), {}).containing().answer(result::Yes);
            inPeriodWindow(t.ctx, [](QWidget* w) {
                child<QComboBox>(w, "ComboBox1")->setCurrentText(QStringLiteral("11.2026"));
                child<QPushButton>(w, "BitBtn2")->click();
                // The deletion has just made the first month left, 01.2026, the working month.
                // Selecting 12.2026 and saving sets it back, as "month set" does on the other
                // side.
                child<QComboBox>(w, "ComboBox1")->setCurrentText(QStringLiteral("12.2026"));
                child<QPushButton>(w, "BitBtn5")->click();
            });
            TForm4 admin(t.ctx);
            admin.show();
            prompts.expectMessage(QStringLiteral("Recalculare cereri"),
                                  QStringLiteral("\rRecalcularea s-a incheiat cu succes!"));
            child<QPushButton>(&admin, "RecalcB")->click();
            prompts.verify();
        }

        // The order mirrors the clicks above. Actions logged in another order would give different
        // Log rows and fail the comparison.
        for (const QStringList& args :
             {QStringList{"month", "add", "01.2026"}, QStringList{"month", "delete", "11.2026", "--yes"},
              QStringList{"month", "set", "12.2026"}, QStringList{"recalc"}}) {
            const Run r = cli(command, args);
            QVERIFY2(r.code == 0, qPrintable(args.join(u' ') + QStringLiteral(": ") + r.err));
        }
        // The star marks the working month; the other lines are the bare month texts in list
        // order.
        QCOMPARE(cli(command, {"month", "list"}).out, QStringLiteral("01.2026\n12.2026 *\n"));

        const QString a = windows + QStringLiteral("/prog/Data"), b = command + QStringLiteral("/prog/Data");
        // Sorting by rowid compares the stored order as well as the content. Of Log only the
        // number and the text of the action are compared, so its other columns may differ.
        for (const char* sql : {"SELECT * FROM Cereri ORDER BY rowid", "SELECT * FROM Oameni ORDER BY rowid",
                                "SELECT IDLOG, ACTIUNE FROM Log ORDER BY rowid"}) {
            const QStringList rowsA = rowsOf(a, QString::fromLatin1(sql));
            // Two empty tables would be equal too, so each query must give at least one row for
            // the comparison to mean anything.
            QVERIFY(!rowsA.isEmpty());
            QCOMPARE(rowsOf(b, QString::fromLatin1(sql)), rowsA);
        }
        // DISTINCT folds the matches into one line, so this asks for at least one such row, not
        // for a number of them. Reading one copy is enough, since the tables were just found
        // equal.
        QCOMPARE(rowsOf(a, QStringLiteral("SELECT DISTINCT CUANTUM FROM Cereri WHERE CUANTUM = 230")),
                 QStringList{QStringLiteral("230")}); // the recalculation did its work on both
        // The month code is built by hand: 2026 * 12 + 10 = 24322 is 11.2026, with the months of a
        // year counted from 0. The helper takes no parameters, so the number is put into the text.
        QCOMPARE(rowsOf(a, QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = ?")
                               .replace(u'?', QString::number(2026 * 12 + 10))),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(bytesOf(b + QStringLiteral("/Luni.lst")), QByteArray("01.2026\r\n12.2026\r\n"));
        QCOMPARE(bytesOf(a + QStringLiteral("/Luni.lst")), bytesOf(b + QStringLiteral("/Luni.lst")));
        const auto working = [](const QString& data) {
            return IniFile(data + QStringLiteral("/Fornixa.set"))
                .readText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"));
        };
        QCOMPARE(working(a), QStringLiteral("12.2026"));
        QCOMPARE(working(b), working(a));
    }

    // The refusals of the commands, with the program's messages, change nothing.
    void commandRefusals() {
        QTemporaryDir dir;
        DataSetGenerator::writeDemo(dir.filePath(QStringLiteral("prog/Data")));
        const QByteArray list = bytesOf(dir.filePath(QStringLiteral("prog/Data/Luni.lst")));
        struct Case {
            QStringList args;
            int code;
            QString err;
        };
        // Code 1 goes with a well-formed command that the program's rules refuse, code 2 with one
        // that is not written properly: "01.2028" is a month outside the years allowed, "1.2026"
        // is no month text, and a deletion without "--yes" is incomplete.
        const QList<Case> cases{
            {{"month", "add", "12.2026"}, 1, "Luna aleasa exista deja!"},
            {{"month", "add", "01.2028"}, 1, "Anul este scris gresit!"},
            {{"month", "add", "01.2005"}, 1, "Anul este scris gresit!"},
            {{"month", "add", "1.2026"}, 2, "usage:"},
            {{"month", "set", "05.2026"}, 1, "Luna 05.2026 nu este in lista lunilor!"},
            {{"month", "delete", "11.2026"}, 2, "--yes"},
            {{"month", "delete", "05.2026", "--yes"}, 1, "Luna 05.2026 nu este in lista lunilor!"},
            {{"month", "frobnicate"}, 2, "usage:"},
        };
        for (const Case& c : cases) {
            const Run r = cli(dir.path(), c.args);
            // Only part of the error output is compared, so the usage text may change as long as
            // it still contains "usage:".
            QVERIFY2(r.code == c.code && r.err.contains(c.err),
                     qPrintable(c.args.join(u' ') + QStringLiteral(": ") + r.err));
        }
        // Checked once after all the cases, byte by byte, so a command that merely rewrote the
        // list in another form would be noticed too.
        QCOMPARE(bytesOf(dir.filePath(QStringLiteral("prog/Data/Luni.lst"))), list);
        QCOMPARE(cli(dir.path(), {"month", "list", "--working"}).out, QStringLiteral("12.2026\n"));

        // no working month, or one that is no month: recalc refuses as the window does, and logs
        // nothing
        const QString log = dir.filePath(QStringLiteral("prog/Data/Log.dbf"));
        // An empty text and a thirteenth month take the same path: neither gives a working month,
        // so the message is the same.
        for (const QString& month : {QString(), QStringLiteral("13.2026")}) {
            IniFile(dir.filePath(QStringLiteral("prog/Data/Fornixa.set")))
                .writeText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"), month);
            // The table is opened anew for each count, as the log is written by another process in
            // between.
            const qint64 actions = dbf::DbfTable::open(log).recordCount();
            const Run r = cli(dir.path(), {"recalc"});
            QCOMPARE(r.code, 1);
            QCOMPARE(r.err.trimmed(), QStringLiteral("Alegeti mai intai o luna de la butonul Perioada!"));
            QCOMPARE(dbf::DbfTable::open(log).recordCount(), actions);
        }
    }
};

QTEST_MAIN(WindowsAndCliTest)
#include "WindowsAndCliTest.moc"
