// The desktop services of the shell: one copy per user, the save file type.

#include "platform/Platform.h"
#include "platform/SaveFileType.h"
#include "platform/SingleInstance.h"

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

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void makeOld(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
}

bool isOld(const QString& path) {
    return QFileInfo(path).lastModified().date().year() == 2001;
}

} // namespace

class PlatformShellTest : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

private Q_SLOTS:
    void initTestCase() {
        qputenv("XDG_RUNTIME_DIR", tmp.filePath(QStringLiteral("runtime")).toLocal8Bit());
        QDir().mkpath(tmp.filePath(QStringLiteral("runtime")));
        qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("data")).toLocal8Bit());
    }

    void oneCopyPerUser() {
        QString socket;
        {
            SingleInstance first(QStringLiteral("FornixaTest"));
            QVERIFY(first.claim());
            socket = SingleInstance::socketPath(QStringLiteral("FornixaTest"));
            QVERIFY(socket.startsWith(tmp.filePath(QStringLiteral("runtime"))));
            QSignalSpy forward(&first, &SingleInstance::comeForwardRequested);

            SingleInstance second(QStringLiteral("FornixaTest"));
            QVERIFY(!second.claim());
            QVERIFY(second.askFirstToComeForward());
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
        QVERIFY(!lonely.askFirstToComeForward(300));
        QVERIFY(t.elapsed() < 1000);
    }

    void saveFileTypeIsRegisteredOnce() {
        const QString root = tmp.filePath(QStringLiteral("data"));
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
        QVERIFY(bytesOf(desktop).contains("\nExec=" + tmp.filePath(QStringLiteral("nou/fornixa")).toUtf8() +
                                          " %f\n"));
    }

    void execPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/fornixa/fornixa"
                               << "/opt/fornixa/fornixa";
        QTest::newRow("blank") << "/home/ana/Program Primarie/fornixa"
                               << "\"/home/ana/Program Primarie/fornixa\"";
        QTest::newRow("dollar") << "/srv/a$b/fornixa"
                                << "\"/srv/a\\\\$b/fornixa\"";
        QTest::newRow("quote") << "/srv/a\"b/fornixa"
                               << "\"/srv/a\\\\\"b/fornixa\"";
        QTest::newRow("backslash") << "/srv/a\\b/fornixa"
                                   << "\"/srv/a\\\\\\\\b/fornixa\"";
        QTest::newRow("percent") << "/srv/100%/fornixa"
                                 << "\"/srv/100%%/fornixa\"";
    }
    void execPath() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(desktopExecPath(path), exec);
    }
};

QTEST_GUILESS_MAIN(PlatformShellTest)
#include "PlatformShellTest.moc"
