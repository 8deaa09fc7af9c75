// The save archive: round trips against an independent reader and writer (g21.py, Python's zlib),
// damaged and hostile saves refused without a byte outside the target, the target of a save
// whole at any moment, and fornixa-cli's save, verify and unpack.

#include "support/ChildProcess.h"
#include "support/OutsideProgram.h"

#include "Files.h"

#include "backup/DataSetSave.h"
#include "backup/ParallelDeflate.h"
#include "backup/SaveArchive.h"
#include "base/Progress.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include <csignal>
#include <sys/stat.h>

using namespace fx;
using fx::test::fileBytes;
using fx::test::int32;
using fx::test::Tree;
using fx::test::tree;
using fx::test::writeFile;

namespace {

// The build puts the source path into the literal, so the script is found whatever folder the test
// is started from.
const QString kTool = QStringLiteral(FORNIXA_SOURCE_DIR "/tests/backup/g21.py");

QString python() {
    const QString p = qEnvironmentVariable("FORNIXA_PYTHON");
    return p.isEmpty() ? QStringLiteral("/usr/bin/python3") : p;
}

// code stays -1 unless the program ended normally, so a timeout, a failed start or a crash cannot
// match the exit codes 0, 1 and 2 that the tests expect.
struct Run {
    int code = -1;
    QString out, err;
};

// outside: a program of the Linux side (support/OutsideProgram.h), not one of this build
Run run(const QString& program, const QStringList& args, bool outside = false) {
    QProcess p;
    if (outside)
        fx::test::startOutside(p, program, args);
    else
        p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000)) return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Run tool(const QStringList& args) {
    return run(python(), QStringList{kTool} + args, true);
}

Run cli(const QStringList& args) {
    return run(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"), args);
}

// Text that compresses like a table, with a stretch of noise that does not.
QByteArray tableLike(int size, quint32 seed) {
    // A fixed seed gives the same bytes on each run, so a failing case can be repeated.
    QRandomGenerator g(seed);
    QByteArray b;
    b.reserve(size);
    while (b.size() < size)
        b += "POPESCU ION        1850412123456 STR.UNIRII NR." + QByteArray::number(g.bounded(500)) + "   ";
    b.resize(size);
    // The noise starts a third of the way in and is at most 40000 bytes long. With size 700000 it
    // covers 233333 to 273332 and table text follows it; with size 5000 it starts at 1666 and runs
    // to the end.
    for (int i = size / 3; i < size / 3 + 40000 && i < size; ++i)
        b[i] = char(g.bounded(256));
    return b;
}

// The pieces of a save, as a hostile or careless writer could put them (int32 in Files.h).
QByteArray stream(const QByteArray& data) {
    // compressBound gives the largest length the result can have. compress2 then puts the real
    // length into n, and the buffer is cut to it, so no zero padding ends up behind the stream.
    uLongf n = compressBound(uLong(data.size()));
    QByteArray out(int(n), 0);
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.constData()),
              uLong(data.size()), 9);
    out.resize(int(n));
    return out;
}
// One entry is the name length, the name, the unpacked size and then the zlib stream, with both
// numbers taking four bytes. The length of the stream is not stored: a reader learns where the
// next entry begins from the end of the stream itself.
QByteArray entry(const QByteArray& name, const QByteArray& data) {
    return int32(qint32(name.size())) + name + int32(qint32(data.size())) + stream(data);
}

} // namespace

class SaveArchiveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripsWithTheIndependentTool();
    void blockStreamsReadAsOneByAnyInflate();
    void refusesDamagedAndHostileSaves_data();
    void refusesDamagedAndHostileSaves();
    void keepsTheTargetWhole();
    void commandLine();
    void savesTheFilesTheProgramReads();
    void inputsThatAreNoFiles_data();
    void inputsThatAreNoFiles();
};

void SaveArchiveTest::roundTripsWithTheIndependentTool() {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    QDir().mkpath(data + QStringLiteral("/sub"));
    QByteArray table = tableLike(700000, 1); // several blocks of the writer and the reader
    table[28] = char(0x01);                  // a production index announced
    const QString romanian = QStringLiteral("Situaţie lunară Ş.txt");
    const QMap<QString, QByteArray> files = {
        {QStringLiteral("Cereri.dbf"), table},
        {QStringLiteral("CERERI.MDX"), QByteArray(3000, 'x')},
        {QStringLiteral("Orfan.mdx"), QByteArray("an index without its table")},
        {romanian, tableLike(5000, 2)},
        {QStringLiteral("a"), QByteArray("1")},
        {QStringLiteral("gol.txt"), QByteArray()},
        {QStringLiteral("sub/Ascuns.dbf"), QByteArray("in a folder")},
    };
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFile(data + QLatin1Char('/') + it.key(), it.value());

    const QStringList listed = dataSetFiles(data);
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()),
             (QSet<QString>{QStringLiteral("Cereri.dbf"), QStringLiteral("CERERI.MDX"),
                            QStringLiteral("Orfan.mdx"), romanian, QStringLiteral("a")}));

    // ours, read by the tool: the table with its flag cleared, its index left out
    NullProgress progress;
    const QString ours = dir.filePath(QStringLiteral("ours.G21"));
    const DataSetSaveResult saved = saveDataSet(data, dir.filePath(QStringLiteral("Temp")), ours, progress);
    QVERIFY(saved.written());
    QCOMPARE(saved.archive.files, 4);
    QCOMPARE(saved.archive.bytesOut, QFileInfo(ours).size());
    const Run unpacked = tool({QStringLiteral("unpack"), ours, dir.filePath(QStringLiteral("theirs"))});
    QVERIFY2(unpacked.code == 0, qPrintable(unpacked.err));
    QByteArray cleared = table;
    cleared[28] = 0;
    QMap<QString, QByteArray> expected = {{QStringLiteral("Cereri.dbf"), cleared},
                                          {QStringLiteral("Orfan.mdx"), files[QStringLiteral("Orfan.mdx")]},
                                          {romanian, files[romanian]},
                                          {QStringLiteral("a"), QByteArray("1")}};
    QCOMPARE(tree(dir.filePath(QStringLiteral("theirs"))), expected);
    QCOMPARE(fileBytes(data + QStringLiteral("/Cereri.dbf")), table); // the data set itself unchanged

    // theirs, read by us; and written the same way, byte for byte
    const QStringList names = {QStringLiteral("Cereri.dbf"), romanian, QStringLiteral("a")};
    const QString theirs = dir.filePath(QStringLiteral("theirs.G21"));
    const Run packed = tool(QStringList{QStringLiteral("pack"), theirs, data} + names);
    QVERIFY2(packed.code == 0, qPrintable(packed.err));
    const SaveReadOutcome r = unpackSave(theirs, dir.filePath(QStringLiteral("back")), progress);
    QVERIFY2(!r.failed, qPrintable(r.problem));
    QCOMPARE(r.written, names);
    expected.remove(QStringLiteral("Orfan.mdx"));
    expected[QStringLiteral("Cereri.dbf")] = table;
    QCOMPARE(tree(dir.filePath(QStringLiteral("back"))), expected);
    const QString plain = dir.filePath(QStringLiteral("plain.G21"));
    writeSaveArchive(data, names, plain, TablePreparation::AsTheyAre, progress);
    QCOMPARE(fileBytes(plain), fileBytes(theirs));
}

// Files above the one-stream size are compressed in blocks on several threads: whatever the
// number of threads the save is the same, every stream is one zlib stream that Python's zlib
// inflates to the file's bytes, and it is hardly larger than zlib's own stream of the file.
void SaveArchiveTest::blockStreamsReadAsOneByAnyInflate() {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    constexpr qint64 kBlock = ParallelDeflate::kBlock, kWhole = ParallelDeflate::kWholeStream;
    // the sizes where the cutting into blocks could slip: the largest stream kept whole, one byte
    // more, a whole number of blocks, a last block of one byte; a file of noise that deflate stores
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("whole.dbf"), tableLike(int(kWhole), 21)},
        {QStringLiteral("one-more.dbf"), tableLike(int(kWhole + 1), 22)},
        {QStringLiteral("blocks.dbf"), tableLike(int(6 * kBlock), 23)},
        {QStringLiteral("tail.txt"), tableLike(int(9 * kBlock + 1), 24)},
        {QStringLiteral("big.dbf"), tableLike(3000017, 25)},
        {QStringLiteral("noise.bin"),
         [] {
             QByteArray b(int(kWhole + 3 * kBlock / 2), Qt::Uninitialized);
             QRandomGenerator(26).fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
             return b;
         }()},
        {QStringLiteral("small.set"), QByteArray("[INDEX]\r\nNRCRT=12\r\n")},
    };
    QStringList names;
    Tree expected;
    for (const auto& [name, bytes] : files) {
        writeFile(data + QLatin1Char('/') + name, bytes);
        names << name;
        QByteArray prepared = bytes;
        if (name.endsWith(QLatin1String(".dbf"))) prepared[28] = 0;
        expected.insert(name, prepared);
    }

    NullProgress progress;
    QByteArray first;
    for (int threads : {1, 2, 7}) {
        ParallelDeflate::setDefaultThreads(threads);
        const QString save = dir.filePath(QStringLiteral("t%1.G21").arg(threads));
        const SaveWriteResult w =
            writeSaveArchive(data, names, save, TablePreparation::ClearIndexes, progress);
        QCOMPARE(w.bytesOut, QFileInfo(save).size());
        if (first.isEmpty())
            first = fileBytes(save);
        else
            QVERIFY2(fileBytes(save) == first, qPrintable(QStringLiteral("%1 threads").arg(threads)));
    }
    ParallelDeflate::setDefaultThreads(0);

    const QString save = dir.filePath(QStringLiteral("t7.G21"));
    const Run unpacked = tool({QStringLiteral("unpack"), save, dir.filePath(QStringLiteral("theirs"))});
    QVERIFY2(unpacked.code == 0, qPrintable(unpacked.err));
    QCOMPARE(tree(dir.filePath(QStringLiteral("theirs"))), expected);
    const SaveReadOutcome ours = unpackSave(save, dir.filePath(QStringLiteral("ours")), progress);
    QVERIFY2(!ours.failed, qPrintable(ours.problem));
    QCOMPARE(tree(dir.filePath(QStringLiteral("ours"))), expected);

    // each block primed with the bytes before it: the streams within a few tenths of a percent
    // of one zlib stream of the same bytes (without the priming they grow by whole percents)
    const Run listed = tool({QStringLiteral("list"), save});
    QVERIFY2(listed.code == 0, qPrintable(listed.err));
    for (const QString& line : listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        QCOMPARE(f.size(), 3);
        const qint64 single = stream(expected.value(f[0])).size();
        QVERIFY2(f[2].toLongLong() <= single + single / 200 + 64,
                 qPrintable(QStringLiteral("%1: %2 bytes against %3").arg(f[0], f[2]).arg(single)));
    }
}

void SaveArchiveTest::refusesDamagedAndHostileSaves_data() {
    QTest::addColumn<QByteArray>("save");
    QTest::addColumn<int>("written"); // entries completed before the failure
    QTest::addColumn<bool>("goesOn"); // verify reads on to the last entry
    const QByteArray good = entry("ok.txt", "the first file");
    const QByteArray last = entry("last.txt", "the last file");
    const QByteArray two = int32(3) + good;
    auto hostile = [&](const QByteArray& name) { return two + entry(name, "evil") + last; };

    QTest::newRow("stream cut short") << (int32(2) + good + last).chopped(3) << 1 << false;
    QTest::newRow("cut inside the name") << (int32(2) + good + int32(8) + "las") << 1 << false;
    QTest::newRow("cut before any entry") << int32(1) << 0 << false;
    QTest::newRow("file of two bytes") << QByteArray("\x01\x00", 2) << 0 << false;
    QByteArray adler = int32(2) + good + last;
    adler[adler.size() - 1] = char(adler[adler.size() - 1] ^ 0x55);
    QTest::newRow("check sum wrong") << adler << 1 << false;
    QByteArray garbled =
        int32(2) + good + int32(6) + "x.dbf" + "x" + int32(5000) + stream(tableLike(5000, 3));
    garbled[garbled.size() - 300] = char(0xFF);
    garbled[garbled.size() - 299] = char(0xFF);
    QTest::newRow("damaged deflate data") << garbled << 1 << false;
    QTest::newRow("size one more") << (two + int32(6) + "big.tx" + int32(5) + stream("four") + last) << 1
                                   << true;
    QTest::newRow("size one less") << (two + int32(6) + "sml.tx" + int32(3) + stream("four") + last) << 1
                                   << true;
    QTest::newRow("size zero") << (two + int32(6) + "nul.tx" + int32(0) + stream("") + last) << 1 << false;
    QTest::newRow("size negative") << (two + int32(6) + "neg.tx" + int32(-4) + stream("four") + last) << 1
                                   << false;
    QTest::newRow("size absurd") << (two + int32(6) + "abs.tx" + int32(2000000000) + stream("four") + last)
                                 << 1 << false;
    QTest::newRow("count negative") << (int32(-1) + good) << 0 << false;
    QTest::newRow("count absurd") << (int32(100000000) + good) << 0 << false;
    QTest::newRow("count short") << (int32(1) + good + last) << 1 << false;
    QTest::newRow("name length zero") << (two + int32(0) + int32(4) + stream("four") + last) << 1 << false;
    QTest::newRow("name length negative") << (two + int32(-3) + "abc" + last) << 1 << false;
    QTest::newRow("name length absurd") << (two + int32(100000) + "abc" + last) << 1 << false;
    QTest::newRow("dot dot back-slash") << hostile("..\\x") << 1 << true;
    QTest::newRow("absolute") << hostile("/etc/x") << 1 << true;
    QTest::newRow("drive") << hostile("C:x") << 1 << true;
    QTest::newRow("folder part") << hostile("sub/x") << 1 << true;
    QTest::newRow("dot dot") << hostile("..") << 1 << true;
    QTest::newRow("dot") << hostile(".") << 1 << true;
    QTest::newRow("control character") << hostile("a\nb") << 1 << true;
    QTest::newRow("device") << hostile("nul.txt") << 1 << true;
    QTest::newRow("trailing dot") << hostile("Cereri.dbf.") << 1 << true;
    QTest::newRow("wildcard") << hostile("*.dbf") << 1 << true;
    QTest::newRow("name twice") << hostile("ok.txt") << 1 << true;
    // the data folder lies on a share that ignores case: one file there, and either read
    QTest::newRow("name twice in other letters") << hostile("OK.TXT") << 1 << true;
    // 200 letters of two bytes each where the folder entry takes 255
    QTest::newRow("name longer than a folder entry")
        << hostile(QByteArray(200, char(0xE3)) + ".txt") << 1 << true;
    // a save of nothing restores nothing: verify says so, as the restore does
    QTest::newRow("no entry") << int32(0) << 0 << false;
}

void SaveArchiveTest::refusesDamagedAndHostileSaves() {
    QFETCH(QByteArray, save);
    QFETCH(int, written);
    QFETCH(bool, goesOn);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    const QString target = root + QStringLiteral("/a/b/target");
    QDir().mkpath(target);
    // These two files lie where a name with one or two steps upwards would land from a/b/target,
    // so an overwrite shows as changed content and not just as a new file.
    writeFile(root + QStringLiteral("/a/b/x"), "outside, next to the target");
    writeFile(root + QStringLiteral("/a/x"), "outside");
    const QString path = dir.filePath(QStringLiteral("bad.G21"));
    writeFile(path, save);
    const QMap<QString, QByteArray> before = tree(root);

    NullProgress progress;
    const SaveReadOutcome r = unpackSave(path, target, progress);
    QVERIFY(r.failed);
    QVERIFY(!r.problem.isEmpty());
    QCOMPARE(r.written.size(), written);
    // The entries reported as written are taken out of the second listing, and each must have been
    // there. What remains has to equal the listing made before, which covers the target folder as
    // well as its surroundings.
    QMap<QString, QByteArray> after = tree(root);
    for (const QString& name : r.written)
        QVERIFY(after.remove(QStringLiteral("a/b/target/") + name) == 1);
    QCOMPARE(after, before); // nothing else anywhere, not even a scratch file

    const SaveReadOutcome v = verifySave(path, progress);
    QVERIFY(v.failed);
    QCOMPARE(v.problem, r.problem);
    // Rows with goesOn false make no claim about how far verify reads; they check the failure and
    // its text.
    if (goesOn) QCOMPARE(v.entries.last().name, QStringLiteral("last.txt"));
    QCOMPARE(verifySaveBytes(save).problem, r.problem);
}

void SaveArchiveTest::keepsTheTargetWhole() {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    QDir().mkpath(data);
    for (int i = 0; i < 4; ++i) // the first compressed in blocks, the others whole
        writeFile(data + QStringLiteral("/T%1.dbf").arg(i), tableLike(i ? 800000 : 3000000, quint32(10 + i)));
    const QString target = dir.filePath(QStringLiteral("out/save.G21"));
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    const QByteArray old = int32(1) + entry("old.txt", "the save that was there");
    writeFile(target, old);
    NullProgress progress;

    // a write that fails half-way leaves the old save and nothing beside it, and says why in the
    // clerk's words
    try {
        writeSaveArchive(data, {QStringLiteral("T0.dbf"), QStringLiteral("missing.dbf")}, target,
                         TablePreparation::ClearIndexes, progress);
        QFAIL("the save of a missing table went through");
    } catch (const SaveError& e) {
        QVERIFY2(e.message().endsWith(QStringLiteral("missing.dbf: fisierul sau dosarul nu exista")),
                 qPrintable(e.message()));
    }
    QCOMPARE(fileBytes(target), old);
    QCOMPARE(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("save.G21")});

    // killed at any moment, the target is the old save or the whole new one
    const QString reference = dir.filePath(QStringLiteral("reference.G21"));
    QVERIFY(saveDataSet(data, dir.filePath(QStringLiteral("Temp")), reference, progress).written());
    const QByteArray fresh = fileBytes(reference);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(saveDataSet(data, dir.filePath(QStringLiteral("Temp")), reference, progress).written());
    const qint64 oneSaveUs = qMax<qint64>(1000, clock.nsecsElapsed() / 1000);
    QRandomGenerator g(7);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 12; ++round) {
        writeFile(target, old);
        const pid_t child = test::spawn([&] {
            NullProgress p;
            return saveDataSet(data, dir.filePath(QStringLiteral("Temp")), target, p).written() ? 0 : 1;
        });
        // a forked save starts its threads anew: up to twice the time of one, so that some end
        ::usleep(useconds_t(g.bounded(quint32(2 * oneSaveUs + 20000))));
        ::kill(child, SIGKILL);
        test::waitFor(child);
        const QByteArray now = fileBytes(target);
        QVERIFY2(now == old || now == fresh,
                 qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(now.size())));
        (now == old ? sawOld : sawNew)++;
    }
    qInfo("killed saves: %d left the old save, %d the new one", sawOld, sawNew);
}

void SaveArchiveTest::commandLine() {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    QDir().mkpath(data);
    const QStringList global = {QStringLiteral("--program"),     dir.path(),
                                QStringLiteral("--machine-dir"), dir.filePath(QStringLiteral("m")),
                                QStringLiteral("--data"),        data};
    const QString save = dir.filePath(QStringLiteral("s.G21"));

    // An empty file does not count as something to save, so the command must fail and leave no
    // archive behind.
    writeFile(data + QStringLiteral("/gol.dbf"), QByteArray());
    Run r = cli(global + QStringList{QStringLiteral("save"), save});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Nu pot scrie pe harddisk!!")), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(save));

    writeFile(data + QStringLiteral("/Cereri.dbf"), tableLike(3000, 4));
    writeFile(data + QStringLiteral("/Oameni.dbf"), tableLike(2000, 5));
    r = cli(global + QStringList{QStringLiteral("save"), save});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = cli(global + QStringList{QStringLiteral("verify"), save});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains(QStringLiteral("ok Oameni.dbf 2000")));
    QVERIFY(r.out.endsWith(QStringLiteral("the save can be restored\n")));

    // the second entry's size made one larger: named, and the save refused
    const QByteArray bytes = fileBytes(save);
    // Listed while the save is still whole, since the offsets below come from this output.
    const Run listed = tool({QStringLiteral("list"), save});
    const QString firstLine = listed.out.section(QLatin1Char('\n'), 0, 0);
    // Skips the count, then the first entry: name length, name, size and stream, whose length is
    // the third column. With a name of 10 characters and a stream of 500 bytes this is 4 + 4 + 10
    // + 4 + 500 = 522. A second name of 10 characters then starts at 526 and its size field at
    // 536.
    const int firstEnd = 4 + 4 + firstLine.section(QLatin1Char('\t'), 0, 0).size() + 4 +
                         firstLine.section(QLatin1Char('\t'), 2, 2).toInt();
    const QByteArray secondName =
        listed.out.section(QLatin1Char('\n'), 1, 1).section(QLatin1Char('\t'), 0, 0).toLatin1();
    QByteArray damaged = bytes;
    const int sizeAt = firstEnd + 4 + int(secondName.size());
    damaged.replace(sizeAt, 4, int32(1));
    writeFile(save, damaged);
    r = cli(global + QStringList{QStringLiteral("verify"), save});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(QStringLiteral("damaged ") + QString::fromLatin1(secondName)), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("the save cannot be restored")));

    r = cli(global + QStringList{QStringLiteral("unpack"), save, dir.filePath(QStringLiteral("u"))});
    QCOMPARE(r.code, 1);
    // Unpack prints the names it has written, so the entry before the damaged one is kept and
    // reported although the command fails.
    QCOMPARE(r.out.trimmed(), firstLine.section(QLatin1Char('\t'), 0, 0));
    // A missing argument has its own exit code, 2, apart from the 1 of a save that was refused.
    QCOMPARE(cli(global + QStringList{QStringLiteral("verify")}).code, 2);
}

// A save carries the data set as the program reads it: of two names in other letters the one its
// lookups find (a save with both could not be restored), no link (what it leads to lies
// elsewhere), no journal of a change, nothing the journal keeps, no journal set aside.
void SaveArchiveTest::savesTheFilesTheProgramReads() {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    writeFile(data + QStringLiteral("/Cereri.dbf"), tableLike(3000, 1));
    writeFile(data + QStringLiteral("/CERERI.DBF"), tableLike(2000, 2));
    writeFile(data + QStringLiteral("/notite.txt"), "the clerk's");
    writeFile(dir.filePath(QStringLiteral("secret.txt")), "outside the data set");
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("secret.txt")), data + QStringLiteral("/legatura.txt")));
    writeFile(data + QStringLiteral("/Luni.lst.jnl-old"), "kept by a change under way");
    writeFile(data + QStringLiteral("/Fornixa.jnl.20270104-101500.pastrat"), "a journal set aside");
    NullProgress p;
    const QString save = dir.filePath(QStringLiteral("s.G21"));
    QVERIFY(saveDataSet(data, dir.filePath(QStringLiteral("Temp")), save, p).written());
    const SaveReadOutcome v = verifySave(save, p);
    QVERIFY2(!v.failed, qPrintable(v.problem));
    QStringList names;
    for (const SaveEntryReport& e : v.entries)
        names << e.name + QLatin1Char('=') + QString::number(e.size);
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Cereri.dbf=3000"), QStringLiteral("notite.txt=11")}));
    QVERIFY(QDir(dir.filePath(QStringLiteral("Temp"))).isEmpty()); // the scratch copy gone
}

// A save, a register's save or an update list given as a pipe, a device or a folder is refused at
// once (a pipe used to hang the command, /dev/zero to exhaust its memory); nothing is read from a
// device but the first bytes.
void SaveArchiveTest::inputsThatAreNoFiles_data() {
    QTest::addColumn<QStringList>("args"); // IN: the input, OUT: a folder to unpack into
    QTest::addColumn<QString>("input");    // pipe, /dev/zero or folder
    for (const char* input : {"pipe", "/dev/zero", "folder"}) {
        const QString in = QString::fromLatin1(input);
        QTest::addRow("verify, %s", input) << QStringList{"verify", "IN"} << in;
        QTest::addRow("unpack, %s", input) << QStringList{"unpack", "IN", "OUT"} << in;
        QTest::addRow("restore, %s", input) << QStringList{"restore", "IN"} << in;
        QTest::addRow("import, %s", input) << QStringList{"import", "vmg", "IN"} << in;
        QTest::addRow("update list, %s", input)
            << QStringList{"update-list", "IN", "--version", "1.0061"} << in;
    }
}

void SaveArchiveTest::inputsThatAreNoFiles() {
    QFETCH(QStringList, args);
    QFETCH(QString, input);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    // a working month, so that the import goes as far as its save
    writeFile(data + QStringLiteral("/Fornixa.set"), "[VARIABILE]\r\nLUNA_LUCRU=12.2026\r\n");
    QString in = input;
    if (input == QLatin1String("pipe")) {
        in = dir.filePath(QStringLiteral("pipe.G21"));
        QCOMPARE(::mkfifo(QFile::encodeName(in).constData(), 0600), 0);
    } else if (input == QLatin1String("folder")) {
        in = dir.filePath(QStringLiteral("folder.G21"));
        QDir().mkpath(in);
    }
    for (QString& a : args)
        a.replace(QLatin1String("IN"), in).replace(QLatin1String("OUT"), dir.filePath(QStringLiteral("out")));
    QProcess p;
    p.start(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"),
            QStringList{QStringLiteral("--program"), dir.path(), QStringLiteral("--machine-dir"),
                        dir.filePath(QStringLiteral("m")), QStringLiteral("--data"), data} +
                args);
    const bool ended = p.waitForFinished(15000);
    if (!ended) p.kill();
    QVERIFY2(ended, "the command waited for its input");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QVERIFY2(said.contains(QLatin1String("nu este un fisier obisnuit")) ||
                 said.contains(QLatin1String("Nu pot citi")) || said.contains(QLatin1String("defecta")),
             qPrintable(said));
}

QTEST_GUILESS_MAIN(SaveArchiveTest)
#include "SaveArchiveTest.moc"
