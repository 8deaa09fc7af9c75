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
#include "store/DataSetGenerator.h"
#include "store/DataSetSwap.h"
#include "store/dbf/DbfError.h"
#include "store/dbf/DbfLocks.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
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
    void aRunningRestoreIsLeftAlone();
    void namesTheDataFolderCannotTake();
    void interruptedRestoresNeverStopAStart_data();
    void interruptedRestoresNeverStopAStart();
    void namesInOtherLettersAndLongNames_data();
    void namesInOtherLettersAndLongNames();
    void theJournalStaysWithItsComputer();
    void dataBakThatIsALink();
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

// A start (or a command) beside a running restore waits a moment, then leaves the restore's staging
// alone; a second restore is refused with the program's words, the data folder untouched.
void RestoreTest::aRunningRestoreIsLeftAlone() {
    Fixture f;
    const Tree before = tree(f.folders.data);
    DataSetSwap running(f.folders.data);
    writeFile(running.stagingFolder() + QStringLiteral("/Cereri.dbf"), "staged by the restore under way");
    const pid_t start = test::spawn([&] {
        const DataSetSwap::Recovery r = DataSetSwap::recover(f.folders.data, 50);
        return r.outcome == DataSetSwap::Recovery::Outcome::UnderWay ? 0 : 1;
    });
    QCOMPARE(test::waitFor(start), 0);
    QCOMPARE(fileBytes(running.stagingFolder() + QStringLiteral("/Cereri.dbf")),
             QByteArray("staged by the restore under way"));

    Folders other = f.folders;
    other.program = f.dir.filePath(QStringLiteral("other"));
    other.scratchRoot = other.program + QStringLiteral("/Temp");
    const pid_t second = test::spawn([&] {
        NullProgress p;
        try {
            restoreSave(f.save, other, p);
        } catch (const SwapUnderWay& e) {
            return e.clerkText().contains(QLatin1String("Incercati din nou")) ? 0 : 2;
        }
        return 1;
    });
    QCOMPARE(test::waitFor(second), 0);
    QVERIFY(!QFileInfo::exists(dataBakFolder(other)));
    Tree now = tree(f.folders.data);
    now.remove(QStringLiteral(".restaurare/fisiere/Cereri.dbf"));
    now.remove(QStringLiteral(".restaurare.lock"));
    QCOMPARE(now, before);
}

// A name of the save that stands in the data folder as a folder refuses the restore before
// anything changes (it used to fail half-way, past the first replaced table).
void RestoreTest::namesTheDataFolderCannotTake() {
    Fixture f;
    QDir().mkpath(f.folders.data + QStringLiteral("/Luni.lst/inside"));
    const Tree program = tree(f.dir.path());
    NullProgress p;
    const RestoreResult r = restoreSave(f.save, f.folders, p);
    QCOMPARE(r.outcome, RestoreResult::Outcome::Failed);
    QVERIFY2(r.failureText().startsWith(kRestoreFailedText + QLatin1Char('\r')) &&
                 r.problem.contains("Luni.lst"),
             qPrintable(r.failureText()));
    QCOMPARE(tree(f.dir.path()), program);
    QVERIFY(QFileInfo(f.folders.data + QStringLiteral("/Luni.lst")).isDir());
}

// Whatever an interrupted restore left, the next start (fornixa-cli check here) goes on, says in
// Romanian what could not be done, and the data folder is the old data set or the save's.
void RestoreTest::interruptedRestoresNeverStopAStart_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("said"); // in the start's warning; empty: nothing to say
    QTest::addColumn<bool>("saved");   // the data folder holds the save's files afterwards
    QTest::newRow("a file named like the staging") << "file"
                                                   << "nu este al programului" << false;
    QTest::newRow("a link named like the staging") << "link"
                                                   << "nu este al programului" << false;
    QTest::newRow("a plan cut short") << "cut"
                                      << "" << false;
    QTest::newRow("a link in the place of the restore's lock") << "lock link"
                                                               << "" << false;
    QTest::newRow("a whole plan") << "whole"
                                  << "" << true;
    QTest::newRow("a plan meeting a folder, undone from DataBAK")
        << "folder"
        << "Datele de dinainte au fost puse" << false;
    // the tables came before the file that met the folder: the save's, and what is missing is told
    QTest::newRow("a plan meeting a folder, its DataBAK gone") << "no backup"
                                                               << "cele din salvare in" << true;
}

void RestoreTest::interruptedRestoresNeverStopAStart() {
    QFETCH(QString, left);
    QFETCH(QString, said);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    Folders folders;
    folders.program = dir.filePath(QStringLiteral("prog"));
    folders.data = folders.program + QStringLiteral("/Data");
    // real tables, so that the start reads them: the old data set, and the save's in the staging
    const QString staging = DataSetSwap::stagingFolderOf(folders.data);
    const QString staged = staging + QStringLiteral("/fisiere");
    DataSetGenerator::writeTables(folders.data, {.months = 1, .perMonth = 4, .seed = 1, .logRows = 3});
    DataSetGenerator::writeTables(staged, {.months = 1, .perMonth = 6, .seed = 2, .logRows = 3});
    const Tree before = tree(folders.data), incoming = tree(staged);
    const QString bak = dataBakFolder(folders);
    writeTree(bak, before);
    const QString outside = dir.filePath(QStringLiteral("outside"));
    writeTree(outside, {{QStringLiteral("mine.txt"), "not the program's"}});
    QByteArray plan = "FORNIXA-SWAP 1\nkept\t" + bak.toUtf8() + '\n';
    for (auto it = incoming.begin(); it != incoming.end(); ++it)
        plan += "put\t" + it.key().toUtf8() + '\n';
    plan += "end\n";
    if (left == QLatin1String("file") || left == QLatin1String("link")) {
        QDir(staging).removeRecursively();
        if (left == QLatin1String("file"))
            writeFile(staging, "a file of the clerk's");
        else
            QVERIFY(QFile::link(outside, staging));
    } else {
        if (left == QLatin1String("cut") || left == QLatin1String("lock link")) plan.chop(4);
        if (left == QLatin1String("lock link"))
            QVERIFY(
                QFile::link(outside + QStringLiteral("/made.txt"), DataSetSwap::lockPathOf(folders.data)));
        if (left == QLatin1String("folder") || left == QLatin1String("no backup")) {
            // a folder in the way of the last file put, which the plan cannot replace
            writeFile(staged + QStringLiteral("/Zeta.txt"), "the save's");
            plan.replace("end\n", "put\tZeta.txt\nend\n");
            QDir().mkpath(folders.data + QStringLiteral("/Zeta.txt/inside"));
        }
        if (left == QLatin1String("no backup")) QDir(bak).removeRecursively();
        writeFile(staging + QStringLiteral("/plan"), plan);
    }
    const auto check = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FORNIXA_NOW"), QStringLiteral("2026-12-14T10:00:00"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"),
                {QStringLiteral("--program"), folders.program, QStringLiteral("--machine-dir"),
                 dir.filePath(QStringLiteral("m")), QStringLiteral("check")});
        p.waitForFinished(60000);
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    };
    const auto [code, err] = check();
    QVERIFY2(code == 0, qPrintable(err));
    if (said.isEmpty())
        QVERIFY2(!err.contains(QLatin1String("warning")), qPrintable(err));
    else
        QVERIFY2(err.contains(kInterruptedRestoreTitle) && err.contains(said), qPrintable(err));
    QCOMPARE(tree(outside), (Tree{{QStringLiteral("mine.txt"), "not the program's"}}));
    // the applications as the old data set or the save has them (what the start writes itself,
    // the header's date of a pack among it, aside)
    const Tree& wanted = saved ? incoming : before;
    for (const QString& table : {QStringLiteral("Cereri.dbf"), QStringLiteral("Oameni.dbf")}) {
        const QByteArray now = fileBytes(folders.data + QLatin1Char('/') + table);
        QCOMPARE(now.mid(32), wanted[table].mid(32));
        QCOMPARE(now.mid(4, 4), wanted[table].mid(4, 4)); // the record count
    }
    QVERIFY(!QFileInfo(staging).exists() && !QFileInfo(staging).isSymLink());
    // told once: the next start has nothing to settle
    const auto [again, quiet] = check();
    QCOMPARE(again, 0);
    QVERIFY2(!quiet.contains(kInterruptedRestoreTitle), qPrintable(quiet));
}

// A save's name in other letters takes the place of the file there (the share ignores case: two
// names would be one file there, and the lookup would read either); names as long as a folder
// entry takes are saved and restored.
void RestoreTest::namesInOtherLettersAndLongNames_data() {
    QTest::addColumn<QString>("there");
    QTest::addColumn<QString>("saved");
    QTest::newRow("other letters") << "note.txt"
                                   << "NOTE.TXT";
    QTest::newRow("243 bytes") << QString(239, QLatin1Char('n')) + ".txt"
                               << QString(239, QLatin1Char('n')) + ".txt";
    QTest::newRow("255 bytes") << QString(251, QLatin1Char('m')) + ".txt"
                               << QString(251, QLatin1Char('m')) + ".txt";
}

void RestoreTest::namesInOtherLettersAndLongNames() {
    QFETCH(QString, there);
    QFETCH(QString, saved);
    Fixture f;
    writeFile(f.folders.data + QLatin1Char('/') + there, "the one there");
    const QString source = f.dir.filePath(QStringLiteral("named"));
    writeTree(source, {{saved, "the save's"}, {QStringLiteral("Oameni.dbf"), "oameni"}});
    NullProgress p;
    QVERIFY(saveDataSet(source, f.folders.scratchRoot, f.save, p).written());
    QCOMPARE(restoreSave(f.save, f.folders, p).outcome, RestoreResult::Outcome::Restored);
    const QStringList variants =
        QDir(f.folders.data)
            .entryList(QDir::Files)
            .filter(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(saved)),
                                       QRegularExpression::CaseInsensitiveOption));
    QVERIFY2(variants == QStringList{there}, qPrintable(variants.join(' ')));
    QCOMPARE(fileBytes(f.folders.data + QLatin1Char('/') + there), QByteArray("the save's"));
    QCOMPARE(fileBytes(dataBakFolder(f.folders) + QLatin1Char('/') + there), QByteArray("the one there"));
}

// The journal of a change belongs to the computer that wrote it: one a save carries stays out of
// the data folder, and the data folder's own stays where it is.
void RestoreTest::theJournalStaysWithItsComputer() {
    Fixture f;
    writeFile(f.folders.data + QStringLiteral("/Fornixa.jnl"), {});
    const QString source = f.dir.filePath(QStringLiteral("journaled"));
    writeTree(source, {{QStringLiteral("Cereri.dbf"), "cereri"},
                       {QStringLiteral("FORNIXA.JNL"), "another computer's change"},
                       {QStringLiteral("Luni.lst.jnl-old"), "kept by that change"}});
    NullProgress p;
    writeSaveArchive(source, dataSetFiles(source), f.save, TablePreparation::AsTheyAre, p);
    QCOMPARE(restoreSave(f.save, f.folders, p).outcome, RestoreResult::Outcome::Restored);
    QCOMPARE(QDir(f.folders.data).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("Cereri.dbf"), QStringLiteral("Fornixa.jnl"),
                          QStringLiteral("gol.txt")}));
    QCOMPARE(fileBytes(f.folders.data + QStringLiteral("/Fornixa.jnl")), QByteArray());
    QVERIFY(!QFileInfo::exists(dataBakFolder(f.folders) + QStringLiteral("/Fornixa.jnl")));
}

// DataBAK standing as a link: the link goes, the folder it led to keeps its files.
void RestoreTest::dataBakThatIsALink() {
    Fixture f;
    const QString outside = f.dir.filePath(QStringLiteral("outside"));
    writeTree(outside, {{QStringLiteral("mine.txt"), "not the program's"}});
    QDir(dataBakFolder(f.folders)).removeRecursively();
    QVERIFY(QFile::link(outside, dataBakFolder(f.folders)));
    NullProgress p;
    QCOMPARE(restoreSave(f.save, f.folders, p).outcome, RestoreResult::Outcome::Restored);
    QCOMPARE(tree(outside), (Tree{{QStringLiteral("mine.txt"), "not the program's"}}));
    QVERIFY(!QFileInfo(dataBakFolder(f.folders)).isSymLink());
    QCOMPARE(tree(dataBakFolder(f.folders)), f.replaced());
}

QTEST_GUILESS_MAIN(RestoreTest)
#include "RestoreTest.moc"
