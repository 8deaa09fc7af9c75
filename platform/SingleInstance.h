#pragma once
// One running copy per user: the first copy holds a lock file and listens on a local socket named
// after the application title and the user; a second copy finds the lock held, asks the first
// through the socket to come forward, and ends.
//
//   SingleInstance instance(QStringLiteral("Fornixa"));
//   if (!instance.claim()) { instance.askFirstToComeForward(); return 0; }
//   QObject::connect(&instance, &SingleInstance::comeForwardRequested, ...);
//
// The socket and the lock live in a folder of the user's that nobody else may write in:
// $XDG_RUNTIME_DIR, else ~/.cache/fornixa/run (made for the user alone) - never a shared folder
// such as /tmp, where another user could take the name first. On Windows the folder is
// %LOCALAPPDATA%\Fornixa\run and the socket a named pipe of that name.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace fx::platform {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& applicationTitle, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Full path of the local socket: <runtime folder>/<title>-<user>; empty when the user has no
    // such folder (the copy then runs without the guard).
    static QString socketPath(const QString& applicationTitle);
    static QString runtimeFolder();

    // True when this is the first copy: the lock is taken and the socket listens.
    bool claim();
    bool isFirst() const { return server_ != nullptr; }

    // A second copy: tells the first to come forward. Gives up after timeoutMs (the first copy
    // may still be starting); true when the request was delivered.
    bool askFirstToComeForward(int timeoutMs = 700);

Q_SIGNALS:
    // The first copy: another copy asked for this one's window.
    void comeForwardRequested();

private:
    void onConnection();

    QString path_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace fx::platform
