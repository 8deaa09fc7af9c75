// The real program started twice on a program folder of its own, offscreen: the second copy asks
// the first to come forward and ends at once; the first shows its main window until it is told
// to end, and then closes as the clerk would: the closing action in the log, the scratch root gone.

#include "platform/SingleInstance.h"
#include "store/dbf/DbfTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// FORNIXA_BINARY_DIR has to be a string literal, since the compiler joins it with the rest of the
// path.
const QString kProgram = QStringLiteral(FORNIXA_BINARY_DIR "/fornixa");
const QString kCaption = QStringLiteral("Fornixa  ver.1.0061");

// One copy of the program with the folders of the test; its error output is collected.
class Copy {
public:
    // Two copies built on the same QTemporaryDir get the same folders, which is how the second can
    // find the first; mkpath also succeeds on a folder that exists. Declare the QTemporaryDir
    // before its copies: destruction runs in reverse, so the processes end before their folders
    // are removed.
    explicit Copy(const QTemporaryDir& tmp) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        auto folder = [&](const char* name) {
            const QString path = tmp.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            return path;
        };
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FORNIXA_PROGRAM_DIR"), folder("program"));
        env.insert(QStringLiteral("FORNIXA_MACHINE_DIR"), folder("machine"));
        env.insert(QStringLiteral("FORNIXA_SAVE_ROOTS"), folder("drives"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder("data-home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder("config-home"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder("runtime"));
        // The tests follow the program by its messages on the error output, so the info level of
        // this category is switched on here whatever the caller's settings are.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("fornixa.program.info=true"));
        env.remove(QStringLiteral("FORNIXA_SCREENSHOTS"));
        process.setProcessEnvironment(env);
        process.setProgram(kProgram);
    }
    // A failed QVERIFY leaves the test function at once, perhaps with the program still running;
    // killing it here keeps it from outliving the test.
    ~Copy() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
    void start() { process.start(); }
    // Waits until the error output holds text; false after timeoutMs.
    bool waitFor(const QString& text, int timeoutMs = 10000) {
        QElapsedTimer t;
        t.start();
        while (!output().contains(text)) {
            // The output is read once more before giving up, because the text may have arrived
            // after the loop's own check, for example as the last words of a process that has just
            // ended.
            if (t.elapsed() > timeoutMs || process.state() == QProcess::NotRunning)
                return output().contains(text);
            // Waits in slices of at most 100 ms, so the time limit and the process state are
            // looked at again even when nothing is printed.
            process.waitForReadyRead(100);
        }
        return true;
    }
    // Reading empties the process's buffer, so new text is added to seen_ and the whole output so
    // far is returned. A text that was printed earlier therefore still satisfies a later waitFor.
    QString output() {
        seen_ += QString::fromUtf8(process.readAllStandardError());
        return seen_;
    }
    QProcess process;

private:
    QString seen_;
};

QStringList logActions(const QString& path) {
    QStringList list;
    // Reads the table file directly, without the program. Records count from 1, and deleted ones
    // are still in the file, so they are passed over.
    auto t = fx::dbf::DbfTable::open(path);
    for (qint64 i = 1; i <= t.recordCount(); ++i)
        if (!t.isDeleted(i)) list << t.value(i, u"ACTIUNE").toString();
    return list;
}

} // namespace

class InstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A QSKIP in initTestCase skips the other tests of the class as well.
    void initTestCase() {
        if (!QFileInfo(kProgram).isExecutable()) QSKIP("the program is not built");
    }

    void secondCopyCallsTheFirstForwardAndEnds() {
        QTemporaryDir tmp;
        Copy first(tmp);
        first.start();
        // The second copy is started only after this line; started together, either of the two
        // could become the first.
        QVERIFY2(first.waitFor(QStringLiteral("main window: ") + kCaption), qPrintable(first.output()));

        Copy second(tmp);
        QElapsedTimer t;
        t.start();
        second.start();
        QVERIFY(second.process.waitForFinished(5000));
        // The 5 seconds above only keep a hanging copy from blocking the test; the real demand is
        // less than one second from start to end.
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY2(second.output().contains(QStringLiteral("asked it to come forward: yes")),
                 qPrintable(second.output()));
        QVERIFY(!second.output().contains(QStringLiteral("main window")));
        QVERIFY2(first.waitFor(QStringLiteral("asked to come forward: ") + kCaption, 3000),
                 qPrintable(first.output()));
        // the second copy never got as far as its own private folder
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("program/TMP1"))));

        const QString program = tmp.filePath(QStringLiteral("program"));
        // The scratch folder has to be there while the program runs, otherwise its absence after
        // closing would prove nothing.
        QVERIFY(QFileInfo(program + QStringLiteral("/Temp")).isDir());
        first.process.terminate(); // the session ends: the window closes as the clerk would close it
        QVERIFY(first.process.waitForFinished(10000));
        QCOMPARE(first.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.process.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(program + QStringLiteral("/Temp")));
        // Read after the process has ended, so the closing action is already written. Exactly two
        // entries also show that the second copy logged nothing.
        QCOMPARE(logActions(program + QStringLiteral("/Data/Log.dbf")),
                 QStringList({QStringLiteral("Pornire program"), QStringLiteral("Inchidere Program.")}));
    }

    void aCopyThatDiedDoesNotBlockTheNext() {
        QTemporaryDir tmp;
        {
            Copy crashed(tmp);
            crashed.start();
            QVERIFY(crashed.waitFor(QStringLiteral("main window: ")));
            // kill() leaves the program no chance to tidy up, so whatever it held on disk stays
            // behind for the next copy to deal with.
            crashed.process.kill();
            QVERIFY(crashed.process.waitForFinished(5000));
        }
        Copy next(tmp);
        next.start();
        QVERIFY2(next.waitFor(QStringLiteral("main window: ") + kCaption), qPrintable(next.output()));
        next.process.terminate();
        QVERIFY(next.process.waitForFinished(10000));
        QCOMPARE(next.process.exitCode(), 0);
    }

    // The lock and the socket never lie in a folder where another user could make them first.
    void theLockLivesInAFolderOfTheUsersOwn_data() {
        QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR: "ok", "shared", "missing", "unset"
        QTest::addColumn<bool>("used");
        QTest::newRow("the user's runtime folder") << "ok" << true;
        QTest::newRow("a folder everybody writes in") << "shared" << false;
        QTest::newRow("a folder that is not there") << "missing" << false;
        QTest::newRow("none set") << "unset" << false;
    }
    void theLockLivesInAFolderOfTheUsersOwn() {
        QFETCH(QString, runtime);
        QFETCH(bool, used);
        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("run"));
        QDir().mkpath(folder);
        // Each 7 in 0x7777 stands for read, write and execute, for the owner, the user, the group
        // and others in turn.
        if (runtime == QLatin1String("shared"))
            QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
        // The environment belongs to the whole test process, so the old values are kept. hadXdg is
        // needed because qgetenv gives an empty result both for an unset variable and for one set
        // to nothing.
        const QByteArray home = qgetenv("HOME"), xdg = qgetenv("XDG_RUNTIME_DIR");
        const bool hadXdg = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("HOME", QFile::encodeName(tmp.filePath(QStringLiteral("home"))));
        if (runtime == QLatin1String("unset"))
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime == QLatin1String("missing")
                                                             ? tmp.filePath(QStringLiteral("gone"))
                                                             : folder));
        const QString path = fx::platform::SingleInstance::socketPath(QStringLiteral("Fornixa"));
        // Put back before the first comparison, since a failing QCOMPARE returns at once and would
        // leave the changed values to later tests.
        qputenv("HOME", home);
        if (hadXdg)
            qputenv("XDG_RUNTIME_DIR", xdg);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        const QString chosen = QFileInfo(path).path();
        QCOMPARE(chosen == folder, used);
        // HOME was pointed into the temporary folder, so the fallback is looked for there and not
        // in the home of whoever runs the test.
        if (!used) QCOMPARE(chosen, tmp.filePath(QStringLiteral("home/.cache/fornixa/run")));
        QVERIFY(!(QFileInfo(chosen).permissions() & (QFile::WriteGroup | QFile::WriteOther)));
    }
};

// No QApplication is needed: the windows belong to the started processes, not to this one.
QTEST_GUILESS_MAIN(InstanceTest)
#include "InstanceTest.moc"
