#pragma once
// The reference backup server's network side: TLS connections speaking the remote copy's wire
// (backup/net/Wire.h), one request and one reply each, answered by BackupAccounts.
//
//   BackupServer s(options, accounts);
//   if (!s.listen()) ...;  s.port();
//
// For the program's tests it can misbehave on purpose: stop answering once it has the request,
// or drop the connection half-way through the reply.

#include "backup/net/Wire.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>

#include <memory>

class QSslServer;
class QSslSocket;

namespace fx::server {

class BackupAccounts;

struct ServerOptions {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0;                    // 0: a free port
    QList<QSslCertificate> certificates; // the server's certificate first, then its chain
    QSslKey key;
    qint64 maxRequest = qint64(1) << 30;
    int pingMs = wire::kPingMs;
    enum class Fault { None, StallAfterRequest, DropDuringReply, StallBeforeLetIn } fault = Fault::None;
};

class BackupServer : public QObject {
    Q_OBJECT
public:
    BackupServer(ServerOptions options, BackupAccounts& accounts, QObject* parent = nullptr);
    ~BackupServer() override;

    bool listen();
    quint16 port() const;
    QString errorString() const;

    void setFault(ServerOptions::Fault fault) { options_.fault = fault; }

    // Bytes of application data received on all connections so far (hello included).
    qint64 bytesReceived() const { return bytesReceived_; }

signals:
    void logLine(const QString& line);

private:
    class Session;
    void onConnection();

    ServerOptions options_;
    BackupAccounts& accounts_;
    std::unique_ptr<QSslServer> server_;
    qint64 bytesReceived_ = 0;
};

} // namespace fx::server
