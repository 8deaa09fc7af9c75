// The column indexes kept between processes in the user's cache folder: after a random sequence
// of inserts, updates (several records in one write among them), deletions, packs and restores,
// made by this connection, by another process and by python3-dbf (which knows nothing of the
// indexes), every query through an index — of the long-lived connection, of a fresh one that
// starts from the kept file, of fornixa-cli — gives the rows a plain reading of the file gives.
// And a kept index that the file does not prove current is never used: a change in place that
// only the modification time shows, one within the time's resolution that not even the time
// shows, a table replaced, a kept file damaged.

#include "support/ChildProcess.h"
#include "support/CliRun.h"

#include "store/dbf/DbfTable.h"
#include "store/dbf/RecordScanner.h"
#include "store/dbf/Transaction.h"
#include "store/sql/Database.h"
#include "store/sql/KeptIndexes.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace fx;
using dbf::DbfTable;
using dbf::FieldDef;

namespace {

constexpr int kMonths = 6;
constexpr int kFirstMonth = 24300;

QString python() {
    const QString p = qEnvironmentVariable("FORNIXA_PYTHON");
    return p.isEmpty() ? QStringLiteral("/usr/bin/python3") : p;
}

// python3-dbf changing the table as any outside program would: in place, without the change
// counter of header bytes 12-13.
const char* kPythonWriter = R"(
import sys, dbf
t = dbf.Table(sys.argv[1], codepage='cp1250')
t.open(dbf.READ_WRITE)
op, n, month = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
if op == 'update':
    dbf.write(t[n - 1], lunacrt=month)
elif op == 'delete':
    dbf.delete(t[n - 1])
else:
    t.append((n, month, 'DIN PYTHON %d' % n))
t.close()
)";

void pythonWrite(const QString& path, const char* op, qint64 n, int month) {
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QString::fromLatin1(kPythonWriter), path,
                       QString::fromLatin1(op), QString::number(n), QString::number(month)});
    QVERIFY2(p.waitForFinished(60000) && p.exitCode() == 0, p.readAllStandardError().constData());
}

QString name(QRandomGenerator& g) {
    static const char* names[] = {"POPESCU ION", "IONESCU ANA", "ŢUŢUIANU ŞTEFAN", "ALBU MARIA",
                                  "ZAHARIA DAN"};
    return QString::fromUtf8(names[g.bounded(5)]) + QLatin1Char(' ') + QString::number(g.bounded(1000));
}

QString makeTable(const QString& folder, int records) {
    const QString path = folder + QStringLiteral("/Cereri.dbf");
    DbfTable t = DbfTable::create(path, {FieldDef::numeric(QStringLiteral("NRCRT"), 12),
                                         FieldDef::numeric(QStringLiteral("LUNACRT"), 6),
                                         FieldDef::text(QStringLiteral("SUBSEMN"), 32)});
    QRandomGenerator g(1);
    QList<QVariantList> rows;
    for (int i = 1; i <= records; ++i)
        rows.append({i, kFirstMonth + (i - 1) * kMonths / records, name(g)});
    t.appendRows(rows);
    return path;
}

// What a plain reading of the file gives: the live records of the month, ascending.
QList<qint64> scanned(const QString& path, int month) {
    QList<qint64> out;
    DbfTable t = DbfTable::open(path);
    dbf::RecordScanner s(t);
    const int column = t.requireField(u"LUNACRT");
    while (s.nextLive())
        if (s.value(column).toLongLong() == month) out << s.recNo();
    return out;
}

// The live records whose NRCRT is one of the numbers, by a plain reading and through a lookup of
// them all in one statement (more than a kept index looks up a key at a time).
QList<qint64> scannedNumbers(const QString& path, const QList<qint64>& numbers) {
    QList<qint64> out;
    DbfTable t = DbfTable::open(path);
    dbf::RecordScanner s(t);
    const int column = t.requireField(u"NRCRT");
    while (s.nextLive())
        if (numbers.contains(s.value(column).toLongLong())) out << s.recNo();
    return out;
}

QList<qint64> queriedNumbers(sql::Database& db, const QList<qint64>& numbers) {
    QStringList marks;
    QVariantList values;
    for (qint64 n : numbers) {
        marks << QStringLiteral("?");
        values << n;
    }
    return db.numbers(QStringLiteral("SELECT rowid FROM Cereri WHERE NRCRT IN (") + marks.join(u',') +
                          QStringLiteral(") ORDER BY rowid"),
                      values);
}

QList<qint64> queried(sql::Database& db, int month) {
    QList<qint64> out;
    db.forEach(QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = ?"), {month}, [&](const sql::Row& r) {
        out << r.value(0).toLongLong();
        return true;
    });
    std::sort(out.begin(), out.end());
    return out;
}

// The sorted narrow statement of fornixa-cli, its rows by number.
QList<qint64> sortedQuery(sql::Database& db, int month) {
    QList<qint64> out;
    db.forEach(QStringLiteral("SELECT rowid, NRCRT, SUBSEMN FROM Cereri WHERE LUNACRT = ? ORDER BY SUBSEMN"),
               {month}, [&](const sql::Row& r) {
                   out << r.value(0).toLongLong();
                   return true;
               });
    std::sort(out.begin(), out.end());
    return out;
}

QList<qint64> cliQuery(const QString& folder, int month) {
    const test::CliRun r = test::runCli(
        {QStringLiteral("--data"), folder},
        {QStringLiteral("sql"), QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = ? ORDER BY rowid"),
         QString::number(month)},
        QStringLiteral("2026-12-14T10:00:00"));
    QList<qint64> out;
    if (r.code != 0) return {-1};
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i)
        out << lines[i].toLongLong();
    return out;
}

// The file as a program that wrote it long ago left it, each step at its own time: the kept
// indexes are trusted as far as the file's state proves them.
void settle(const QString& path, int step) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-600).addMSecs(step * 10);
    QVERIFY(f.setFileTime(at, QFileDevice::FileModificationTime));
}

QString keptFileOf(const QString& path) {
    DbfTable t = DbfTable::open(path);
    return sql::KeptIndexes::fileFor(path, t.headerLength(), t.recordLength());
}

} // namespace

class KeptIndexTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void randomChangesAgreeWithAPlainScan();
    void aKeptIndexTheFileDoesNotProveIsNotUsed_data();
    void aKeptIndexTheFileDoesNotProveIsNotUsed();
    void aDamagedKeptFileIsNotUsed_data();
    void aDamagedKeptFileIsNotUsed();
    void recordsReadByNumberFollowEveryWriter_data();
    void recordsReadByNumberFollowEveryWriter();
};

void KeptIndexTest::randomChangesAgreeWithAPlainScan() {
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString path = makeTable(folder, 3000);
    const QString snapshot = dir.filePath(QStringLiteral("snapshot.dbf"));
    QVERIFY(QFile::copy(path, snapshot));
    settle(path, 0);

    auto connect = [&] {
        auto db = std::make_unique<sql::Database>();
        db->attach(QStringLiteral("Cereri"), path);
        return db;
    };
    std::unique_ptr<sql::Database> mine = connect();
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator g(seed);
    int pythonSteps = 0, keptUsed = 0;
    auto anyRecord = [&] { return qint64(1 + g.bounded(quint32(DbfTable::open(path).recordCount()))); };
    auto anyMonth = [&] {
        return kFirstMonth + int(g.bounded(quint32(kMonths + 1)));
    }; // one past the last too

    for (int step = 1; step <= 60; ++step) {
        const quint32 what = g.bounded(100u);
        QString did;
        if (what < 25) { // this connection
            const quint32 op = g.bounded(4u);
            if (op == 0) {
                mine->exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN) VALUES (?, ?, ?)"),
                           {900000 + step, anyMonth(), name(g)});
                did = QStringLiteral("insert here");
            } else if (op == 1) {
                mine->exec(QStringLiteral("UPDATE Cereri SET LUNACRT = ? WHERE rowid = ?"),
                           {anyMonth(), anyRecord()});
                did = QStringLiteral("update here");
            } else if (op == 2) {
                mine->exec(QStringLiteral("DELETE FROM Cereri WHERE rowid = ?"), {anyRecord()});
                did = QStringLiteral("delete here");
            } else {
                // several records, some of them neighbours, moved in one write of the change
                QList<qint64> recs;
                const qint64 from = anyRecord();
                for (qint64 r = from; r < from + 3; ++r)
                    recs << r;
                for (int k = 0; k < 5; ++k)
                    recs << anyRecord();
                std::sort(recs.begin(), recs.end());
                recs.erase(std::unique(recs.begin(), recs.end()), recs.end());
                const qint64 count = DbfTable::open(path).recordCount();
                recs.removeIf([&](qint64 r) { return r > count; });
                const int month = anyMonth();
                dbf::Transaction tx(folder, QStringLiteral("records together"));
                const DbfTable& t = tx.table(path);
                const int column = t.requireField(u"LUNACRT");
                mine->updateRecords(QStringLiteral("Cereri"), recs,
                                    [&](qint64, char* rec) { t.encode(rec, column, month); });
                tx.commit();
                did = QStringLiteral("records together here");
            }
        } else if (what < 55) { // another process
            const quint32 op = g.bounded(3u);
            const qint64 rec = anyRecord();
            const int month = anyMonth();
            const QString text = name(g);
            const pid_t child = test::spawn([&] {
                DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
                if (op == 0)
                    t.appendRows({{800000 + step, month, text}, {810000 + step, month, text}});
                else if (op == 1)
                    t.update(rec, {{QStringLiteral("LUNACRT"), month}});
                else
                    t.markDeleted(rec);
                return 0;
            });
            QCOMPARE(test::waitFor(child), 0);
            did = QStringLiteral("another process, %1").arg(op);
        } else if (what < 75 && pythonSteps < 10) { // python3-dbf
            ++pythonSteps;
            const quint32 op = g.bounded(3u);
            const char* ops[] = {"update", "delete", "append"};
            pythonWrite(path, ops[op], op == 2 ? 700000 + step : anyRecord(), anyMonth());
            did = QStringLiteral("python3-dbf ") + QLatin1String(ops[op]);
        } else if (what < 88) { // pack: nobody else may have the table open
            mine.reset();
            DbfTable::packFile(path);
            mine = connect();
            did = QStringLiteral("pack");
        } else { // restore: the older table put in place, by a rename or over its bytes
            mine.reset();
            if (g.bounded(2u)) {
                const QString part = path + QStringLiteral(".part");
                QFile::remove(part);
                QVERIFY(QFile::copy(snapshot, part));
                QVERIFY(::rename(part.toLocal8Bit().constData(), path.toLocal8Bit().constData()) == 0);
                did = QStringLiteral("restore by rename");
            } else {
                QFile from(snapshot), to(path);
                QVERIFY(from.open(QIODevice::ReadOnly) &&
                        to.open(QIODevice::ReadWrite | QIODevice::Truncate));
                to.write(from.readAll());
                did = QStringLiteral("restore over the bytes");
            }
            mine = connect();
        }
        settle(path, step);
        if (g.bounded(5u) == 0) { // a snapshot for a later restore
            QFile::remove(snapshot);
            QVERIFY(QFile::copy(path, snapshot));
        }

        // a fresh connection starts from what was kept by the one before it
        const bool kept = QFile::exists(keptFileOf(path));
        keptUsed += kept ? 1 : 0;
        auto fresh = connect();
        for (int month : {anyMonth(), anyMonth(), kFirstMonth + kMonths + 3}) {
            const QList<qint64> expected = scanned(path, month);
            const QString where = QStringLiteral("step %1 (%2), month %3").arg(step).arg(did).arg(month);
            QVERIFY2(queried(*mine, month) == expected,
                     qPrintable(where + QStringLiteral(": this connection")));
            QVERIFY2(sortedQuery(*mine, month) == expected, qPrintable(where + QStringLiteral(": sorted")));
            QVERIFY2(queried(*fresh, month) == expected,
                     qPrintable(where + QStringLiteral(": fresh connection")));
            if (step % 10 == 0)
                QVERIFY2(cliQuery(folder, month) == expected,
                         qPrintable(where + QStringLiteral(": fornixa-cli")));
        }
        QList<qint64> numbers;
        for (int k = 0; k < 40; ++k)
            numbers << 1 + g.bounded(3000u);
        numbers << 900000 + step - 1 << 800000 + step - 1;
        const QList<qint64> expected = scannedNumbers(path, numbers);
        QVERIFY2(queriedNumbers(*fresh, numbers) == expected,
                 qPrintable(QStringLiteral("step %1 (%2): numbers looked up together").arg(step).arg(did)));
        // and by the next connection, from the kept index of the numbers
        fresh.reset();
        QVERIFY2(
            queriedNumbers(*connect(), numbers) == expected,
            qPrintable(QStringLiteral("step %1 (%2): numbers looked up together, kept").arg(step).arg(did)));
    }
    QVERIFY2(keptUsed > 30,
             qPrintable(QStringLiteral("a kept file was there at %1 steps of 60").arg(keptUsed)));
}

// The kept index of a settled table, then a change the file shows only in the way given; the
// next connection must see the change.
void KeptIndexTest::aKeptIndexTheFileDoesNotProveIsNotUsed_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("in place, only the time changed") << QStringLiteral("time");
    QTest::newRow("in place within the time's resolution") << QStringLiteral("coarse");
    QTest::newRow("replaced by a file of the same size") << QStringLiteral("replaced");
}

void KeptIndexTest::aKeptIndexTheFileDoesNotProveIsNotUsed() {
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString path = makeTable(dir.path(), 500);
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-600);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // on a share that keeps times to 2 s the time a process finds can lie just before it read
    QVERIFY(f.setFileTime(change == QLatin1String("coarse") ? QDateTime::currentDateTimeUtc() : old,
                          QFileDevice::FileModificationTime));
    const QDateTime was = f.fileTime(QFileDevice::FileModificationTime);
    {
        sql::Database db;
        db.attach(QStringLiteral("Cereri"), path);
        QCOMPARE(queried(db, kFirstMonth).size(), 84);
    }
    QVERIFY(QFile::exists(keptFileOf(path)));

    // record 1 moves to another month; size, count and change counter stay as they were
    if (change == QLatin1String("replaced")) {
        const QString other = dir.filePath(QStringLiteral("other.dbf"));
        QVERIFY(QFile::copy(path, other));
        {
            QFile o(other);
            QVERIFY(o.open(QIODevice::ReadWrite));
            DbfTable t = DbfTable::open(other);
            QVERIFY(o.seek(t.headerLength() + 1 + 12));
            o.write("  9999");
            o.close();
            QVERIFY(o.open(QIODevice::ReadWrite));
            QVERIFY(o.setFileTime(was, QFileDevice::FileModificationTime));
        }
        QVERIFY(::rename(other.toLocal8Bit().constData(), path.toLocal8Bit().constData()) == 0);
    } else {
        pythonWrite(path, "update", 1, 9999);
        QVERIFY(f.setFileTime(change == QLatin1String("time") ? old.addSecs(5) : was,
                              QFileDevice::FileModificationTime));
    }
    f.close();

    sql::Database db;
    db.attach(QStringLiteral("Cereri"), path);
    QCOMPARE(queried(db, kFirstMonth), scanned(path, kFirstMonth));
    QCOMPARE(queried(db, 9999), QList<qint64>{1});
}

void KeptIndexTest::aDamagedKeptFileIsNotUsed_data() {
    QTest::addColumn<int>("at"); // where the damage starts: from the end when negative
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("cut"); // the file cut there instead
    QTest::newRow("cut inside the records") << -100 << QByteArray() << true;
    QTest::newRow("cut inside the header") << 40 << QByteArray() << true;
    QTest::newRow("a record's number changed") << -8 << QByteArray("\x01\x00\x00\x00", 4) << false;
    QTest::newRow("the count of keys made huge") << 0 << QByteArray() << false; // set below
    QTest::newRow("empty") << 0 << QByteArray() << true;
}

void KeptIndexTest::aDamagedKeptFileIsNotUsed() {
    QFETCH(int, at);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, cut);
    QTemporaryDir dir;
    const QString path = makeTable(dir.path(), 500);
    QFile t(path);
    QVERIFY(t.open(QIODevice::ReadWrite));
    QVERIFY(t.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-600), QFileDevice::FileModificationTime));
    t.close();
    {
        sql::Database db;
        db.attach(QStringLiteral("Cereri"), path);
        queried(db, kFirstMonth);
    }
    const QString kept = keptFileOf(path);
    QFile k(kept);
    QVERIFY(k.open(QIODevice::ReadWrite));
    QByteArray all = k.readAll();
    QVERIFY(all.size() > 200);
    if (QByteArray(QTest::currentDataTag()) == "the count of keys made huge") {
        // the first column's count of keys, after the fixed part, the state and the last record
        DbfTable table = DbfTable::open(path);
        const int directory = 24 + 52 + table.recordLength();
        all.replace(directory + 28, 8, QByteArray("\xff\xff\xff\xff\xff\xff\x00\x00", 8));
    } else if (cut) {
        all.truncate(at < 0 ? all.size() + at : at);
    } else {
        all.replace(at < 0 ? all.size() + at : at, bytes.size(), bytes);
    }
    QVERIFY(k.resize(0) && k.seek(0));
    k.write(all);
    k.close();

    // the same answers as a plain scan; the kept file made whole again by the rebuild
    sql::Database db;
    db.attach(QStringLiteral("Cereri"), path);
    for (int month = kFirstMonth; month < kFirstMonth + kMonths; ++month)
        QCOMPARE(queried(db, month), scanned(path, month));
}

// The list's screens read records by number, kept between statements while the file is as it was:
// a record changed in place by anyone is read as it is now.
void KeptIndexTest::recordsReadByNumberFollowEveryWriter_data() {
    QTest::addColumn<QString>("writer");
    QTest::newRow("this connection") << QStringLiteral("own");
    QTest::newRow("another process of the program") << QStringLiteral("program");
    QTest::newRow("python3-dbf") << QStringLiteral("python");
    QTest::newRow("python3-dbf within the time's resolution") << QStringLiteral("coarse");
}

void KeptIndexTest::recordsReadByNumberFollowEveryWriter() {
    QFETCH(QString, writer);
    QTemporaryDir dir;
    const QString path = makeTable(dir.path(), 500);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(writer == QLatin1String("coarse") ? QDateTime::currentDateTimeUtc()
                                                            : QDateTime::currentDateTimeUtc().addSecs(-600),
                          QFileDevice::FileModificationTime));
    const QDateTime was = f.fileTime(QFileDevice::FileModificationTime);
    sql::Database db;
    db.attach(QStringLiteral("Cereri"), path);
    auto months = [&] {
        QList<qint64> out;
        db.forEach(QStringLiteral("SELECT LUNACRT FROM Cereri WHERE rowid IN (3, 200, 400)"), {},
                   [&](const sql::Row& r) {
                       out << r.value(0).toLongLong();
                       return true;
                   });
        return out;
    };
    const QList<qint64> before = months();
    QCOMPARE(months(), before); // the second time from the records kept
    QCOMPARE(before[1], qint64(kFirstMonth + 2));

    if (writer == QLatin1String("own")) {
        db.exec(QStringLiteral("UPDATE Cereri SET LUNACRT = 9999 WHERE rowid = 200"));
    } else if (writer == QLatin1String("program")) {
        const pid_t child = test::spawn([&] {
            DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
            t.update(200, {{QStringLiteral("LUNACRT"), 9999}});
            return 0;
        });
        QCOMPARE(test::waitFor(child), 0);
        QVERIFY(f.setFileTime(was, QFileDevice::FileModificationTime)); // only the change counter shows it
    } else {
        pythonWrite(path, "update", 200, 9999);
        if (writer == QLatin1String("coarse")) QVERIFY(f.setFileTime(was, QFileDevice::FileModificationTime));
    }
    QCOMPARE(months(), (QList<qint64>{before[0], 9999, before[2]}));
}

QTEST_GUILESS_MAIN(KeptIndexTest)
#include "KeptIndexTest.moc"
