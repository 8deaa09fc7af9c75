// Several programs on one table: forked processes stand for the other computers of the network.

#include "DbfTestUtil.h"
#include "support/ChildProcess.h"

#include "platform/Platform.h"
#include "platform/SharedFile.h"
#include "store/dbf/DbfLocks.h"
#include "store/dbf/DbfTable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace fx;
using fx::test::Pipe;
using fx::test::spawn;
using fx::test::waitFor;
using namespace fx::dbf;

namespace {

// The tests address these columns by position: 0 is WHO, 1 is SEQ, 2 is TEXT. The width 24 of TEXT
// is also the starting width that the widening tests count from.
FieldList logFields() {
    return {FieldDef::numeric(QStringLiteral("WHO"), 2), FieldDef::numeric(QStringLiteral("SEQ"), 6),
            FieldDef::text(QStringLiteral("TEXT"), 24)};
}

// Built without arg(): arg() reads the locale, whose lock a forked writer may find taken by another
// thread of the test at the fork, and then waits on it for ever.
QString rowText(int who, int seq) {
    // The letters outside ASCII make each comparison of a read row check the text encoding of the
    // table as well. The longest text used here, for row 20000, has 16 characters and fits the 24
    // of TEXT.
    return QStringLiteral("Ştefan ţ-") + QString::number(who) + QLatin1Char('-') + QString::number(seq);
}

// Row i gets WHO 0 and SEQ i, and record numbers start at 1, so record 50 must read back as
// rowText(0, 50). The table object ends with the function, so callers start with a table that
// nobody has open.
QString makeTable(const QTemporaryDir& dir, int rows) {
    const QString path = dir.filePath(QStringLiteral("Log.dbf"));
    DbfTable t = DbfTable::create(path, logFields());
    QList<QVariantList> batch;
    for (int i = 1; i <= rows; ++i)
        batch.append({0, i, rowText(0, i)});
    if (rows) t.appendRows(batch);
    return path;
}

} // namespace

// Each test builds a small table in its own temporary folder, forks children that open, lock or
// rewrite it, and then checks the result from the parent. Pipes fix the order of steps between the
// processes where it matters. A child reports failure through its exit code, which the parent
// compares after waitFor, since a failed check inside the child would not reach the test.
class DbfSharingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void concurrentAppendersKeepEveryRow() {
        QTemporaryDir dir;
        const QString path = makeTable(dir, 0);
        constexpr int kPerWriter = 1000;
        // Both writers open the table first and then block here, so that their appends overlap
        // instead of running one after the other.
        Pipe start;
        QList<pid_t> writers;
        for (int who = 1; who <= 2; ++who) {
            writers << spawn([&, who] {
                DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
                if (!start.wait()) return 4;
                for (int seq = 1; seq <= kPerWriter; ++seq)
                    t.append({who, seq, rowText(who, seq)});
                return 0;
            });
        }
        // One signal for each of the two waiting writers.
        start.signal();
        start.signal();
        for (pid_t pid : writers)
            QCOMPARE(waitFor(pid), 0);

        DbfTable t = DbfTable::open(path);
        QCOMPARE(t.recordCount(), qint64(2 * kPerWriter));
        QCOMPARE(t.headerRecordCount(), qint64(2 * kPerWriter));
        // The size proves that no append left a gap or a partial record: header, 2000 records of
        // equal length and the single end-of-file byte.
        QCOMPARE(QFileInfo(path).size(), qint64(t.headerLength() + 2 * kPerWriter * t.recordLength() + 1));
        QSet<QString> seen;
        // Indexed by writer number, so slot 0 stays unused. The range check on who in the loop
        // must come before the array is read.
        int lastSeq[3] = {0, 0, 0};
        RecordScanner s(t);
        while (s.nextLive()) {
            const int who = s.value(0).toInt();
            const int seq = s.value(1).toInt();
            QVERIFY(who == 1 || who == 2);
            QCOMPARE(s.value(2).toString(), rowText(who, seq));
            QCOMPARE(seq, lastSeq[who] + 1); // each writer's rows in its own order
            lastSeq[who] = seq;
            seen.insert(rowText(who, seq));
        }
        QCOMPARE(seen.size(), 2 * kPerWriter);
    }

    void writesWaitForAnotherProgramsWriteLock() {
        QTemporaryDir dir;
        const QString path = makeTable(dir, 3);
        Pipe locked;
        const pid_t pid = spawn([&] {
            // another program in the middle of its append
            platform::SharedFile f;
            if (!f.open(path, platform::SharedFile::Access::ReadWrite) || !DbfLocks::lockWrite(f, 0))
                return 4;
            locked.signal();
            QThread::msleep(300);
            // This happens while f still holds the write lock. If the open waited for that lock,
            // the child would block itself and never reach the unlock.
            DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite); // a second open of its own
            t.close();
            DbfLocks::unlockWrite(f);
            return 0;
        });
        QVERIFY(locked.wait());
        // The clock starts only once the child has reported its lock, so a little of the 300 ms
        // may already be gone; hence the limit of 250.
        QElapsedTimer waited;
        waited.start();
        DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
        QCOMPARE(t.append({1, 4, rowText(1, 4)}), qint64(4));
        QVERIFY2(waited.elapsed() >= 250, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(waitFor(pid), 0);
        QCOMPARE(t.recordCount(), qint64(4));
    }

    void appendByAnotherProgramIsSeenAfterRefresh() {
        QTemporaryDir dir;
        const QString path = makeTable(dir, 3);
        DbfTable reader = DbfTable::open(path);
        QCOMPARE(reader.recordCount(), qint64(3));
        QCOMPARE(reader.value(3, u"TEXT").toString(), rowText(0, 3));
        const pid_t pid = spawn([&] {
            DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
            t.append({9, 4, rowText(9, 4)});
            return 0;
        });
        QCOMPARE(waitFor(pid), 0);
        // The order matters: knownRecordCount still gives the count from the last look at the
        // file, while recordCount on the next line notices the fourth row.
        QCOMPARE(reader.knownRecordCount(), qint64(3));
        QCOMPARE(reader.recordCount(), qint64(4));
        QCOMPARE(reader.value(4, u"TEXT").toString(), rowText(9, 4));
    }

    void exclusiveUseIsRefusedWhileAnotherProgramHasTheTableOpen() {
        QTemporaryDir dir;
        const QString path = makeTable(dir, 5);
        // The temporary table closes at the end of this statement, which the check for a file not
        // in use relies on. The deleted row gives the final pack something to remove.
        DbfTable(DbfTable::open(path, DbfTable::Mode::ReadWrite)).markDeleted(2);
        const QByteArray before = test::fileBytes(path);
        QVERIFY(!platform::isFileInUse(path));
        Pipe opened, done;
        const pid_t pid = spawn([&] {
            DbfTable t = DbfTable::open(path);
            opened.signal();
            done.wait();
            return 0;
        });
        QVERIFY(opened.wait());
        QVERIFY(platform::isFileInUse(path));
        // True only for a dbf::Error with reason InUse whose message begins with the table path. A
        // call that succeeds, or fails for another reason, gives false.
        auto refusedInUse = [&](auto f) {
            try {
                f();
            } catch (const dbf::Error& e) {
                return e.reason() == dbf::Error::Reason::InUse && e.message().startsWith(path);
            }
            return false;
        };
        QVERIFY(refusedInUse([&] { DbfTable::packFile(path); }));
        QVERIFY(refusedInUse([&] { DbfTable::widenColumn(path, QStringLiteral("TEXT"), 40); }));
        QVERIFY(refusedInUse(
            [&] { DbfTable::alterColumns(path, {FieldDef::text(QStringLiteral("X"), 2)}, {}); }));
        QCOMPARE(test::fileBytes(path), before);
        // sharing is still allowed
        DbfTable alongside = DbfTable::open(path, DbfTable::Mode::ReadWrite);
        QCOMPARE(alongside.recordCount(), qint64(5));
        // Closed before the child is released, so that afterwards neither process has the table
        // open and the pack can get exclusive use.
        alongside.close();
        done.signal();
        QCOMPARE(waitFor(pid), 0);
        QVERIFY(!platform::isFileInUse(path));
        // The result is the number of rows removed: one of five was marked deleted.
        QCOMPARE(DbfTable::packFile(path), qint64(1));
    }

    void rewriteKilledBeforeTheRenameLeavesTheTable_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("pack") << "pack";
        QTest::newRow("widen") << "widen";
        QTest::newRow("add and drop") << "alter";
    }
    void rewriteKilledBeforeTheRenameLeavesTheTable() {
        QFETCH(QString, operation);
        QTemporaryDir dir;
        const QString path = makeTable(dir, 50);
        DbfTable(DbfTable::open(path, DbfTable::Mode::ReadWrite)).markDeleted(7);
        const QByteArray before = test::fileBytes(path);
        const pid_t pid = spawn([&] {
            // Set in the child only, so the parent's later widenColumn runs without it. SIGKILL
            // cannot be caught, so no destructor or cleanup runs, as in a real crash.
            DbfTable::setBeforeReplaceHook([](const QString& newFile) {
                if (QFileInfo(newFile).size() > 0) ::raise(SIGKILL); // the new file is complete and flushed
            });
            if (operation == QLatin1String("pack")) DbfTable::packFile(path);
            if (operation == QLatin1String("widen")) DbfTable::widenColumn(path, QStringLiteral("TEXT"), 60);
            if (operation == QLatin1String("alter"))
                DbfTable::alterColumns(path, {FieldDef::date(QStringLiteral("DATAL"))},
                                       {QStringLiteral("WHO")});
            return 0;
        });
        // waitFor reports death by a signal as 1000 plus its number, here 1009. A 0 would mean
        // that the rewrite finished and the hook never struck.
        QCOMPARE(waitFor(pid), 1000 + SIGKILL);
        QCOMPARE(test::fileBytes(path), before);
        {
            // The inner scope closes this table before the next rewrite, which is refused while
            // the table is open elsewhere.
            DbfTable t = DbfTable::open(path);
            QCOMPARE(t.recordCount(), qint64(50));
            QVERIFY(t.isDeleted(7));
        }
        // the next rewrite is not hindered by what the killed one left behind
        DbfTable::widenColumn(path, QStringLiteral("TEXT"), 60);
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
        DbfTable t = DbfTable::open(path);
        QCOMPARE(t.field(2).width, 60);
        QCOMPARE(t.value(50, 2).toString(), rowText(0, 50));
    }

    void restructureKilledAtAnyMomentLeavesOneWholeTable() {
        QTemporaryDir dir;
        const QString path = makeTable(dir, 20000);
        auto* rng = QRandomGenerator::global();
        int previous = 24;
        for (int round = 0; round < 6; ++round) {
            const int width = 30 + round;
            const pid_t pid = spawn([&] {
                DbfTable::widenColumn(path, QStringLiteral("TEXT"), width);
                return 0;
            });
            // A random delay below 30 ms lets the kill fall before, during or after the rewrite.
            QThread::usleep(rng->bounded(30000));
            ::kill(pid, SIGKILL);
            // The result is not checked, because the child may have finished before the kill. The
            // wait still matters: the table is examined only once the child is gone.
            waitFor(pid);
            DbfTable t = DbfTable::open(path);
            // Each round asks for a new width, 30 to 35, so the width tells which table survived.
            // If round 0 is killed early, 24 stays and round 1 may end with 24 or 31.
            QVERIFY(t.field(2).width == width || t.field(2).width == previous);
            previous = t.field(2).width;
            QCOMPARE(t.recordCount(), qint64(20000));
            QCOMPARE(t.headerRecordCount(), qint64(20000));
            QCOMPARE(t.value(20000, 2).toString(), rowText(0, 20000));
            QCOMPARE(t.value(1, 2).toString(), rowText(0, 1));
        }
    }
};

QTEST_GUILESS_MAIN(DbfSharingTest)
#include "DbfSharingTest.moc"
