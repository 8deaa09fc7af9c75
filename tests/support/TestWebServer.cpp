/*
 * Answers HTTP requests on the loopback address from a table keyed by path, through a plain or a
 * TLS server that share all code after construction. Both constructors end in start(); each
 * connection then gets its own buffer and a handler that waits for the end of the headers, records
 * the request and writes one answer. All of it runs in slots, so the event loop must run before an
 * answer can come.
 */
#include "support/TestWebServer.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace fx::test {

TestWebServer::TestWebServer() : server_(std::make_unique<QTcpServer>()) {
    start();
}

TestWebServer::TestWebServer(const QString& certFile, const QString& keyFile) : tls_(true) {
    auto ssl = std::make_unique<QSslServer>();
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificateChain(QSslCertificate::fromPath(certFile, QSsl::Pem));
    QFile k(keyFile);
    k.open(QIODevice::ReadOnly);
    // Read as an EC key in PEM, the form Pki::make() writes; an RSA key would not load here.
    c.setPrivateKey(QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem));
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    ssl->setSslConfiguration(c);
    server_ = std::move(ssl);
    start();
}

TestWebServer::~TestWebServer() = default;

void TestWebServer::start() {
    // Emitted once a connection is in the pending queue, which over TLS is after the handshake.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &TestWebServer::onConnection);
    server_->listen(QHostAddress::LocalHost, 0);
}

void TestWebServer::serve(const QString& path, const QByteArray& body, int status) {
    answers_.insert(path, Answer{body, status, false});
}

void TestWebServer::serveBroken(const QString& path, const QByteArray& body) {
    answers_.insert(path, Answer{body, 200, true});
}

quint16 TestWebServer::port() const {
    return server_->serverPort();
}

QString TestWebServer::url() const {
    return (tls_ ? QStringLiteral("https://127.0.0.1:") : QStringLiteral("http://127.0.0.1:")) +
           QString::number(port());
}

void TestWebServer::onConnection() {
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        // A request may arrive in several pieces; the handler shares ownership of the buffer,
        // which so lives as long as the connection does.
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
            *buffer += s->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            // Lines keep their trailing \r; it does not touch the target, the second word of the
            // first line, and trimmed() takes it off the agent.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->clear();
            const QByteArray target = lines.value(0).split(' ').value(1);
            requests_ << QString::fromLatin1(target);
            for (const QByteArray& l : lines)
                if (l.toLower().startsWith("user-agent:"))
                    agents_ << QString::fromLatin1(l.mid(11).trimmed());
            const QString path = QString::fromLatin1(target).section(QLatin1Char('?'), 0, 0);
            const auto it = answers_.constFind(path);
            const Answer a =
                it == answers_.constEnd() ? Answer{"<!DOCTYPE html><p>not found</p>", 404, false} : *it;
            // Content-Length gives the whole body even for a broken answer: a body of 10 bytes
            // announces 10 and sends 5, so the client can tell it was cut.
            QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) +
                              (a.status < 400 ? " OK" : " Error") +
                              "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                              QByteArray::number(a.body.size()) + "\r\n\r\n";
            if (a.broken) {
                s->write(head + a.body.left(a.body.size() / 2));
                // abort() drops unsent data, so the half body is pushed out first.
                s->flush();
                s->abort();
                return;
            }
            s->write(head + a.body);
            s->disconnectFromHost();
        });
    }
}

} // namespace fx::test
