#include "upgrade/agent/UpdateAgent.h"

#include "base/Prompts.h"
#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>

namespace fx::upgrade {

namespace {
// The list is a few lines of text: an answer much longer is not one.
constexpr qint64 kMaxListBytes = 256 * 1024;

// Makes way for a file the agent writes: whatever stands at its name goes first (its own earlier
// file, or a link, which goes itself and never leads the write elsewhere). False when something
// stays there.
bool makeWay(const QString& path) {
    QFile::remove(path);
    const QFileInfo left(path);
    return !left.exists() && !left.isSymLink();
}
} // namespace

AgentTimers AgentTimers::fromEnvironment() {
    AgentTimers t;
    const QStringList v = qEnvironmentVariable("FORNIXA_AGENT_TIMERS").split(QLatin1Char(','));
    // Without exactly three parts the defaults stay, as when the variable is not set. A part that
    // is no number becomes 0, so its timer fires at once.
    if (v.size() == 3) {
        t.timer1 = v[0].toInt();
        t.checkUp = v[1].toInt();
        t.closer = v[2].toInt();
    }
    return t;
}

UpdateAgent::UpdateAgent(QString agentPath, QStringList arguments, QString webServer, AgentView& view,
                         AgentTimers timers)
    : agentPath_(std::move(agentPath)), arguments_(std::move(arguments)), webServer_(std::move(webServer)),
      view_(view), timers_(timers) {
    for (QTimer* t : {&timer1_, &checkUp_, &closer_})
        t->setSingleShot(true);
    connect(&timer1_, &QTimer::timeout, this, &UpdateAgent::onTimer1);
    connect(&checkUp_, &QTimer::timeout, this, &UpdateAgent::onCheckUp);
    connect(&closer_, &QTimer::timeout, this, &UpdateAgent::onCloser);
}

void UpdateAgent::start() {
    view_.setTip(kTitle);
    timer1_.start(timers_.timer1);
}

void UpdateAgent::onTimer1() {
    folder_ = QFileInfo(agentPath_).absolutePath();
    // onCheckUp reads arguments 0 to 3 without checking again, so fewer must not get past this
    // point.
    if (arguments_.size() < 4) {
        outcome_ = Outcome::TooFewValues; // ends silently; its file stays
        emit finished();
        return;
    }
    checkUp_.start(timers_.checkUp);
}

platform::DownloadResult UpdateAgent::fetch(const QString& url, const QString& file, int barMaximum,
                                            qint64 maxBytes) {
    if (!makeWay(file)) return platform::DownloadResult::CannotCreateFile;
    platform::DownloadOptions o;
    o.clientName = kTitle;
    o.stop = &stop_;
    o.newFile = true;
    o.maxBytes = maxBytes;
    o.onBlock = [this, barMaximum](qint64 blocks) {
        view_.setBar(int(qMin<qint64>(blocks, barMaximum)), barMaximum);
        view_.setTip(QStringLiteral("Am preluat ") + QString::number(blocks) + QStringLiteral("Kb..."));
    };
    view_.setBar(0, barMaximum);
    platform::DownloadResult r = platform::download(url, file, o);
    view_.setTip(QStringLiteral("Finalizare actualizare..."));
    if (r != platform::DownloadResult::Done) return r;
    // an answer that cannot be read back, or a web error page, is no download
    QFile back(file);
    if (!back.open(QIODevice::ReadOnly)) return platform::DownloadResult::CannotCreateFile;
    const bool webPage = back.readLine(4096).trimmed().startsWith("<!");
    back.close();
    if (webPage) {
        QFile::remove(file);
        return platform::DownloadResult::CannotOpenAddress;
    }
    return r;
}

void UpdateAgent::onCheckUp() {
    checking_ = true;
    stop_ = false;
    view_.setBar(0, 3);
    view_.setStatus(kUpdating);
    const QString list = folder_ + QStringLiteral("/info.txt");
    const QString url =
        webServer_ + updateListPath(arguments_[0], arguments_[2], arguments_[3], arguments_[1]);
    const platform::DownloadResult r = fetch(url, list, 2, kMaxListBytes);
    if (outcome_ == Outcome::Stopped) return; // "Inchide." came during the fetch: the agent has ended
    UpdateInfo info;
    if (r == platform::DownloadResult::Done) {
        QFile f(list);
        if (f.open(QIODevice::ReadOnly))
            info = readUpdateList(f.read(kMaxListBytes), arguments_[0], versionNumber(arguments_[1]));
        f.close();
    }
    QFile::remove(list);
    const bool offer = r == platform::DownloadResult::Done && info.newer && !info.file.isEmpty();
    view_.setBar(3, 3);
    if (r == platform::DownloadResult::Stopped) {
        view_.setStatus(kStopped);
        outcome_ = Outcome::Stopped;
    } else if (r != platform::DownloadResult::Done) {
        view_.setStatus(kNoConnection);
        outcome_ = Outcome::NoConnection;
    } else {
        view_.setStatus(offer ? kUpdating : kUpToDate);
        outcome_ = Outcome::UpToDate;
    }
    view_.showNotification();
    if (offer) {
        outcome_ = Outcome::Refused;
        const bool accepted = view_.askToUpdate(versionNumber(arguments_[1]), info.newest, info.changes);
        if (outcome_ == Outcome::Stopped) return; // "Inchide." while the dialog was open
        if (accepted) {
            // the list chooses the address, never the file written: only the new version's own
            // name is downloaded, so that no list replaces the settings, the program or anything
            // outside the program folder
            const QString name = platform::newVersionFileName();
            const platform::DownloadResult d =
                downloadFileName(info.file).compare(name, Qt::CaseInsensitive) != 0
                    ? platform::DownloadResult::CannotOpenAddress
                    : fetch(info.file, folder_ + QLatin1Char('/') + name, info.sizeKb, 0);
            if (outcome_ == Outcome::Stopped) return;
            if (d != platform::DownloadResult::Done) {
                outcome_ = Outcome::DownloadFailed;
                view_.message(QStringLiteral("Actualizare program"), QStringLiteral("Eroare la actualizare!"),
                              kind::Error);
                view_.hideNotification();
                checking_ = false;
                return; // stays in the notification area until "Inchide."
            }
            outcome_ = Outcome::Downloaded;
            view_.message(QStringLiteral("Actualizare program"),
                          QStringLiteral("Redeschideti programul pentru a fi actualizat!"), kind::Warning);
        }
    }
    checking_ = false;
    closer_.start(timers_.closer);
}

// The only place that removes the agent's file; an end through close() leaves it in the folder.
void UpdateAgent::onCloser() {
    view_.hideNotification();
    platform::removeRunningProgram(agentPath_);
    emit finished();
}

void UpdateAgent::close() {
    // All three timers are stopped first, so no later step can begin after the end is announced.
    timer1_.stop();
    checkUp_.stop();
    closer_.stop();
    // Outside a check the outcome is kept, so closing after a failed download still reports
    // DownloadFailed.
    if (checking_) {
        stop_ = true; // the transfer running ends and deletes its partial file
        outcome_ = Outcome::Stopped;
    }
    view_.setTip(QStringLiteral("Inchidere Actualizare."));
    emit finished();
}

} // namespace fx::upgrade
