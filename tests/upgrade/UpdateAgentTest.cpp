// The update agent against a web server of the test: the list, the dialog's answer, the download
// into the program folder, the failures, and the agent's own end (its file removed); then the
// agent program itself: its self-removal, too few values, and a second copy that ends at once.

#include "upgrade/agent/UpdateAgent.h"
#include "platform/Platform.h"
#include "store/IniFile.h"
#include "store/NetworkSettings.h"
#include "support/Files.h"
#include "support/TestWebServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;
using namespace fx::upgrade;

namespace {

// Stands in for the agent's window, so a test can answer the agent and read back what it showed.
// Texts are gathered in the order they come; the bar and the notification are ignored. accept
// starts as false, so a test that wants the download must set it before start().
struct ScriptedView final : AgentView {
    bool accept = false;
    QStringList statuses, tips, messages;
    int dialogs = 0;
    qint64 shownRunning = 0, shownNewest = 0;
    QStringList shownChanges;
    void setTip(const QString& t) override { tips << t; }
    void setStatus(const QString& t) override { statuses << t; }
    void setBar(int, int) override {}
    void showNotification() override {}
    void hideNotification() override {}
    // Gives the prepared answer at once and keeps the values of the latest question; the count
    // shows how often the agent asked.
    bool askToUpdate(qint64 running, qint64 newest, const QStringList& changes) override {
        ++dialogs;
        shownRunning = running;
        shownNewest = newest;
        shownChanges = changes;
        return accept;
    }
    void message(const QString& title, const QString& text, int) override { messages << title + ": " + text; }
};

// Returns void because a failed QVERIFY leaves the function with a plain return; the failure still
// counts against the running test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(test::writeBytes(path, bytes));
}

// Has no markup at its start, unlike the page served at /page, so the agent takes it for a
// program. The whole and the broken-off download serve these same bytes.
const QByteArray kNewVersion = QByteArray(5000, 'n');

} // namespace

class UpdateAgentTest : public QObject {
    Q_OBJECT
private slots:
    // The column ends separates two courses: with true the agent finishes by itself and removes
    // its file, with false it shows an error and stays open until close(). An empty message means
    // that none is expected.
    void agent_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<bool>("ends");
        // Newest first, with CR LF line ends. Against the running 1.0061 the changes to show are
        // "trei" and "doi"; "unu" belongs to the running version and is left out. FILE stands
        // under the second version, yet serves the update to 1.0063.
        const QByteArray newer =
            "[93]\r\nVER=1.0063\r\n//trei\r\nVER=1.0062\r\n//doi\r\nFILE=WEB/v/UpFornixa\r\n"
            "VER=1.0061\r\n//unu\r\n";
        // The first VER decides: it equals the running 1.0061, so the 1.0062 further down starts
        // no update, although an address follows it.
        QTest::newRow("up to date") << QByteArray("[93]\nVER=1.0061\n//x\nVER=1.0062\nFILE=WEB/v/UpFornixa\n")
                                    << true << UpdateAgent::kUpToDate << "" << false << true;
        // A newer version without a FILE line cannot be fetched; it counts as up to date, not as
        // an error.
        QTest::newRow("newer, no address")
            << QByteArray("[93]\nVER=1.0062\n") << true << UpdateAgent::kUpToDate << "" << false << true;
        QTest::newRow("newer, accepted")
            << newer << true << UpdateAgent::kUpdating
            << "Actualizare program: Redeschideti programul pentru a fi actualizat!" << true << true;
        // The last status is the updating one although the answer is no; what differs from the
        // accepted row is that nothing is written and no message comes.
        QTest::newRow("newer, refused") << newer << false << UpdateAgent::kUpdating << "" << false << true;
        // The address has a host but no path, so there is no file name to compare.
        QTest::newRow("no file name in the address")
            << QByteArray("[93]\nVER=1.0062\nFILE=http://abc\n") << true << UpdateAgent::kUpdating
            << "Actualizare program: Eroare la actualizare!" << false << false;
        // Bytes that arrived before the break must not stay at UpFornixa, where they would look
        // like a finished download.
        QTest::newRow("download broken off")
            << QByteArray("[93]\nVER=1.0062\nFILE=WEB/broken/UpFornixa\n") << true << UpdateAgent::kUpdating
            << "Actualizare program: Eroare la actualizare!" << false << false;
        // The server answers this address and the file name is right, so the refusal has to come
        // from the content.
        QTest::newRow("download is a web page")
            << QByteArray("[93]\nVER=1.0062\nFILE=WEB/page/UpFornixa\n") << true << UpdateAgent::kUpdating
            << "Actualizare program: Eroare la actualizare!" << false << false;
        // The lines after the page's first one would read as a newer version, 2; the page mark at
        // the start outweighs them.
        QTest::newRow("the list is a web page") << QByteArray("<!DOCTYPE html>\n[93]\nVER=2\n") << true
                                                << UpdateAgent::kNoConnection << "" << false << true;
        // The head alone is a valid list with a newer version. The 300 * 1024 = 307200 slashes
        // after it make the agent refuse the whole answer instead of reading its beginning.
        QTest::newRow("the list is too long to be one")
            << QByteArray("[93]\nVER=1.0062\nFILE=WEB/v/UpFornixa\n") + QByteArray(300 * 1024, '/') << true
            << UpdateAgent::kNoConnection << "" << false << true;
        // Letter case in the address does not matter, while the file is still expected under the
        // spelling UpFornixa.
        QTest::newRow("the name in other letters")
            << QByteArray("[93]\nVER=1.0062\nFILE=WEB/v/upfornixa\n") << true << UpdateAgent::kUpdating
            << "Actualizare program: Redeschideti programul pentru a fi actualizat!" << true << true;
    }
    void agent() {
        QFETCH(QByteArray, list);
        QFETCH(bool, accept);
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(bool, downloaded);
        QFETCH(bool, ends);
        QTemporaryDir dir;
        test::TestWebServer web;
        // The server's address is known only once it has been constructed, so the rows carry the
        // mark WEB and it is filled in here.
        list.replace("WEB", web.url().toLatin1());
        web.serve(QStringLiteral("/demo/UpList.php"), list);
        web.serve(QStringLiteral("/v/UpFornixa"), kNewVersion);
        web.serve(QStringLiteral("/v/upfornixa"), kNewVersion);
        web.serve(QStringLiteral("/page/UpFornixa"), "<!DOCTYPE html><p>eroare</p>");
        web.serveBroken(QStringLiteral("/broken/UpFornixa"), kNewVersion);
        const QString self = dir.filePath(platform::updateAgentFileName());
        // The content does not matter, as the agent runs inside the test; the file is there so
        // that its removal can be seen.
        writeFile(self, "agent");
        ScriptedView view;
        view.accept = accept;
        // The request checked below shows where the values go: "93" to pr, "1.0061" to ver, "-1"
        // to nj and "VALEA MARE" to lc. The last argument shortens the agent's three timers.
        UpdateAgent agent(self, {"93", "1.0061", "-1", "VALEA MARE"}, web.url(), view, {1, 1, 1});
        QSignalSpy finished(&agent, &UpdateAgent::finished);
        agent.start();
        // A row that does not end emits no finished, so waiting for it would run into the time
        // limit; there the error message is the sign that the run is over.
        if (ends)
            QVERIFY(finished.wait(10000));
        else
            QTRY_VERIFY_WITH_TIMEOUT(!view.messages.isEmpty(), 10000);

        // value(0) gives an empty string when no request came, so the compare fails with both
        // texts printed instead of stopping on a bad index.
        QCOMPARE(web.requests().value(0),
                 QStringLiteral("/demo/UpList.php?pr=93&nj=-1&lc=VALEA%20MARE&ver=1.0061"));
        QCOMPARE(web.userAgents().value(0), QStringLiteral("Actualizare"));
        QCOMPARE(view.statuses.last(), status);
        QCOMPARE(view.messages.value(0), message);
        QCOMPARE(test::fileBytes(dir.filePath(QStringLiteral("UpFornixa"))),
                 downloaded ? kNewVersion : QByteArray());
        // The agent writes info.txt while it works; it must be gone whether the run succeeded or
        // failed.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("info.txt"))));
        QCOMPARE(QFile::exists(self), !ends); // after a failed download it waits for "Inchide."
        // The second half holds for accepted rows with a message and for the refused row without
        // one (true == true), so the rows with the updating status all expect exactly one
        // question.
        if (status == UpdateAgent::kUpdating && message.isEmpty() == !accept) {
            QCOMPARE(view.dialogs, 1);
        }
        // Versions reach the view as whole numbers without the point: 1.0061 becomes 10061 and
        // 1.0063 becomes 10063.
        if (view.dialogs && list.startsWith("[93]\r\n")) {
            QCOMPARE(view.shownRunning, qint64(10061));
            QCOMPARE(view.shownNewest, qint64(10063));
            QCOMPARE(view.shownChanges, (QStringList{"trei", "doi"}));
        }
        // close() emits finished before it returns, so the count is checked at once; 1 also shows
        // that nothing was emitted earlier.
        if (!ends) {
            agent.close();
            QCOMPARE(finished.count(), 1);
            QCOMPARE(view.tips.last(), QStringLiteral("Inchidere Actualizare."));
        }
    }

    // The list chooses an address, never the file written: a list that names another file of the
    // program folder, or one outside it, gets nothing written, and the settings that hold the
    // program's servers stay as they were.
    void aListNamesNoOtherFile_data() {
        QTest::addColumn<QString>("address"); // WEB: the test's web server
        QTest::newRow("the local settings file") << "WEB/v/Local.set";
        QTest::newRow("the program") << "WEB/v/fornixa";
        // %2F is an encoded slash: decoded, the name becomes "../x" and leads out of the program
        // folder.
        QTest::newRow("a folder up") << "WEB/v/..%2Fx";
        QTest::newRow("a folder up, plain") << "WEB/v/../x";
        QTest::newRow("an absolute path") << "WEB/v/%2Ftmp%2Fx";
        QTest::newRow("the machine settings file") << "WEB/v/GMT.dII";
        // A check of the name's beginning alone would let this one through.
        QTest::newRow("the name with more after it") << "WEB/v/UpFornixa.sh";
    }
    void aListNamesNoOtherFile() {
        QFETCH(QString, address);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("program"));
        // The program folder sits one level down, so a file written beside it still lands where
        // the last check looks.
        QDir().mkpath(program);
        test::TestWebServer web;
        address.replace(QStringLiteral("WEB"), web.url());
        web.serve(QStringLiteral("/demo/UpList.php"), "[93]\nVER=1.0062\nFILE=" + address.toLatin1() + "\n");
        // Reads as a settings file with another WEB address, so its arrival in Local.set would
        // change where the program connects.
        const QByteArray hostile =
            "[93]\nCHEIE_ACTUALIZARE=" + QByteArray(64, 'a') + "\n[RETEA]\nWEB=http://x\n";
        // Encoded and resolved forms are both served, so that a missing page is not what brings
        // the download error.
        for (const QString& path :
             {QStringLiteral("/v/Local.set"), QStringLiteral("/v/fornixa"), QStringLiteral("/x"),
              QStringLiteral("/v/..%2Fx"), QStringLiteral("/v/%2Ftmp%2Fx"), QStringLiteral("/v/GMT.dII"),
              QStringLiteral("/v/UpFornixa.sh")})
            web.serve(path, hostile);
        const QByteArray local = "[RETEA]\r\nWEB=" + web.url().toLatin1() + "\r\n";
        writeFile(program + QStringLiteral("/Local.set"), local);
        writeFile(program + QStringLiteral("/fornixa"), "the program");
        const QString self = program + QLatin1Char('/') + platform::updateAgentFileName();
        writeFile(self, "agent");
        ScriptedView view;
        view.accept = true;
        UpdateAgent agent(self, {"93", "1.0061", "-1", "X"}, web.url(), view, {1, 1, 1});
        agent.start();
        QTRY_VERIFY_WITH_TIMEOUT(!view.messages.isEmpty(), 10000);
        QCOMPARE(view.messages, QStringList{"Actualizare program: Eroare la actualizare!"});
        QCOMPARE(agent.outcome(), UpdateAgent::Outcome::DownloadFailed);
        agent.close();
        // entryList() sorts by name without regard to case, hence fornixa before Local.set. The
        // agent's file is still there after close(): a failed download does not remove it.
        QCOMPARE(QDir(program).entryList(QDir::Files),
                 (QStringList{platform::updateAgentFileName(), "fornixa", "Local.set"}));
        QCOMPARE(test::fileBytes(program + QStringLiteral("/Local.set")), local);
        QCOMPARE(test::fileBytes(program + QStringLiteral("/fornixa")), QByteArray("the program"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

    // What stands at a name the agent writes, a link to a file elsewhere included, goes first:
    // the agent's writes never follow it, and the file it led to stays as it was.
    void linksAtItsNamesAreNeverFollowed() {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("program"));
        QDir().mkpath(program);
        const QString outside = dir.filePath(QStringLiteral("outside.txt"));
        writeFile(outside, "someone else's");
        QVERIFY(QFile::link(outside, program + QStringLiteral("/info.txt")));
        QVERIFY(QFile::link(outside, program + QStringLiteral("/UpFornixa")));
        test::TestWebServer web;
        web.serve(QStringLiteral("/demo/UpList.php"),
                  "[93]\nVER=1.0062\nFILE=" + web.url().toLatin1() + "/v/UpFornixa\n");
        web.serve(QStringLiteral("/v/UpFornixa"), kNewVersion);
        const QString self = program + QLatin1Char('/') + platform::updateAgentFileName();
        writeFile(self, "agent");
        ScriptedView view;
        view.accept = true;
        UpdateAgent agent(self, {"93", "1.0061", "-1", "X"}, web.url(), view, {1, 1, 1});
        QSignalSpy finished(&agent, &UpdateAgent::finished);
        agent.start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(agent.outcome(), UpdateAgent::Outcome::Downloaded);
        QCOMPARE(test::fileBytes(outside), QByteArray("someone else's"));
        const QFileInfo downloaded(program + QStringLiteral("/UpFornixa"));
        QVERIFY(!downloaded.isSymLink());
        QCOMPARE(test::fileBytes(downloaded.filePath()), kNewVersion);
        QVERIFY(!QFileInfo(program + QStringLiteral("/info.txt")).isSymLink());
        // QDir::System also lists links whose target is missing, which QDir::Files alone leaves
        // out. The single name shows too that the agent removed its own file.
        QCOMPARE(QDir(program).entryList(QDir::Files | QDir::System), QStringList{"UpFornixa"});
    }

    void noConnectionAndTooFewValues() {
        QTemporaryDir dir;
        const QString self = dir.filePath(platform::updateAgentFileName());
        writeFile(self, "agent");
        {
            ScriptedView view;
            UpdateAgent agent(self, {"93", "1.0061", "-1", "X"}, QStringLiteral("http://127.0.0.1:1"), view,
                              {1, 1, 1});
            QSignalSpy finished(&agent, &UpdateAgent::finished);
            agent.start();
            QVERIFY(finished.wait(10000));
            QCOMPARE(view.statuses.last(), UpdateAgent::kNoConnection);
            QCOMPARE(agent.outcome(), UpdateAgent::Outcome::NoConnection);
        }
        // Written again because the first agent removed it when it ended.
        writeFile(self, "agent");
        ScriptedView view;
        UpdateAgent agent(self, {"93", "1.0061", "-1"}, QStringLiteral("http://127.0.0.1:1"), view,
                          {1, 1, 1});
        QSignalSpy finished(&agent, &UpdateAgent::finished);
        agent.start();
        // wait() counts signals that arrive while it waits, so even this early end has to come
        // after start() has returned.
        QVERIFY(finished.wait(5000));
        QCOMPARE(agent.outcome(), UpdateAgent::Outcome::TooFewValues);
        QVERIFY(view.statuses.isEmpty());
        QVERIFY(QFile::exists(self)); // it ends silently, its file stays
    }

    void closingBeforeTheCheckCancelsIt() {
        QTemporaryDir dir;
        test::TestWebServer web;
        const QString self = dir.filePath(platform::updateAgentFileName());
        writeFile(self, "agent");
        ScriptedView view;
        // 5000 as the second timer holds the request back, so that after 100 ms the agent has
        // started but not yet asked for the list.
        UpdateAgent agent(self, {"93", "1.0061", "-1", "X"}, web.url(), view, {1, 5000, 1});
        QSignalSpy finished(&agent, &UpdateAgent::finished);
        agent.start();
        QTest::qWait(100);
        agent.close();
        QCOMPARE(finished.count(), 1);
        QTest::qWait(200);
        QVERIFY(web.requests().isEmpty());
    }

    // The agent's own program, as the main program starts it.
    void theAgentProgram() {
        QTemporaryDir dir;
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        test::TestWebServer web;
        web.serve(QStringLiteral("/demo/UpList.php"), "[93]\nVER=1.0061\n");
        const QString self = dir.filePath(platform::updateAgentFileName());
        // A copy, because the agent deletes its own file after a whole run. QFile::copy() carries
        // the permissions over, so the copy can be started.
        QVERIFY(QFile::copy(QStringLiteral(FORNIXA_BINARY_DIR "/upgrade/DeVevuv"), self));
        // The arguments hold no server address; the program takes it from Local.set beside it,
        // where the other tests hand web.url() to the constructor.
        IniFile(dir.filePath(QStringLiteral("Local.set")))
            .writeText(NetworkSettings::kSection, NetworkSettings::kWebKey, web.url());
        auto agentProcess = [&](const QString& timers) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("FORNIXA_AGENT_TIMERS"), timers);
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
            p->setProcessEnvironment(env);
            p->setWorkingDirectory(dir.path());
            return p;
        };

        // a second copy brings the first forward and ends at once
        auto first = agentProcess(QStringLiteral("60000,60000,60000"));
        first->start(self, {"93", "1.0061", "-1", "X"});
        QVERIFY(first->waitForStarted());
        // waitForStarted() tells that the process exists, not that another copy can find it yet;
        // the pause leaves time for that.
        QTest::qWait(800);
        auto second = agentProcess(QStringLiteral("10,10,10"));
        second->start(self, {"93", "1.0061", "-1", "X"});
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(web.requests().isEmpty());
        // kill() gives the first copy no chance to remove its file, which the next parts start
        // again. Its end is waited for, since a copy started while it still ran would end at once
        // as a second one.
        first->kill();
        first->waitForFinished();

        // too few values: it ends and its file stays
        auto few = agentProcess(QStringLiteral("10,10,10"));
        few->start(self, {"93", "1.0061"});
        QVERIFY(few->waitForFinished(10000));
        QVERIFY(QFile::exists(self));

        // the whole run: the list fetched, the status shown, the agent's file removed
        auto whole = agentProcess(QStringLiteral("10,10,10"));
        whole->start(self, {"93", "1.0061", "-1", "VALEA MARE"});
        QElapsedTimer t;
        t.start();
        while (whole->state() != QProcess::NotRunning && t.elapsed() < 15000)
            QTest::qWait(50); // the web server answers from this process's event loop
        QCOMPARE(whole->state(), QProcess::NotRunning);
        QCOMPARE(whole->exitCode(), 0);
        // The server has listened since the start of the method, so a single entry also shows that
        // it got no request from the earlier copies.
        QCOMPARE(web.requests(), QStringList{"/demo/UpList.php?pr=93&nj=-1&lc=VALEA%20MARE&ver=1.0061"});
        QVERIFY(!QFile::exists(self));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Local.set"});
    }
};

QTEST_MAIN(UpdateAgentTest)
#include "UpdateAgentTest.moc"
