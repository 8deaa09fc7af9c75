// Killed at a random moment, every change of several writes leaves the data as before or as after.
// Each operation runs in a forked process over a fresh copy of a small data set and is killed
// (SIGKILL) after a random delay within its running time; the data set is then opened as the
// program opens it, and must hold exactly the rows of before or of after, with header counts that
// agree with the file sizes, the same rows for python3-dbf, and a next run that succeeds.

#include "support/ChildProcess.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"

#include "base/Progress.h"
#include "register/ListOperations.h"
#include "register/MonthList.h"
#include "register/Recalculation.h"
#include "register/RollOver.h"
#include "store/DataFolders.h"
#include "store/DataSetGenerator.h"
#include "store/DataStore.h"
#include "store/IniFile.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/RecordScanner.h"
#include "store/sql/Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace fx;
using fx::test::spawn;
using fx::test::waitFor;

namespace {

constexpr int kKills = 8; // per operation

const QStringList kTables{QStringLiteral("Cereri"), QStringLiteral("Oameni")};

QString render(const QVariant& v) {
    if (v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(v.toDouble(), 'f', 2);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    default:
        return v.toString().trimmed();
    }
}

// The live rows of the data folder's two tables as we read them, and whether each header's
// count agrees with its file's size.
struct Snapshot {
    QStringList rows;
    QStringList disagreements;
};

Snapshot snapshot(const QString& data) {
    Snapshot s;
    for (const QString& name : kTables) {
        dbf::DbfTable t = dbf::DbfTable::open(tablePath(data, name));
        const qint64 size = QFileInfo(t.path()).size();
        const qint64 exact = t.headerLength() + t.headerRecordCount() * t.recordLength();
        if (size != exact && size != exact + 1)
            s.disagreements << QStringLiteral("%1: header %2 records, file %3 bytes")
                                   .arg(name)
                                   .arg(t.headerRecordCount())
                                   .arg(size);
        QStringList fields;
        for (const dbf::FieldDef& f : t.fields())
            fields << f.name;
        s.rows << name + QLatin1Char(':') + fields.join(QLatin1Char(','));
        dbf::RecordScanner r(t);
        while (r.nextLive()) {
            QStringList values;
            for (int i = 0; i < t.fieldCount(); ++i)
                values << render(r.value(i));
            s.rows << values.join(QLatin1Char('|'));
        }
    }
    return s;
}

// The same for python3-dbf, for many data folders in one run: {folder: [rows]}.
QJsonObject pythonRows(const QStringList& folders) {
    static const char* code = R"PY(
import dbf, json, os, sys
def render(v):
    if v is None: return ''
    if isinstance(v, bool): return 'T' if v else 'F'
    if isinstance(v, (int, float)): return '%.2f' % v
    if hasattr(v, 'isoformat'): return v.isoformat()
    return str(v).strip()
out = {}
for folder in sys.argv[1:]:
    rows = []
    for name in ('Cereri', 'Oameni'):
        path = [os.path.join(folder, f) for f in os.listdir(folder) if f.lower() == name.lower() + '.dbf'][0]
        t = dbf.Table(path, codepage='cp1250')
        t.open(dbf.READ_ONLY)
        rows.append(name + ':' + ','.join(f.upper() for f in t.field_names))
        for r in t:
            if not dbf.is_deleted(r):
                rows.append('|'.join(render(v) for v in r))
        t.close()
    out[folder] = rows
print(json.dumps(out))
)PY";
    QProcess p;
    p.start(qEnvironmentVariable("FORNIXA_PYTHON", QStringLiteral("/usr/bin/python3")),
            QStringList{QStringLiteral("-c"), QString::fromLatin1(code)} + folders);
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    [&] { QVERIFY2(ok, qPrintable(QString::fromUtf8(p.readAllStandardError()))); }();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files))
        QFile::copy(f.filePath(), QDir(to).filePath(f.fileName()));
}

// One operation as the program runs it, over the data set of a program folder.
struct Operation {
    // writes the data set into the data folder
    std::function<void(const QString& data)> prepare;
    // the operation on a context over it
    std::function<void(test::TestContext&)> run;
    // whether running it again over its own result changes nothing
    bool idempotent = true;
    // whether the data set is opened once before: false when opening is the operation
    bool openFirst = true;
};

// Two months (11.2026, 12.2026) of 80 applications with their members.
void demo(const QString& data, const QString& workingMonth) {
    DataSetGenerator::writeTables(data, {.months = 2, .perMonth = 80, .logRows = 20});
    IniFile ini(QDir(data).filePath(QStringLiteral("Fornixa.set")));
    ini.writeText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"), workingMonth);
    // the start-up's own steps (version, week mark) done, so that opening changes nothing else
    DataStore store(QFileInfo(data).path(), data);
    NullProgress progress;
    store.checkAtStartup(progress);
    store.rebaseCounters();
}

// demo() with the two months' applications interleaved: every other one of the first month
// changes places with one of the second, so that a month's records lie apart in the file.
void interleavedDemo(const QString& data, const QString& workingMonth) {
    demo(data, workingMonth);
    dbf::DbfTable cereri =
        dbf::DbfTable::open(tablePath(data, QStringLiteral("Cereri")), dbf::DbfTable::Mode::ReadWrite);
    const int month = cereri.requireField(u"LUNACRT");
    const qint64 half = cereri.recordCount() / 2;
    for (qint64 r = 1; r <= half; r += 2) {
        const QVariant a = cereri.value(r, month), b = cereri.value(r + half, month);
        cereri.update(r, {{month, b}});
        cereri.update(r + half, {{month, a}});
    }
}

QMap<QString, Operation> operations() {
    QMap<QString, Operation> ops;
    ops[QStringLiteral("roll-over")] = {[](const QString& d) { demo(d, QStringLiteral("01.2027")); },
                                        [](test::TestContext& t) {
                                            NullProgress p;
                                            rollOver(t.ctx, Month::parse(QStringLiteral("12.2026")), p);
                                        }};
    ops[QStringLiteral("unroll")] = {[](const QString& d) { demo(d, QStringLiteral("12.2026")); },
                                     [](test::TestContext& t) {
                                         NullProgress p;
                                         unroll(t.ctx, Month::parse(QStringLiteral("11.2026")), p);
                                     }};
    ops[QStringLiteral("month deletion")] = {
        [](const QString& d) { demo(d, QStringLiteral("12.2026")); },
        [](test::TestContext& t) {
            deleteMonth({QStringLiteral("12.2026"), QStringLiteral("11.2026")}, QStringLiteral("11.2026"),
                        t.ctx.folders.data, *t.ctx.db, [&](const QString& a) { t.ctx.writeAction(a); });
        }};
    ops[QStringLiteral("recalculation")] = {
        [](const QString& d) {
            demo(d, QStringLiteral("12.2026"));
            // new amounts for the month to take
            IniFile ini(QDir(d).filePath(QStringLiteral("Fornixa.set")));
            ini.writeNumber(QStringLiteral("SETARI"), QStringLiteral("IndE"), 45 * 10000);
            ini.writeNumber(QStringLiteral("SETARI"), QStringLiteral("IndG"), 15 * 10000);
        },
        [](test::TestContext& t) {
            NullProgress p;
            recalculateApplications(t.ctx.settings, t.ctx.month(), *t.ctx.db, p,
                                    [&](const QString& a) { t.ctx.writeAction(a); });
        }};
    ops[QStringLiteral("months of aid")] = {[](const QString& d) { demo(d, QStringLiteral("12.2026")); },
                                            [](test::TestContext& t) {
                                                NullProgress p;
                                                changeMonthsOfAid(t.ctx, 3, p);
                                            }};
    ops[QStringLiteral("months of aid over records apart")] = {
        [](const QString& d) { interleavedDemo(d, QStringLiteral("12.2026")); },
        [](test::TestContext& t) {
            NullProgress p;
            changeMonthsOfAid(t.ctx, 0, p);
        }};
    ops[QStringLiteral("date of a range")] = {
        [](const QString& d) { interleavedDemo(d, QStringLiteral("12.2026")); },
        [](test::TestContext& t) { setApplicationDate(t.ctx, 1, 1000000, QDate(2026, 12, 1)); }};
    ops[QStringLiteral("schema upgrade of the oldest layout")] = {
        [](const QString& d) {
            QDir().mkpath(d);
            const QDir from(QStringLiteral(FORNIXA_FIXTURES "/datastore/oldest"));
            for (const QString& f : from.entryList(QDir::Files))
                QFile::copy(from.filePath(f), QDir(d).filePath(f));
        },
        [](test::TestContext& t) {
            NullProgress p;
            t.ctx.db.reset(); // the upgrade needs the tables for itself
            t.ctx.dataStore().checkAtStartup(p);
        },
        true, false};
    ops[QStringLiteral("multi-row INSERT")] = {
        [](const QString& d) { demo(d, QStringLiteral("12.2026")); },
        [](test::TestContext& t) {
            QStringList values;
            for (int i = 0; i < 400; ++i)
                values
                    << QStringLiteral("(%1, 1, 'MEMBRU %1', '1800101000000', 10.5, 'adult')").arg(900000 + i);
            t.ctx.db->exec(QStringLiteral("INSERT INTO Oameni VALUES ") + values.join(QLatin1Char(',')));
        },
        false};
    return ops;
}

// Opens the data set as the program's start-up does.
void openAsTheProgram(const QString& program) {
    DataStore store(program, program + QStringLiteral("/Data"));
    NullProgress progress;
    store.checkAtStartup(progress);
    store.rebaseCounters();
}

} // namespace

class KillTest : public QObject {
    Q_OBJECT

private slots:
    void leavesBeforeOrAfter_data() {
        QTest::addColumn<QString>("operation");
        for (const QString& name : operations().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    void leavesBeforeOrAfter() {
        QFETCH(QString, operation);
        const Operation op = operations().value(operation);
        QTemporaryDir root;
        test::ScriptedPrompts prompts;
        auto program = [&](const QString& name) { return root.filePath(name) + QStringLiteral("/prog"); };

        // the data set before, and after a whole run (timed, for the moments of the kills)
        op.prepare(program(QStringLiteral("initial")) + QStringLiteral("/Data"));
        if (op.openFirst) openAsTheProgram(program(QStringLiteral("initial")));
        const QStringList before =
            snapshot(program(QStringLiteral("initial")) + QStringLiteral("/Data")).rows;
        copyFolder(program(QStringLiteral("initial")) + QStringLiteral("/Data"),
                   program(QStringLiteral("whole")) + QStringLiteral("/Data"));
        // the operation in a forked process, as the kills will have it; its running time counted
        // from the moment it begins
        auto start = [&](const QString& name) {
            int ready[2];
            [&] { QVERIFY(::pipe(ready) == 0); }();
            const pid_t child = spawn([&] {
                test::TestContext t(root.filePath(name), prompts);
                (void)!::write(ready[1], "x", 1);
                op.run(t);
                return 0;
            });
            char c;
            [&] { QCOMPARE(::read(ready[0], &c, 1), ssize_t(1)); }();
            ::close(ready[0]);
            ::close(ready[1]);
            return child;
        };
        QElapsedTimer timer;
        const pid_t whole = start(QStringLiteral("whole"));
        timer.start();
        QCOMPARE(waitFor(whole), 0);
        const qint64 runUs = timer.nsecsElapsed() / 1000;
        openAsTheProgram(program(QStringLiteral("whole")));
        const QStringList after = snapshot(program(QStringLiteral("whole")) + QStringLiteral("/Data")).rows;
        QVERIFY(after != before);

        QRandomGenerator rng(quint32(qHash(operation)));
        QStringList folders;
        int asBefore = 0, asAfter = 0;
        for (int k = 0; k < kKills; ++k) {
            const QString name = QStringLiteral("kill%1").arg(k);
            const QString data = program(name) + QStringLiteral("/Data");
            copyFolder(program(QStringLiteral("initial")) + QStringLiteral("/Data"), data);
            const pid_t child = start(name);
            // the kills spread over the whole run: one in each stretch of it, at a random moment
            ::usleep(useconds_t(double(runUs) * 1.1 * (k + rng.generateDouble()) / kKills));
            ::kill(child, SIGKILL);
            waitFor(child);

            openAsTheProgram(program(name));
            const Snapshot s = snapshot(data);
            QVERIFY2(s.disagreements.isEmpty(),
                     qPrintable(name + QLatin1String(": ") + s.disagreements.join(", ")));
            const bool wasBefore = s.rows == before;
            QVERIFY2(wasBefore || s.rows == after,
                     qPrintable(QStringLiteral("%1: neither before nor after (%2 rows; before %3, after %4)")
                                    .arg(name)
                                    .arg(s.rows.size())
                                    .arg(before.size())
                                    .arg(after.size())));
            ++(wasBefore ? asBefore : asAfter);
            const QString opened = root.filePath(name) + QStringLiteral("/opened");
            copyFolder(data, opened);
            folders << opened;

            // the next run succeeds, and gives the whole run's result
            if (wasBefore || op.idempotent) {
                test::TestContext t(root.filePath(name), prompts);
                op.run(t);
            }
            if (wasBefore || op.idempotent) {
                openAsTheProgram(program(name));
                QCOMPARE(snapshot(data).rows, after);
            }
        }
        qInfo("%s: %d kills left the data as before, %d as after", qPrintable(operation), asBefore, asAfter);

        const QJsonObject python = pythonRows(folders);
        for (const QString& folder : folders) {
            QStringList theirs;
            for (const QJsonValue& v : python.value(folder).toArray())
                theirs << v.toString();
            QCOMPARE(theirs, snapshot(folder).rows);
            QVERIFY(theirs == before || theirs == after);
        }
    }
};

QTEST_GUILESS_MAIN(KillTest)
#include "KillTest.moc"
