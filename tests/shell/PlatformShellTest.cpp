// The desktop services of the shell: one copy per user, the save file type, deleting a tree.

#include "platform/Platform.h"
#include "platform/SaveFileType.h"
#include "platform/SingleInstance.h"
#include "store/ProgramFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace fx::platform;

namespace {

// An unreadable file and an empty one both come back as an empty array, so a missing file shows up
// as a failed check in the caller.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void makeOld(const QString& path) {
    QFile f(path);
    // ReadWrite does not truncate, so the content stays as registered and just the time changes. A
    // failed QVERIFY leaves this helper only, not the test that called it.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
}

// A rewritten file carries today's date, and a missing one has an invalid date whose year is 0, so
// both count as not old.
bool isOld(const QString& path) {
    return QFileInfo(path).lastModified().date().year() == 2001;
}

} // namespace

class PlatformShellTest : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

private Q_SLOTS:
    // Runs once before the tests, so the paths they use lie under tmp and not in the user's own
    // folders. No test makes the data folder: registration has to make it.
    void initTestCase() {
        qputenv("XDG_RUNTIME_DIR", tmp.filePath(QStringLiteral("runtime")).toLocal8Bit());
        QDir().mkpath(tmp.filePath(QStringLiteral("runtime")));
        qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("data")).toLocal8Bit());
    }

    // A tree given as a link, or holding links, loses the links only: what they lead to stays,
    // everywhere a tree is deleted (report folders, scratch folders, DataBAK, the save file's folder).
    void deleteTreeLeavesWhatLinksLeadTo_data() {
        QTest::addColumn<QString>("shape");
        QTest::newRow("the tree is a link") << "link";
        QTest::newRow("a link to a folder inside") << "inner folder";
        QTest::newRow("a link to a file inside") << "inner file";
        QTest::newRow("a scratch folder's name taken by a link") << "scratch";
    }
    void deleteTreeLeavesWhatLinksLeadTo() {
        QFETCH(QString, shape);
        QTemporaryDir dir;
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QDir().mkpath(outside + QStringLiteral("/sub"));
        for (const QString& f :
             {outside + QStringLiteral("/a.txt"), outside + QStringLiteral("/sub/b.txt")}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not the program's") > 0);
        }
        const QString tree = dir.filePath(QStringLiteral("Temp/GMT0"));
        QDir().mkpath(QFileInfo(tree).absolutePath());
        if (shape == QLatin1String("link") || shape == QLatin1String("scratch")) {
            QVERIFY(QFile::link(outside, tree));
        } else {
            QDir().mkpath(tree);
            QVERIFY(QFile::link(shape == QLatin1String("inner folder") ? outside
                                                                       : outside + QStringLiteral("/a.txt"),
                                tree + QStringLiteral("/legatura")));
        }
        if (shape == QLatin1String("scratch")) {
            const QString made =
                fx::scratchFolder(dir.filePath(QStringLiteral("Temp")), QStringLiteral("GMT"));
            QCOMPARE(made, tree);
            QVERIFY(QFileInfo(made).isDir() && !QFileInfo(made).isSymLink());
        } else {
            QVERIFY(deleteTree(tree));
            QVERIFY(!QFileInfo::exists(tree) && !QFileInfo(tree).isSymLink());
        }
        QCOMPARE(bytesOf(outside + QStringLiteral("/a.txt")), QByteArray("not the program's"));
        QCOMPARE(bytesOf(outside + QStringLiteral("/sub/b.txt")), QByteArray("not the program's"));
    }

    void oneCopyPerUser() {
        QString socket;
        {
            // The inner scope destroys this copy before the last claim is tried.
            SingleInstance first(QStringLiteral("FornixaTest"));
            QVERIFY(first.claim());
            socket = SingleInstance::socketPath(QStringLiteral("FornixaTest"));
            QVERIFY(socket.startsWith(tmp.filePath(QStringLiteral("runtime"))));
            QSignalSpy forward(&first, &SingleInstance::comeForwardRequested);

            SingleInstance second(QStringLiteral("FornixaTest"));
            QVERIFY(!second.claim());
            QVERIFY(second.askFirstToComeForward());
            // wait() succeeds only for a signal emitted while it runs the event loop, so the
            // request must still be on its way when the asking returns.
            QVERIFY(forward.wait(2000));
            QCOMPARE(forward.size(), 1);

            // another title is another program
            SingleInstance other(QStringLiteral("AltProgram"));
            QVERIFY(other.claim());
        }
        // the first copy has ended: the next one is first again
        SingleInstance next(QStringLiteral("FornixaTest"));
        QVERIFY(next.claim());
    }

    // A copy that died left its lock; the number of its process has come round to this one (after
    // a restart of the computer; under Wine at once): that lock holds nobody back. A lock of a
    // copy that still runs, in this process too, still does.
    void aLockLeftUnderThisProcesssNumberIsTakenOver() {
        const QString lock = SingleInstance::socketPath(QStringLiteral("Pierdut")) + QStringLiteral(".lock");
        QFile left(lock);
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n" +
                   QCoreApplication::applicationName().toUtf8() + "\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n\n");
        left.close();
        SingleInstance again(QStringLiteral("Pierdut"));
        QVERIFY(again.claim());
        SingleInstance second(QStringLiteral("Pierdut"));
        QVERIFY(!second.claim());

        // the same number on another computer's lock (a shared home folder): kept
        const QString foreign =
            SingleInstance::socketPath(QStringLiteral("Altundeva")) + QStringLiteral(".lock");
        QFile other(foreign);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(QByteArray::number(QCoreApplication::applicationPid()) + "\nfornixa\nalt-calculator\n\n");
        other.close();
        SingleInstance elsewhere(QStringLiteral("Altundeva"));
        QVERIFY(!elsewhere.claim());
    }

    // An installed program (the package's, under /usr) keeps its data in the user's folder even
    // when the user may write the program's folder (root); a copy in a folder of its own keeps
    // them beside it.
    void programFolderOfAnInstalledProgram() {
        const QString mine =
            QDir::cleanPath(tmp.filePath(QStringLiteral("data")) + QStringLiteral("/fornixa"));
        QCOMPARE(programFolderFor(QStringLiteral("/usr/bin")), mine);
        QCOMPARE(programFolderFor(QStringLiteral("/usr/local/bin/")), mine);
        QVERIFY(QFileInfo(mine).isDir());
        const QString own = tmp.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(own));
        QCOMPARE(programFolderFor(own), own);
    }

    void askingWithNobodyThereGivesUp() {
        SingleInstance lonely(QStringLiteral("Nimeni"));
        QElapsedTimer t;
        t.start();
        // Nobody has claimed this title, so the call must return false by itself and not block the
        // start; the second allowed below leaves room for a slow machine.
        QVERIFY(!lonely.askFirstToComeForward(300));
        QVERIFY(t.elapsed() < 1000);
    }

    void saveFileTypeIsRegisteredOnce() {
        const QString root = tmp.filePath(QStringLiteral("data"));
        // The blank in the folder name forces quotes in the Exec line. The program file itself is
        // never made, so registration must work from the path alone.
        const QString program = tmp.filePath(QStringLiteral("Program Primarie/fornixa"));
        const QByteArray icon = QByteArrayLiteral("\x89PNG icon");
        QVERIFY(registerSaveFileType(program, icon));

        const QString mime = root + QStringLiteral("/mime/packages/fornixa-save.xml");
        const QString desktop = root + QStringLiteral("/applications/fornixa.desktop");
        const QString mimeIcon =
            root + QStringLiteral("/icons/hicolor/48x48/mimetypes/application-x-fornixa-save.png");
        const QByteArray xml = bytesOf(mime);
        QVERIFY(xml.contains("type=\"application/x-fornixa-save\""));
        QVERIFY(xml.contains("<glob pattern=\"*.g21\"/>"));
        const QByteArray entry = bytesOf(desktop);
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        // The leading newline ties the key to the start of a line, and %f stays outside the
        // quotes.
        QVERIFY(entry.contains("\nExec=\"" + program.toUtf8() + "\" %f\n"));
        QVERIFY(entry.contains("\nMimeType=application/x-fornixa-save;\n"));
        QCOMPARE(bytesOf(mimeIcon), icon);

        // every start registers again: nothing is written when nothing changed
        for (const QString& f : {mime, desktop, mimeIcon})
            makeOld(f);
        QVERIFY(registerSaveFileType(program, icon));
        for (const QString& f : {mime, desktop, mimeIcon})
            QVERIFY2(isOld(f), qPrintable(f));
        // the program moved: only its entry changes
        QVERIFY(registerSaveFileType(tmp.filePath(QStringLiteral("nou/fornixa")), icon));
        QVERIFY(isOld(mime) && isOld(mimeIcon) && !isOld(desktop));
        // This path needs no quotes, unlike the first one.
        QVERIFY(bytesOf(desktop).contains("\nExec=" + tmp.filePath(QStringLiteral("nou/fornixa")).toUtf8() +
                                          " %f\n"));
    }

    // The desktop's "open": what the desktop's opener says. It is missing (the machine as a bare
    // set-up leaves it), finds no program for the file, opens it, or starts a program that stays
    // (taken as opened, and left running). The path reaches it as it is, whatever it holds.
    void openWithDesktop_data() {
        QTest::addColumn<QString>("opener"); // the script of a stand-in xdg-open; empty: none
        QTest::addColumn<bool>("opened");
        QTest::newRow("no opener") << QString() << false;
        QTest::newRow("no program for the file") << "exit 3" << false;
        QTest::newRow("the action failed") << "exit 4" << false;
        QTest::newRow("opened") << "exit 0" << true;
        QTest::newRow("a program that stays") << "/bin/sleep 5; exit 4" << true;
    }
    void openWithDesktop() {
        QFETCH(QString, opener);
        QFETCH(bool, opened);
        QTemporaryDir bin;
        const QString seen = bin.filePath(QStringLiteral("seen"));
        if (!opener.isEmpty()) {
            QFile script(bin.filePath(QStringLiteral("xdg-open")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(("#!/bin/sh\nprintf '%s' \"$1\" >\"" + seen + "\"\n" + opener + "\n").toUtf8());
            script.close();
            QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit()); // sh is found by its full path
        const QString document = tmp.filePath(QStringLiteral("Dispozitie \"nr. 1\" $(date) ;.rtf"));
        QElapsedTimer took;
        took.start();
        const bool result = fx::platform::openWithDesktop(document);
        qputenv("PATH", path);
        QCOMPARE(result, opened);
        QVERIFY(took.elapsed() < 4000);
        if (!opener.isEmpty()) QCOMPARE(QString::fromUtf8(bytesOf(seen)), document);
    }

    void execPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/fornixa/fornixa"
                               << "/opt/fornixa/fornixa";
        QTest::newRow("blank") << "/home/ana/Program Primarie/fornixa"
                               << "\"/home/ana/Program Primarie/fornixa\"";
        // Two levels of escaping: the Exec quoting turns $ into \$, then the string value of a
        // desktop entry doubles the backslash, giving \\$ in the file.
        QTest::newRow("dollar") << "/srv/a$b/fornixa"
                                << "\"/srv/a\\\\$b/fornixa\"";
        QTest::newRow("quote") << "/srv/a\"b/fornixa"
                               << "\"/srv/a\\\\\"b/fornixa\"";
        // One backslash becomes two by the quoting and four by the string value.
        QTest::newRow("backslash") << "/srv/a\\b/fornixa"
                                   << "\"/srv/a\\\\\\\\b/fornixa\"";
        // A lone % would start a field code such as %f, so it is doubled.
        QTest::newRow("percent") << "/srv/100%/fornixa"
                                 << "\"/srv/100%%/fornixa\"";
    }
    void execPath() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(desktopExecPath(path), exec);
    }
};

// Runs on QCoreApplication: no display is needed, yet the signal spy has its event loop.
QTEST_GUILESS_MAIN(PlatformShellTest)
#include "PlatformShellTest.moc"
