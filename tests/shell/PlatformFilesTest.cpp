// The file services of platform/ that the two systems give in their own ways, tested by what they
// promise on both (this runs on Linux and, in the Windows build, under Wine):
// - a table or settings file replaced while other programs hold it open: they keep reading the
//   old file, a new open finds the new one, and a reader in another process never finds the name
//   missing, even where the system cannot rename over an open file and the old file is put aside
//   for a moment; a replace that stopped between those two renames is mended by the next open;
// - a downloaded new version held from its check until its start: what runs is what was read,
//   whatever is done to the file in between, and the file is free again once let go.
//
// The other process is this test program again, started in a role (FX_PLATFORM_FILES_ROLE).

#include "support/Files.h"

#include "platform/HeldProgram.h"
#include "platform/SharedFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;
using namespace fx::test;
using platform::SharedFile;

namespace {

const char* kRole = "FX_PLATFORM_FILES_ROLE";
constexpr int kVersionSize = 4096;

// One whole version of the file: its number, then filler up to a fixed size, so that a reader can
// tell a whole version from a part of one.
QByteArray version(int n) {
    QByteArray b = QByteArray::number(n).rightJustified(8, '0') + '\n';
    b += QByteArray(kVersionSize - b.size(), char('a' + n % 26));
    return b;
}
bool isWholeVersion(const QByteArray& b) {
    bool ok = false;
    const int n = b.left(8).toInt(&ok);
    return ok && b == version(n);
}

// The reader of another program: opens and reads the file again and again for the time given;
// its exit code is the number of opens that did not find the file, or found a part of one.
int readerRole(const QStringList& args) {
    const QString path = args.value(0);
    const QDeadlineTimer deadline(args.value(1).toInt());
    int failures = 0, reads = 0;
    while (!deadline.hasExpired()) {
        SharedFile f;
        if (!f.open(path, SharedFile::Access::Read)) {
            fprintf(stderr, "cannot open: %s\n", qPrintable(f.errorText()));
            ++failures;
            continue;
        }
        QByteArray b(kVersionSize, '\0');
        if (f.readAt(0, b.data(), b.size()) != kVersionSize || !isWholeVersion(b)) ++failures;
        ++reads;
    }
    printf("%d\n", reads);
    return qMin(failures, 100);
}

// A started program's mark: its arguments, one a line, then its working folder.
int markRole(const QStringList& args) {
    QFile mark(args.value(0));
    if (!mark.open(QIODevice::WriteOnly)) return 1;
    mark.write((args.join(QLatin1Char('\n')) + QLatin1Char('\n') + QDir::currentPath() + QLatin1Char('\n'))
                   .toUtf8());
    return 0;
}

} // namespace

class PlatformFilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString path(const QString& name) const { return dir_.filePath(name); }
    // A new file beside target, replaced over it.
    bool replaceWith(const QString& target, const QByteArray& bytes) {
        const QString fresh = target + QStringLiteral(".new");
        return writeBytes(fresh, bytes) && SharedFile::replace(fresh, target);
    }
    static QByteArray readWhole(const SharedFile& f) {
        QByteArray b(int(f.size()), '\0');
        return f.readAt(0, b.data(), b.size()) == b.size() ? b : QByteArray("unreadable");
    }

private slots:
    void replacedWhileOthersHoldIt() {
        const QString target = path(QStringLiteral("Fornixa.set"));
        QVERIFY(writeBytes(target, "old"));
        SharedFile reader, writer;
        QVERIFY(reader.open(target, SharedFile::Access::Read));
        QVERIFY(writer.open(target, SharedFile::Access::ReadWrite));
        QVERIFY(writer.tryLock(0xF0000000LL, 1, SharedFile::LockKind::Exclusive));
        QVERIFY(replaceWith(target, "new"));
        QCOMPARE(readWhole(reader), QByteArray("old"));
        QVERIFY(!reader.stillAt(target));
        SharedFile again;
        QVERIFY(again.open(target, SharedFile::Access::Read));
        QCOMPARE(readWhole(again), QByteArray("new"));
        QVERIFY(again.stillAt(target));
        // nothing of the old file is left under another name once its holders let it go
        reader.close();
        writer.close();
        QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("Fornixa.set*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Fornixa.set")});
    }

    // Another program reads the file all the time while this one replaces it again and again,
    // each time while a handle of its own holds the old file: every open of the reader finds a
    // whole version.
    void aReaderElsewhereNeverFindsTheNameMissing() {
        const QString target = path(QStringLiteral("Cereri.dbf"));
        QVERIFY(writeBytes(target, version(0)));
        QProcess reader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kRole), QStringLiteral("reader"));
        reader.setProcessEnvironment(env);
        reader.start(QCoreApplication::applicationFilePath(), {target, QStringLiteral("3000")});
        QVERIFY(reader.waitForStarted(30000));
        int replaces = 0;
        const QDeadlineTimer deadline(2500);
        while (!deadline.hasExpired()) {
            SharedFile holder;
            QVERIFY(holder.open(target, SharedFile::Access::Read));
            QVERIFY(replaceWith(target, version(++replaces)));
        }
        QVERIFY(reader.waitForFinished(60000));
        const QByteArray out = reader.readAllStandardOutput().trimmed();
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        QVERIFY2(out.toInt() > 10, out.constData());
        QVERIFY(replaces > 10);
        QVERIFY(isWholeVersion(fileBytes(target)));
    }

    // Where the system cannot rename over an open file, the old one goes aside under its name with
    // ".fxold" for the moment the new one takes the name. A program that died in that moment left
    // the name empty: the next open puts the old file back, and a file that took the name
    // meanwhile is never replaced by it.
    void aReplaceStoppedHalfWayIsMendedByTheNextOpen() {
        if (QSysInfo::kernelType() != QLatin1String("winnt"))
            QSKIP("a rename over an open file never puts it aside here");
        const QString target = path(QStringLiteral("Oameni.dbf"));
        QVERIFY(writeBytes(target + QStringLiteral(".fxold4242-1"), "as before"));
        QVERIFY(writeBytes(target + QStringLiteral(".new"), "as after, never put in place"));
        SharedFile f;
        QVERIFY(f.open(target, SharedFile::Access::Read));
        QCOMPARE(readWhole(f), QByteArray("as before"));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".fxold4242-1")));

        const QString other = path(QStringLiteral("Log.dbf"));
        QVERIFY(writeBytes(other, "the new file"));
        QVERIFY(writeBytes(other + QStringLiteral(".fxold4242-2"), "an older one"));
        SharedFile g;
        QVERIFY(g.open(other, SharedFile::Access::Read));
        QCOMPARE(readWhole(g), QByteArray("the new file"));
    }

    // A new version held from its check until its start, with the other program's hand on the
    // file in between: replaced by a rename, written over, or deleted. What was read is what
    // starts (here the file is a program that marks its start; what could take its place is no
    // program at all).
    void aHeldProgramRunsAsItWasRead_data() {
        QTest::addColumn<QString>("meddling");
        QTest::newRow("renamed over") << "rename";
        QTest::newRow("written over") << "write";
        QTest::newRow("deleted") << "delete";
    }
    void aHeldProgramRunsAsItWasRead() {
        QFETCH(QString, meddling);
        const QString folder = path(QStringLiteral("held-") + meddling);
        QVERIFY(QDir().mkpath(folder));
        const QString file =
            folder + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), file));
        const QByteArray original = fileBytes(file);
        const std::unique_ptr<platform::HeldProgram> held = platform::HeldProgram::open(file);
        QVERIFY(held);
        QCOMPARE(held->path(), file);

        const QByteArray foreign("not a program at all");
        if (meddling == QLatin1String("rename")) {
            QVERIFY(writeBytes(folder + QStringLiteral("/other"), foreign));
            QFile::remove(file);
            QFile::rename(folder + QStringLiteral("/other"), file);
        } else if (meddling == QLatin1String("write")) {
            QFile f(file);
            if (f.open(QIODevice::ReadWrite)) f.write(foreign);
        } else {
            QFile::remove(file);
        }
        QVERIFY(held->bytes() == original);

        const QString mark = path(QStringLiteral("mark-") + meddling);
        qputenv(kRole, "mark");
        const bool started = held->start({mark, QStringLiteral("two words")}, dir_.path());
        qunsetenv(kRole);
        QVERIFY(started);
        QTRY_VERIFY_WITH_TIMEOUT(fileBytes(mark).count('\n') == 3, 30000);
        QCOMPARE(QString::fromUtf8(fileBytes(mark)).split(QLatin1Char('\n')).mid(0, 3),
                 (QStringList{mark, QStringLiteral("two words"), QDir(dir_.path()).absolutePath()}));
    }

    void aHeldProgramLetGoIsFreeAgain() {
        const QString file = path(QStringLiteral("UpFornixa"));
        QVERIFY(writeBytes(file, "bytes"));
        {
            const std::unique_ptr<platform::HeldProgram> held = platform::HeldProgram::open(file);
            QVERIFY(held);
            QCOMPARE(held->bytes(), QByteArray("bytes"));
        }
        QVERIFY(QFile::remove(file));
        QVERIFY(!platform::HeldProgram::open(file));
        QVERIFY(!platform::HeldProgram::open(dir_.path())); // a folder is no program
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray role = qgetenv(kRole);
    if (role == "reader") return readerRole(app.arguments().mid(1));
    if (role == "mark") return markRole(app.arguments().mid(1));
    PlatformFilesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "PlatformFilesTest.moc"
