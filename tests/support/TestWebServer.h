#pragma once
// A small web server of a test on 127.0.0.1 (a free port), plain or over TLS: it answers GET
// requests from a table of paths and records every request line, so that a test sees the exact
// query the program sent.
//
//   TestWebServer web;                                  // or TestWebServer web(cert, key) for https
//   web.serve("/demo/BackUpS/adr.txt", "127.0.0.1\r\n");
//   web.serve("/sugestii.php", "SUCCES");               // any query
//   web.url() -> "http://127.0.0.1:PORT"
//   web.requests() -> {"/sugestii.php?nume=...", ...}

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QTcpServer;

namespace fx::test {

class TestWebServer : public QObject {
    Q_OBJECT
public:
    TestWebServer();
    TestWebServer(const QString& certFile, const QString& keyFile);
    ~TestWebServer() override;

    // The answer to a path (the query is not part of it); status 200 unless given.
    void serve(const QString& path, const QByteArray& body, int status = 200);
    // A path whose connection is closed half-way through its body.
    void serveBroken(const QString& path, const QByteArray& body);
    QString url() const;
    quint16 port() const;
    const QStringList& requests() const { return requests_; }
    QStringList userAgents() const { return agents_; }

private:
    struct Answer {
        QByteArray body;
        int status = 200;
        bool broken = false;
    };
    void start();
    void onConnection();

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    QHash<QString, Answer> answers_;
    QStringList requests_;
    QStringList agents_;
};

} // namespace fx::test
