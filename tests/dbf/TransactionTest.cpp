// Changes of several writes, all or nothing: undone by an error, by the next open after a kill, and
// by another program's write before it lands behind the torn rows. Forked processes stand for the
// other programs.

#include "DbfTestUtil.h"
#include "JournalBlocks.h"
#include "support/ChildProcess.h"

#include "store/dbf/DbfTable.h"
#include "store/dbf/Transaction.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace fx;
using namespace fx::dbf;
using fx::test::fileBytes;
using fx::test::spawn;
using fx::test::waitFor;

namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { (void)!::pipe(fd); }
    ~Pipe() {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    void signal() { (void)!::write(fd[1], "x", 1); }
    bool wait() {
        char c;
        return ::read(fd[0], &c, 1) == 1;
    }
};

FieldList fields() {
    return {FieldDef::numeric(QStringLiteral("NR"), 6), FieldDef::text(QStringLiteral("NUME"), 20)};
}

// Two tables of 5 rows each; a stray half record after the last row of B, as a torn append leaves.
struct Folder {
    QTemporaryDir dir;
    QString a, b;
    Folder() {
        a = dir.filePath(QStringLiteral("A.dbf"));
        b = dir.filePath(QStringLiteral("B.dbf"));
        for (const QString& p : {a, b}) {
            DbfTable t = DbfTable::create(p, fields());
            QList<QVariantList> rows;
            for (int i = 1; i <= 5; ++i)
                rows.append({i, QStringLiteral("rând %1").arg(i)});
            t.appendRows(rows);
        }
        QFile f(b);
        f.open(QIODevice::ReadWrite);
        f.seek(f.size() - 1);
        f.write("  77 torn");
    }
    QByteArray bytes() const { return fileBytes(a) + '#' + fileBytes(b); }
    QString journal() const { return Transaction::journalPath(dir.path()); }
};

// The writes of the change under test: appends, updates and deletions through the transaction's
// tables and through another open of the same table (as the SQL module has). stopAfter: how many
// of the steps are made (-1: all).
void change(Transaction& tx, const Folder& f, int stopAfter = -1) {
    DbfTable& a = tx.table(f.a);
    DbfTable& b = tx.table(f.b);
    DbfTable other = DbfTable::open(f.a, DbfTable::Mode::ReadWrite);
    const std::function<void()> steps[] = {
        [&] {
            a.appendRows({{6, QStringLiteral("nou 6")}, {7, QStringLiteral("nou 7")}});
        },
        [&] {
            a.update(2, {{QStringLiteral("NUME"), QStringLiteral("schimbat")}});
        },
        [&] { other.markDeleted(3); },
        [&] {
            other.update(3, {{QStringLiteral("NR"), 33}});
        },
        [&] {
            b.appendRows({{8, QStringLiteral("nou 8")}});
        },
        [&] { b.markDeleted(1); },
        [&] {
            other.update(6, {{QStringLiteral("NUME"), QStringLiteral("nou 6 bis")}});
        },
        [&] {
            // records rewritten together: two runs of neighbours, one of them changed before, one
            // appended by the change
            const int nr = other.requireField(u"NR");
            other.updateRecords({1, 2, 4, 5, 6},
                                [&](qint64 recNo, char* rec) { other.encode(rec, nr, 100 + recNo); });
        },
    };
    int n = 0;
    for (const auto& step : steps) {
        if (stopAfter >= 0 && n++ >= stopAfter) return;
        step();
    }
}

} // namespace

class TransactionTest : public QObject {
    Q_OBJECT

private slots:
    void commitKeepsEveryWrite() {
        Folder f;
        {
            Transaction tx(f.dir.path(), QStringLiteral("test"));
            change(tx, f);
            tx.commit();
        }
        DbfTable a = DbfTable::open(f.a);
        QCOMPARE(a.recordCount(), 7);
        QCOMPARE(a.value(2, u"NUME").toString(), QStringLiteral("schimbat"));
        QVERIFY(a.isDeleted(3));
        QCOMPARE(a.value(3, u"NR").toInt(), 33);
        QCOMPARE(a.value(6, u"NUME").toString(), QStringLiteral("nou 6 bis"));
        for (qint64 r : {1, 2, 4, 5, 6})
            QCOMPARE(a.value(r, u"NR").toLongLong(), 100 + r);
        QCOMPARE(a.value(7, u"NR").toInt(), 7);
        QCOMPARE(a.headerRecordCount(), 7);
        DbfTable b = DbfTable::open(f.b);
        QCOMPARE(b.recordCount(), 6);
        QVERIFY(b.isDeleted(1));
        QCOMPARE(QFileInfo(f.journal()).size(), 0);
    }

    // an error part-way: the destructor puts both tables back byte for byte
    void errorUndoesEverything_data() {
        QTest::addColumn<int>("steps");
        for (int n : {0, 1, 3, 5, 7, 8})
            QTest::addRow("after %d steps", n) << n;
    }
    void errorUndoesEverything() {
        QFETCH(int, steps);
        Folder f;
        const QByteArray before = f.bytes();
        try {
            Transaction tx(f.dir.path());
            change(tx, f, steps);
            throw std::runtime_error("stop");
        } catch (const std::runtime_error&) {
        }
        QCOMPARE(f.bytes(), before);
        QCOMPARE(QFileInfo(f.journal()).size(), 0);
    }

    // a program killed part-way: the next open undoes what it did
    void killUndoneAtNextOpen_data() {
        QTest::addColumn<int>("steps");
        for (int n : {0, 2, 4, 7, 8})
            QTest::addRow("killed after %d steps", n) << n;
    }
    void killUndoneAtNextOpen() {
        QFETCH(int, steps);
        Folder f;
        const QByteArray before = f.bytes();
        const pid_t child = spawn([&] {
            Transaction tx(f.dir.path(), QStringLiteral("copy of a month"));
            change(tx, f, steps);
            ::raise(SIGKILL);
            return 0;
        });
        QCOMPARE(waitFor(child), 1000 + SIGKILL);
        QVERIFY(QFileInfo(f.journal()).size() > 0);
        const Transaction::Recovery r = Transaction::recover(f.dir.path());
        QVERIFY(r.undone);
        QCOMPARE(r.what, QStringLiteral("copy of a month"));
        QVERIFY(r.problems.isEmpty());
        QCOMPARE(f.bytes(), before);
        QCOMPARE(QFileInfo(f.journal()).size(), 0);
        QVERIFY(!Transaction::recover(f.dir.path()).undone);
    }

    // another program that had the table open before the kill writes to it: the interrupted change
    // is undone first, so its row follows the old rows and no row of the dead program stays
    void writerAfterKillUndoesFirst() {
        Folder f;
        DbfTable peer = DbfTable::open(f.a, DbfTable::Mode::ReadWrite);
        const QByteArray beforeB = fileBytes(f.b);
        const pid_t child = spawn([&] {
            Transaction tx(f.dir.path());
            change(tx, f);
            ::raise(SIGKILL);
            return 0;
        });
        QCOMPARE(waitFor(child), 1000 + SIGKILL);
        QCOMPARE(peer.recordCount(), 7); // the torn state, until a write or an open settles it
        QCOMPARE(peer.append({9, QStringLiteral("de la alt calculator")}), 6);
        QCOMPARE(peer.recordCount(), 6);
        QCOMPARE(peer.value(2, u"NUME").toString(), QStringLiteral("rând 2"));
        QVERIFY(!peer.isDeleted(3));
        QCOMPARE(peer.value(6, u"NR").toInt(), 9);
        QCOMPARE(fileBytes(f.b), beforeB); // the other table of the change too
        QCOMPARE(QFileInfo(f.journal()).size(), 0);
    }

    // while a change is under way another program's write waits for it and lands after it
    void writerWaitsForLiveChange() {
        Folder f;
        Pipe started;
        const pid_t child = spawn([&] {
            Transaction tx(f.dir.path());
            change(tx, f);
            started.signal();
            ::usleep(300 * 1000);
            tx.commit();
            return 0;
        });
        QVERIFY(started.wait());
        DbfTable peer = DbfTable::open(f.a, DbfTable::Mode::ReadWrite);
        QCOMPARE(peer.append({9, QStringLiteral("după")}), 8);
        QVERIFY(!Transaction::recover(f.dir.path()).undone);
        QCOMPARE(waitFor(child), 0);
        QCOMPARE(peer.value(7, u"NR").toInt(), 7);
        QCOMPARE(peer.value(8, u"NR").toInt(), 9);
    }

    void replacedFiles_data() {
        QTest::addColumn<bool>("existed");
        QTest::addColumn<QString>("end"); // commit, error, kill
        for (bool existed : {true, false})
            for (const char* end : {"commit", "error", "kill"})
                QTest::addRow("%s, %s", existed ? "replacing" : "new file", end)
                    << existed << QString::fromLatin1(end);
    }
    void replacedFiles() {
        QFETCH(bool, existed);
        QFETCH(QString, end);
        Folder f;
        const QString target = f.dir.filePath(QStringLiteral("Fornixa.set"));
        if (existed) test::writeBytes(target, "old");
        const QByteArray before = f.bytes();
        auto run = [&](const QString& end) {
            Transaction tx(f.dir.path());
            tx.table(f.a).appendRows({{6, QStringLiteral("x")}});
            const QString fresh = f.dir.filePath(QStringLiteral("new.tmp"));
            test::writeBytes(fresh, "new");
            tx.replaceFile(target, fresh);
            if (end == QLatin1String("commit")) tx.commit();
            if (end == QLatin1String("kill")) ::raise(SIGKILL);
        };
        if (end == QLatin1String("kill")) {
            const pid_t child = spawn([&] {
                run(end);
                return 0;
            });
            QCOMPARE(waitFor(child), 1000 + SIGKILL);
            QVERIFY(Transaction::recover(f.dir.path()).undone);
        } else {
            run(end);
        }
        if (end == QLatin1String("commit")) {
            QCOMPARE(fileBytes(target), QByteArray("new"));
            QCOMPARE(DbfTable::open(f.a).recordCount(), 6);
        } else {
            QCOMPARE(QFileInfo::exists(target), existed);
            if (existed) QCOMPARE(fileBytes(target), QByteArray("old"));
            QCOMPARE(f.bytes(), before);
        }
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".jnl-old")));
    }

    // a journal cut in the middle of its last block: the change that block announced never began,
    // and the blocks before it are undone as usual
    void tornJournalEndIgnored() {
        Folder f;
        const QByteArray before = f.bytes();
        const pid_t child = spawn([&] {
            Transaction tx(f.dir.path());
            tx.table(f.a).appendRows({{6, QStringLiteral("x")}});
            ::raise(SIGKILL);
            return 0;
        });
        QCOMPARE(waitFor(child), 1000 + SIGKILL);
        QFile j(f.journal());
        QVERIFY(j.open(QIODevice::Append));
        j.write(QByteArray("\x00\x10\x00\x00\x12\x34\x56\x78T half a block", 22));
        j.close();
        QVERIFY(Transaction::recover(f.dir.path()).undone);
        QCOMPARE(f.bytes(), before);
    }

    // Tables hold personal codes: the files the engine makes (a new table, a packed one, the
    // journal) are the owner's and the group's, never everybody's, whatever the umask lets through.
    void filesAreNotForEveryone() {
        const mode_t before = ::umask(0);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("T.dbf"));
        QStringList made;
        {
            DbfTable t = DbfTable::create(path, fields());
            t.append({1, QStringLiteral("x")});
            t.markDeleted(1);
        }
        made << path;
        DbfTable::packFile(path);
        made << path;
        Transaction tx(dir.path());
        tx.table(path).appendRows({{2, QStringLiteral("y")}});
        made << Transaction::journalPath(dir.path());
        ::umask(before);
        for (const QString& f : made) {
            const QFile::Permissions p = QFileInfo(f).permissions();
            QVERIFY2((p & QFile::ReadGroup) &&
                         !(p & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther)),
                     qPrintable(f));
        }
        tx.commit();
    }

    // A journal planted in the shared folder that names a file outside it: nothing outside the
    // folder is touched, and the journal is set aside with a problem said.
    void plantedJournalLeavesOtherFilesAlone_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << QStringLiteral("../outside.dbf");
        QTest::newRow("absolute path") << QStringLiteral("OUTSIDE"); // replaced by the real path below
        QTest::newRow("sub-folder") << QStringLiteral("sub/T.dbf");
    }
    void plantedJournalLeavesOtherFilesAlone() {
        QFETCH(QString, name);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("data"));
        const QString outside = root.filePath(QStringLiteral("outside.dbf"));
        QDir().mkpath(folder + QStringLiteral("/sub"));
        for (const QString& p : {outside, folder + QStringLiteral("/sub/T.dbf")}) {
            DbfTable t = DbfTable::create(p, fields());
            t.appendRows({{1, QStringLiteral("a")}, {2, QStringLiteral("b")}});
        }
        if (name == QLatin1String("OUTSIDE")) name = outside;
        const QByteArray before = fileBytes(outside);
        // the journal as another program could leave it: a header block and a table block that
        // says the table had no record
        const QByteArray journal =
            test::journal::header(QStringLiteral("planted")) + test::journal::table(0, name, before, 0);
        test::writeBytes(Transaction::journalPath(folder), journal);
        const Transaction::Recovery r = Transaction::recover(folder);
        QVERIFY(!r.problems.isEmpty());
        QVERIFY(r.files.isEmpty());
        QCOMPARE(fileBytes(outside), before);
        QCOMPARE(DbfTable::open(folder + QStringLiteral("/sub/T.dbf")).recordCount(), 2);
        QCOMPARE(QFileInfo(Transaction::journalPath(folder)).size(), 0);
    }

    // A journal planted while the program works (a link to a file elsewhere, a damaged one): the
    // first write or change that meets it sets it aside and is refused with the clerk's account
    // of it; the next one writes. The file the link led to is not touched.
    void aWriteMeetingAnUnusableJournalTellsAndTheNextWrites_data() {
        QTest::addColumn<bool>("change"); // a change of several writes, else one append
        QTest::addColumn<QString>("journal");
        QTest::newRow("an append, a link") << false << "link";
        QTest::newRow("a change, a link") << true << "link";
        QTest::newRow("an append, a table named twice") << false << "twice";
        QTest::newRow("a change, a table named twice") << true << "twice";
    }
    void aWriteMeetingAnUnusableJournalTellsAndTheNextWrites() {
        QFETCH(bool, change);
        QFETCH(QString, journal);
        Folder f;
        const QString outside = f.dir.filePath(QStringLiteral("../") + QFileInfo(f.dir.path()).fileName() +
                                               QStringLiteral("-outside.txt"));
        test::writeBytes(outside, "elsewhere");
        const auto removeOutside = qScopeGuard([&] { QFile::remove(outside); });
        if (journal == u"link")
            QVERIFY(QFile::link(outside, f.journal()));
        else
            test::writeBytes(f.journal(),
                             test::journal::header(QStringLiteral("x")) +
                                 test::journal::table(0, QStringLiteral("A.dbf"), fileBytes(f.a), 5) +
                                 test::journal::table(1, QStringLiteral("A.dbf"), fileBytes(f.a), 4));
        const QByteArray before = f.bytes();
        auto write = [&] {
            if (!change) {
                DbfTable::open(f.a, DbfTable::Mode::ReadWrite).append({9, QStringLiteral("x")});
                return;
            }
            Transaction tx(f.dir.path());
            tx.table(f.a).append({9, QStringLiteral("x")});
            tx.commit();
        };
        try {
            write();
            QFAIL("written past an unusable journal");
        } catch (const JournalNotFollowed& e) {
            QVERIFY2(e.clerkText().contains(journal == u"link" ? QStringLiteral("legatura")
                                                               : QStringLiteral("de doua ori")),
                     qPrintable(e.clerkText()));
        }
        QCOMPARE(f.bytes(), before);
        QCOMPARE(fileBytes(outside), QByteArray("elsewhere"));
        write();
        QCOMPARE(DbfTable::open(f.a).recordCount(), 6);
    }

    // records rewritten together are all-or-nothing only with the journal: refused outside a
    // change; inside one, a value that does not fit leaves every record as it was
    void recordsTogetherRefused() {
        Folder f;
        const QByteArray before = f.bytes();
        {
            DbfTable a = DbfTable::open(f.a, DbfTable::Mode::ReadWrite);
            const int nr = a.requireField(u"NR");
            QVERIFY_THROWS_EXCEPTION(
                dbf::Error, a.updateRecords({1, 2}, [&](qint64, char* rec) { a.encode(rec, nr, 9); }));
            Transaction tx(f.dir.path());
            DbfTable& t = tx.table(f.a);
            QVERIFY_THROWS_EXCEPTION(dbf::Error, t.updateRecords({2, 1}, [](qint64, char*) {}));
            QVERIFY_THROWS_EXCEPTION(dbf::Error, t.updateRecords({5, 6}, [](qint64, char*) {}));
            try {
                t.updateRecords(
                    {1, 2, 3}, [&](qint64 recNo, char* rec) { t.encode(rec, nr, recNo == 3 ? 1234567 : 9); });
                QFAIL("a number wider than its column was written");
            } catch (const dbf::Error& e) {
                QCOMPARE(e.reason(), dbf::Error::Reason::BadValue);
            }
            tx.commit();
        }
        QCOMPARE(f.bytes(), before);
    }

    void misuseRefused() {
        Folder f;
        Transaction tx(f.dir.path());
        DbfTable& a = tx.table(f.a);
        QCOMPARE(&tx.table(f.a), &a);
        QVERIFY_THROWS_EXCEPTION(dbf::Error, Transaction(f.dir.path())); // one change of a folder at a time
        QTemporaryDir elsewhere;
        DbfTable::create(elsewhere.filePath(QStringLiteral("C.dbf")), fields());
        QVERIFY_THROWS_EXCEPTION(dbf::Error, tx.table(elsewhere.filePath(QStringLiteral("C.dbf"))));
        tx.commit();
        QVERIFY(!tx.isActive());
        QVERIFY_THROWS_EXCEPTION(dbf::Error, tx.table(f.a));
        // packing a table of a change under way would renumber the records the journal keeps
        Transaction tx2(f.dir.path());
        tx2.table(f.b);
        try {
            DbfTable::packFile(f.b);
            QFAIL("pack inside a change");
        } catch (const dbf::Error& e) {
            QVERIFY(e.reason() == dbf::Error::Reason::BadCall || e.reason() == dbf::Error::Reason::InUse);
        }
    }
};

QTEST_GUILESS_MAIN(TransactionTest)
#include "TransactionTest.moc"
