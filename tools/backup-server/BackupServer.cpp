/*
 * Runs the network side of the backup: a TLS server gives each accepted connection a Session,
 * which takes one request in blocks, has BackupAccounts answer it and sends the reply in blocks.
 * The frames must come in order: Hello, Offer, the Blocks, then Accept and Next for the reply. A
 * frame out of place, too large or of unknown type ends the connection without a reply. The
 * sessions share the server's options, its byte counter and the accounts.
 */
#include "BackupServer.h"

#include "BackupAccounts.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

namespace fx::server {

using wire::Frame;

// One connection: the hello, the request stream, the reply stream, then the end.
class BackupServer::Session : public QObject {
public:
    // The session is a child of its socket, so deleting the socket after the disconnect also
    // deletes the session and its timer. The timer starts here, so a client that connects and
    // sends nothing is cut off after pingMs.
    Session(BackupServer& server, QSslSocket* socket) : QObject(socket), server_(server), socket_(socket) {
        ping_.setSingleShot(true);
        connect(&ping_, &QTimer::timeout, socket_, [this] { socket_->abort(); });
        connect(socket_, &QSslSocket::readyRead, this, &Session::onReadable);
        // deleteLater matters because abort() can raise this signal while onReadable is still
        // running; the objects must outlive that call.
        connect(socket_, &QSslSocket::disconnected, socket_, &QObject::deleteLater);
        connect(socket_, &QSslSocket::errorOccurred, socket_, [this] { socket_->abort(); });
        ping_.start(server_.options_.pingMs);
    }

private:
    void send(Frame t, const QByteArray& payload = {}) { socket_->write(wire::frame(t, payload)); }

    void onReadable() {
        const QByteArray bytes = socket_->readAll();
        server_.bytesReceived_ += bytes.size();
        in_.append(bytes);
        ping_.start(server_.options_.pingMs);
        // One read may bring several frames or only part of one. The loop takes the complete ones,
        // and the rest waits in in_ for the next read.
        while (std::optional<wire::FrameBuffer::Item> f = in_.next()) {
            if (!handle(f->type, f->payload)) {
                socket_->abort();
                return;
            }
        }
        if (in_.bad()) socket_->abort();
    }

    bool handle(Frame type, const QByteArray& payload) {
        const auto fault = server_.options_.fault;
        switch (type) {
        case Frame::Hello: {
            wire::PayloadReader r(payload);
            const quint8 version = r.byte();
            user_ = r.text();
            room_ = r.text();
            // The fields are read in the order they were sent, and ok() is asked once after the
            // last. A second Hello is refused, so user and room cannot change in mid-connection.
            if (!r.ok() || version != wire::kVersion || helloSeen_) return false;
            helloSeen_ = true;
            if (fault == ServerOptions::Fault::StallBeforeLetIn) {
                stall();
                return true;
            }
            send(Frame::LetIn);
            return true;
        }
        case Frame::Offer: {
            wire::PayloadReader r(payload);
            // The size is compared while still unsigned; converted first, a huge value could turn
            // negative and pass the limit.
            const quint64 size = r.size();
            if (!r.ok() || !helloSeen_ || offered_ || size > quint64(server_.options_.maxRequest))
                return false;
            offered_ = true;
            expected_ = qint64(size);
            request_.reserve(expected_);
            send(Frame::Accepted);
            // An empty request brings no Block that would start the answer, so it starts here.
            // BackupAccounts finds no "/END" in it and replies that the request is not recognised.
            if (expected_ == 0) answer();
            return true;
        }
        // Each Block short of the announced size is answered with More, and the one that completes
        // it starts the answer. With 10 bytes offered, blocks of 6 and 4 bring More and then
        // Received; a second block of 5 would end the connection.
        case Frame::Block:
            if (!offered_ || request_.size() + payload.size() > expected_ || payload.size() > wire::kMaxBlock)
                return false;
            request_ += payload;
            if (request_.size() < expected_)
                send(Frame::More);
            else
                answer();
            return true;
        case Frame::Accept:
            // reply_ is null until answer() has run, so the client cannot ask for blocks before
            // there is a reply, nor accept again once blocks have gone out.
            if (reply_.isNull() || replySent_ > 0) return false;
            // The first kWindow blocks go out together and each Next releases one more. A reply
            // shorter than the window is fine, as sendReplyBlock does nothing once all is sent.
            for (int i = 0; i < wire::kWindow; ++i)
                sendReplyBlock();
            return true;
        case Frame::Next:
            if (reply_.isNull()) return false;
            sendReplyBlock();
            return true;
        default:
            return false;
        }
    }

    void stall() {
        // a server that stops answering: the connection stays, nothing more comes
        ping_.stop();
        stalled_ = true;
    }

    void answer() {
        send(Frame::Received);
        if (server_.options_.fault == ServerOptions::Fault::StallAfterRequest) {
            stall();
            return;
        }
        // This runs on the event loop's thread, so other connections wait until it returns.
        // Received has been queued before it.
        reply_ = server_.accounts_.answer(user_, room_, request_);
        request_.clear();
        send(Frame::ReplyBegins, wire::sizePayload(quint64(reply_.size())));
        if (reply_.isEmpty()) socket_->disconnectFromHost();
    }

    void sendReplyBlock() {
        if (replySent_ >= reply_.size()) return;
        // Checked before each block: of a reply of four full blocks two are sent, and the third
        // request for one drops the connection. A reply that fits in one block still goes out
        // whole.
        if (server_.options_.fault == ServerOptions::Fault::DropDuringReply &&
            replySent_ >= reply_.size() / 2) {
            socket_->abort();
            return;
        }
        const qsizetype n = qMin<qsizetype>(wire::kMaxBlock, reply_.size() - replySent_);
        send(Frame::ReplyBlock, reply_.mid(replySent_, n));
        replySent_ += n;
        // disconnectFromHost sends what is still queued before closing, whereas abort() would
        // discard it and lose the last block.
        if (replySent_ == reply_.size()) socket_->disconnectFromHost();
    }

    BackupServer& server_;
    QSslSocket* socket_;
    QTimer ping_;
    wire::FrameBuffer in_;
    QString user_, room_;
    bool helloSeen_ = false, offered_ = false, stalled_ = false;
    qint64 expected_ = 0;
    QByteArray request_;
    QByteArray reply_;
    qsizetype replySent_ = 0;
};

// The accounts are held by reference and must outlive the server.
BackupServer::BackupServer(ServerOptions options, BackupAccounts& accounts, QObject* parent)
    : QObject(parent), options_(std::move(options)), accounts_(accounts) {}

// Defined here because the header only declares QSslServer, and unique_ptr needs the full type to
// delete it.
BackupServer::~BackupServer() = default;

bool BackupServer::listen() {
    // The server object stays even when listening fails, so errorString() can give the reason.
    server_ = std::make_unique<QSslServer>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setLocalCertificateChain(options_.certificates);
    tls.setPrivateKey(options_.key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // the client proves itself by its password
    server_->setSslConfiguration(tls);
    connect(server_.get(), &QSslServer::pendingConnectionAvailable, this, &BackupServer::onConnection);
    connect(server_.get(), &QSslServer::errorOccurred, this,
            [this](QSslSocket*, QAbstractSocket::SocketError) {
                emit logLine(QStringLiteral("conexiune refuzata la negocierea TLS"));
            });
    return server_->listen(options_.address, options_.port);
}

quint16 BackupServer::port() const {
    // With port 0 in the options this is the port the system chose; before listen() it is 0.
    return server_ ? server_->serverPort() : 0;
}

QString BackupServer::errorString() const {
    return server_ ? server_->errorString() : QString();
}

void BackupServer::onConnection() {
    // Takes every waiting connection, so none is left behind if several arrived together.
    while (server_->hasPendingConnections()) {
        auto* socket = static_cast<QSslSocket*>(server_->nextPendingConnection());
        new Session(*this, socket);
    }
}

} // namespace fx::server
