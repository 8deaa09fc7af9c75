#pragma once
// The update agent's work, without its windows: the timers, the update list, the new version's
// download into the program folder, and the end. The windows (tray icon, notification window,
// new-version dialog, messages) are behind AgentView.
//
//   Started -> 4 s -> the command line read -> 5 s -> the list fetched -> the status shown
//   -> (dialog -> download) -> 4 s -> the agent's own file removed, the end.
// "Inchide." (close()) ends it from any state.
//
// In the program folder it writes only the list "info.txt" (deleted once read), the new version
// under its own name ("UpFornixa"), whatever name the list's address ends with, and on Windows its
// batch file "s.bat"; each is made anew, and what stood at that name (a link included) goes first.

#include "platform/WebDownload.h"
#include "upgrade/agent/UpdateList.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace fx::upgrade {

class AgentView {
public:
    virtual ~AgentView() = default;
    virtual void setTip(const QString& text) = 0;       // the tray icon's tip
    virtual void setStatus(const QString& text) = 0;    // the notification window's Descr
    virtual void setBar(int position, int maximum) = 0; // its Bar
    virtual void showNotification() = 0;                // slides in at the screen's corner
    virtual void hideNotification() = 0;
    // The new-version dialog; true on "&Actualizeaza programul".
    virtual bool askToUpdate(qint64 running, qint64 newest, const QStringList& changes) = 0;
    virtual void message(const QString& title, const QString& text, int kind) = 0;
};

struct AgentTimers {
    int timer1 = 4000;  // from the start to reading the command line
    int checkUp = 5000; // to the list
    int closer = 4000;  // from the status to the end
    // FORNIXA_AGENT_TIMERS="a,b,c" in milliseconds replaces them (tests).
    static AgentTimers fromEnvironment();
};

class UpdateAgent : public QObject {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Actualizare");
    static inline const QString kUpdating = QStringLiteral("Actualizare program...");
    static inline const QString kUpToDate = QStringLiteral("Aveti deja ultima versiune a programului.");
    static inline const QString kNoConnection = QStringLiteral("Eroare de conectare.");
    static inline const QString kStopped = QStringLiteral("Oprire fortata.");

    // agentPath: the agent's own file (its folder is the program folder); arguments: the command
    // line after the program's name; webServer: scheme and host of the maker's web server.
    UpdateAgent(QString agentPath, QStringList arguments, QString webServer, AgentView& view,
                AgentTimers timers = {});

    void start();
    // "Inchide.": cancels the check not yet begun, or stops the transfer running; then the end.
    void close();

    enum class Outcome {
        None,
        TooFewValues,
        NoConnection,
        Stopped,
        UpToDate,
        Refused,
        Downloaded,
        DownloadFailed
    };
    Outcome outcome() const { return outcome_; }
    QString folder() const { return folder_; }

signals:
    // The agent is done: the application ends.
    void finished();

private:
    void onTimer1();
    void onCheckUp();
    void onCloser();
    platform::DownloadResult fetch(const QString& url, const QString& file, int barMaximum, qint64 maxBytes);

    QString agentPath_;
    QString folder_;
    QStringList arguments_;
    QString webServer_;
    AgentView& view_;
    AgentTimers timers_;
    QTimer timer1_, checkUp_, closer_;
    bool stop_ = false;
    bool checking_ = false;
    Outcome outcome_ = Outcome::None;
};

} // namespace fx::upgrade
