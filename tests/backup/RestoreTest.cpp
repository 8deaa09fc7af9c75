// Restoring a save: the data folder becomes exactly the save's files with the replaced ones in
// DataBAK; a damaged, hostile or empty save changes nothing; a restore killed at any moment leaves
// the old data set or the new one once the next start has settled the folder; fornixa-cli restore.

#include "support/ChildProcess.h"

#include "Files.h"

#include "backup/DataSetSave.h"
#include "backup/Restore.h"
#include "base/Progress.h"
#include "context/AppContext.h"
#include "platform/SharedFile.h"
#include "store/DataSetSwap.h"
#include "store/dbf/DbfError.h"
#include "store/dbf/DbfLocks.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace fx;
using fx::test::fileBytes;
using fx::test::int32;
using fx::test::Tree;
using fx::test::tree;
using fx::test::writeFile;

namespace {

void writeTree(const QString& root, const Tree& files) {
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFile(root + QLatin1Char('/') + it.key(), it.value());
}

QByteArray filler(const QByteArray& word, int size) {
    QByteArray b;
    while (b.size() < size)
        b += word + QByteArray::number(b.size() % 977) + ' ';
    b.resize(size);
    return b;
}

// A program folder with its data folder, and a save of another data set.
struct Fixture {
    QTemporaryDir dir;
    Folders folders;
    QString save;
    Tree before; // the data folder
    Tree saved;  // the save's files

    explicit Fixture(int scale = 1) {
        folders.program = dir.filePath(QStringLiteral("prog"));
        folders.data = folders.program + QStringLiteral("/Data");
        folders.localData = folders.data;
        folders.scratchRoot = folders.program + QStringLiteral("/Temp");
        before = {{QStringLiteral("Cereri.dbf"), filler("OLD CERERI", 20000 * scale)},
                  {QStringLiteral("Oameni.dbf"), filler("OLD OAMENI", 9000 * scale)},
                  {QStringLiteral("Extra.txt"), "only in the data set of today"},
                  {QStringLiteral("gol.txt"), {}},
                  {QStringLiteral("sub/Ascuns.dbf"), "a folder is not part of the data set"}};
        writeTree(folders.data, before);
        saved = {{QStringLiteral("Cereri.dbf"), filler("NEW CERERI", 30000 * scale)},
                 {QStringLiteral("Oameni.dbf"), filler("NEW OAMENI", 12000 * scale)},
                 {QStringLiteral("Luni.lst"), "11.2026\n12.2026\n"}};
        const QString source = dir.filePath(QStringLiteral("source"));
        writeTree(source, saved);
        save = dir.filePath(QStringLiteral("s.G21"));
        NullProgress p;
        writeSaveArchive(
            source, {QStringLiteral("Cereri.dbf"), QStringLiteral("Oameni.dbf"), QStringLiteral("Luni.lst")},
            save, TablePreparation::AsTheyAre, p);
        writeFile(dataBakFolder(folders) + QStringLiteral("/stale.dbf"), "from the restore before");
    }
    // The data folder as the save leaves it: its files, and the empty file and the sub-folder
    // that were there.
    Tree after() const {
        Tree t = saved;
        t.insert(QStringLiteral("gol.txt"), {});
        t.insert(QStringLiteral("sub/Ascuns.dbf"), before[QStringLiteral("sub/Ascuns.dbf")]);
        return t;
    }
    Tree replaced() const {
        Tree t = before;
        t.remove(QStringLiteral("gol.txt"));
        t.remove(QStringLiteral("sub/Ascuns.dbf"));
        return t;
    }
};

} // namespace

class RestoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void replacesTheDataSet();
    void namesLikeTheRestoresOwnFiles();
    void failedRestoreChangesNothing_data();
    void failedRestoreChangesNothing();
    void tableOpenElsewhereRefusesTheRestore();
    void killedRestoreLeavesOldOrNew();
    void commandLine();
};

void RestoreTest::replacesTheDataSet() {
    Fixture f;
    NullProgress progress;
    const RestoreResult r = restoreSave(f.save, f.folders, progress);
    QCOMPARE(r.outcome, RestoreResult::Outcome::Restored);
    QCOMPARE(tree(f.folders.data), f.after());
    QCOMPARE(tree(dataBakFolder(f.folders)), f.replaced()); // the stale file gone
    QCOMPARE(QSet<QString>(r.replaced.begin(), r.replaced.end()),
             (QSet<QString>{QStringLiteral("Cereri.dbf"), QStringLiteral("Oameni.dbf"),
                            QStringLiteral("Extra.txt")}));
    QVERIFY(!QFileInfo::exists(DataSetSwap::stagingFolderOf(f.folders.data)));
    QVERIFY(QDir(f.folders.scratchRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()); // GMT gone
}

// files named like the plan, the staging folder or a copy in progress are files like any other
void RestoreTest::namesLikeTheRestoresOwnFiles() {
    Fixture f;
    const Tree current = {{QStringLiteral("a"), "current a"}, {QStringLiteral("a.part"), "current a.part"}};
    QDir(f.folders.data).removeRecursively();
    writeTree(f.folders.data, current);
    const Tree saved = {{QStringLiteral("plan"), "saved plan"},
                        {QStringLiteral("plan.part"), "saved plan.part"},
                        {QStringLiteral("fisiere"), "saved fisiere"},
                        {QStringLiteral("a.part"), "saved a.part"}};
    const QString source = f.dir.filePath(QStringLiteral("odd"));
    writeTree(source, saved);
    NullProgress p;
    QVERIFY(saveDataSet(source, f.folders.scratchRoot, f.save, p).written());
    QCOMPARE(restoreSave(f.save, f.folders, p).outcome, RestoreResult::Outcome::Restored);
    QCOMPARE(tree(f.folders.data), saved);
    QCOMPARE(tree(dataBakFolder(f.folders)), current);

    // one named like the swap's folder cannot be put in place: refused, nothing changed
    writeTree(source, {{QStringLiteral(".restaurare"), "x"}});
    QVERIFY(saveDataSet(source, f.folders.scratchRoot, f.save, p).written());
    QCOMPARE(restoreSave(f.save, f.folders, p).outcome, RestoreResult::Outcome::Failed);
    QCOMPARE(tree(f.folders.data), saved);
}

void RestoreTest::failedRestoreChangesNothing_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("outcome");
    for (const char* d : {"cut stream", "size", "..\\x", "/etc/x", "C:x", "empty save", "missing file"})
        QTest::newRow(d) << QString::fromLatin1(d) << int(RestoreResult::Outcome::Failed);
    QTest::newRow("no scratch folder")
        << QStringLiteral("no scratch") << int(RestoreResult::Outcome::NoScratch);
}

void RestoreTest::failedRestoreChangesNothing() {
    QFETCH(QString, damage);
    QFETCH(int, outcome);
    Fixture f;
    QByteArray bytes = fileBytes(f.save);
    if (damage == QLatin1String("cut stream")) bytes.chop(2);
    if (damage == QLatin1String("size")) bytes.replace(4 + 4 + 10, 4, int32(12345)); // Cereri.dbf's size
    if (damage.contains(QLatin1Char('x'))) {
        // the first name changed to a hostile one of its length, padded
        QByteArray name = damage.toLatin1().leftJustified(10, 'y');
        bytes.replace(8, 10, name);
    }
    if (damage == QLatin1String("empty save")) bytes = int32(0);
    writeFile(f.save, bytes);
    if (damage == QLatin1String("missing file")) QFile::remove(f.save);
    if (damage == QLatin1String("no scratch"))
        for (int n = 0; n < 100; ++n) // a file in the way of every scratch folder name
            writeFile(f.folders.scratchRoot + QStringLiteral("/GMT%1").arg(n), "x");
    const Tree program = tree(f.dir.path());

    NullProgress progress;
    const RestoreResult r = restoreSave(f.save, f.folders, progress);
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(tree(f.dir.path()), program); // data folder, DataBAK and all around them as they were
    QVERIFY(!QFileInfo::exists(DataSetSwap::stagingFolderOf(f.folders.data)));
}

// A program that has a table open (on this computer, or on another one over the share) holds its
// presence lock; it would go on working in the replaced file.
void RestoreTest::tableOpenElsewhereRefusesTheRestore() {
    Fixture f;
    const Tree program = tree(f.dir.path());
    for (const bool exclusive : {false, true}) {
        platform::SharedFile other;
        QVERIFY(other.open(f.folders.data + QStringLiteral("/Cereri.dbf"),
                           platform::SharedFile::Access::ReadWrite));
        QVERIFY(dbf::DbfLocks::holdPresence(other, exclusive, 0));
        NullProgress progress;
        try {
            restoreSave(f.save, f.folders, progress);
            QFAIL("restored under another program's open table");
        } catch (const dbf::Error& e) {
            QCOMPARE(e.reason(), dbf::Error::Reason::InUse);
            QVERIFY(e.path().endsWith(QLatin1String("/Cereri.dbf")));
        }
        QCOMPARE(tree(f.dir.path()), program); // DataBAK and the scratch folders as well
        QVERIFY(!QFileInfo::exists(DataSetSwap::stagingFolderOf(f.folders.data)));
    }
    // let go, the same save goes in
    NullProgress progress;
    QCOMPARE(restoreSave(f.save, f.folders, progress).outcome, RestoreResult::Outcome::Restored);
    QCOMPARE(tree(f.folders.data), f.after());
}

void RestoreTest::killedRestoreLeavesOldOrNew() {
    Fixture f(40); // about three megabytes, so that a kill lands inside the restore
    const Tree fresh = tree(f.dir.path());
    QElapsedTimer clock;
    clock.start();
    {
        NullProgress p;
        QCOMPARE(restoreSave(f.save, f.folders, p).outcome, RestoreResult::Outcome::Restored);
    }
    const qint64 restoreUs = qMax<qint64>(2000, clock.nsecsElapsed() / 1000);
    QRandomGenerator g(11);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 40; ++round) {
        QDir(f.folders.program).removeRecursively();
        for (auto it = fresh.begin(); it != fresh.end(); ++it)
            if (it.key().startsWith(QLatin1String("prog/"))) writeFile(f.dir.filePath(it.key()), it.value());
        const pid_t child = test::spawn([&] {
            NullProgress p;
            return restoreSave(f.save, f.folders, p).outcome == RestoreResult::Outcome::Restored ? 0 : 1;
        });
        ::usleep(useconds_t(g.bounded(quint32(restoreUs + restoreUs / 3))));
        ::kill(child, SIGKILL);
        test::waitFor(child);

        DataSetSwap::recover(f.folders.data); // what the next start does first
        const Tree data = tree(f.folders.data);
        if (data == f.after()) {
            ++sawNew;
            QCOMPARE(tree(dataBakFolder(f.folders)), f.replaced());
        } else {
            QVERIFY2(data == f.before,
                     qPrintable(QStringLiteral("round %1: neither the old nor the new data set").arg(round)));
            ++sawOld;
        }
        QVERIFY(!QFileInfo::exists(DataSetSwap::stagingFolderOf(f.folders.data)));
    }
    qInfo("killed restores: %d left the old data set, %d the new one", sawOld, sawNew);
}

void RestoreTest::commandLine() {
    Fixture f;
    auto cli = [&](const QString& save) {
        QProcess p;
        p.start(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"),
                {QStringLiteral("--program"), f.folders.program, QStringLiteral("--machine-dir"),
                 f.dir.filePath(QStringLiteral("m")), QStringLiteral("restore"), save});
        p.waitForFinished(60000);
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    };
    const QString cut = f.dir.filePath(QStringLiteral("cut.G21"));
    writeFile(cut, fileBytes(f.save).chopped(1));
    const auto [failedCode, failedErr] = cli(cut);
    QCOMPARE(failedCode, 1);
    QVERIFY2(failedErr.contains(kRestoreFailedText), qPrintable(failedErr));
    QCOMPARE(tree(f.folders.data), f.before);

    {
        // another program (here another process) has a table open: refused, nothing touched
        platform::SharedFile other;
        QVERIFY(
            other.open(f.folders.data + QStringLiteral("/Oameni.dbf"), platform::SharedFile::Access::Read));
        QVERIFY(dbf::DbfLocks::holdPresence(other, false, 0));
        const Tree program = tree(f.dir.path());
        const auto [busyCode, busyErr] = cli(f.save);
        QCOMPARE(busyCode, 1);
        QVERIFY2(busyErr.contains(QLatin1String("Oameni.dbf")), qPrintable(busyErr));
        QCOMPARE(tree(f.dir.path()), program);
    }

    const auto [code, err] = cli(f.save);
    QVERIFY2(code == 0, qPrintable(err));
    QCOMPARE(tree(f.folders.data), f.after());
    QCOMPARE(tree(dataBakFolder(f.folders)), f.replaced());
}

QTEST_GUILESS_MAIN(RestoreTest)
#include "RestoreTest.moc"
