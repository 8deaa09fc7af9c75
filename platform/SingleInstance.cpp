#include "platform/SingleInstance.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

namespace fx::platform {

namespace {
const QByteArray kRequest = QByteArrayLiteral("ACTIVARE\n");

// The locks the copies of this process hold (one per title in a program; tests make several).
QSet<QString>& heldHere() {
    static QSet<QString> held;
    return held;
}

// A lock that names this very process as its holder, and that no copy in it holds, was left by a
// copy that died and whose process number has come round again to this one (after the computer
// restarted, or at once under Wine, which hands out the same numbers in the same order): nobody
// holds it, and it is taken over. Any other holder that still runs keeps it.
bool takeOverOwnNumber(QLockFile& lock, const QString& path) {
    if (heldHere().contains(path)) return false;
    qint64 pid = 0;
    QString host, application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid != QCoreApplication::applicationPid() ||
        host != QSysInfo::machineHostName())
        return false;
    return lock.removeStaleLockFile() && lock.tryLock(0);
}
} // namespace

SingleInstance::SingleInstance(const QString& applicationTitle, QObject* parent)
    : QObject(parent), path_(socketPath(applicationTitle)) {}

SingleInstance::~SingleInstance() {
    if (lock_) heldHere().remove(path_);
}

QString SingleInstance::socketPath(const QString& applicationTitle) {
    const QString folder = runtimeFolder();
    if (folder.isEmpty()) return {};
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString name = applicationTitle + QLatin1Char('-') + userName();
    name.replace(unsafe, QStringLiteral("_"));
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

bool SingleInstance::claim() {
    if (server_) return true;
    if (path_.isEmpty()) {
        // no folder of the user's own: this copy runs, unguarded rather than on a shared name
        qWarning("single instance: no runtime folder of this user's own; another copy is not detected");
        return true;
    }
    lock_ = std::make_unique<QLockFile>(path_ + QStringLiteral(".lock"));
    // a lock left by a copy that died is taken over (QLockFile checks that its process is gone)
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0) && !takeOverOwnNumber(*lock_, path_)) {
        lock_.reset();
        return false;
    }
    heldHere().insert(path_);
    // the lock is ours, so a socket file still there is one a dead copy left behind
    QLocalServer::removeServer(path_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // no socket: this copy still runs alone, it only cannot be called forward
        qWarning("single instance: cannot listen on %s: %s", qPrintable(path_),
                 qPrintable(server_->errorString()));
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    return true;
}

bool SingleInstance::askFirstToComeForward(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QLocalSocket socket;
        socket.connectToServer(path_);
        if (socket.waitForConnected(qMax<qint64>(1, timeoutMs - timer.elapsed()))) {
            socket.write(kRequest);
            const bool sent = socket.waitForBytesWritten(qMax<qint64>(1, timeoutMs - timer.elapsed()));
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(50); // the first copy holds the lock but is not listening yet
    }
    return false;
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // the asking copy writes one line and goes: read what came whenever the socket says so
        auto drain = [this, socket] {
            while (socket->canReadLine())
                if (socket->readLine() == kRequest) emit comeForwardRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, drain);
        connect(socket, &QLocalSocket::disconnected, this, [socket, drain] {
            drain();
            socket->deleteLater();
        });
        drain();
    }
}

} // namespace fx::platform
