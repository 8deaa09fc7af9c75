// Benchmark of the remote copy: a save of 50 MB sent to the reference backup server on 127.0.0.1
// and fetched back (the program's whole work: the request file, the framed TLS stream, the reply
// file, the attachment written), against the same bytes moved over a plain TLS connection of the
// same TLS stack to a peer process that only reads (or only writes) them. Medians of the runs.
//
//   build/bench/remote/bench_remote [--mb 50] [--runs 5]

#include "backup/net/RemoteCopy.h"
#include "base/Progress.h"
#include "context/AppContext.h"
#include "store/NetworkSettings.h"
#include "support/TestPki.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace fx;

namespace {

// Both arguments are paths of PEM files, and the key is parsed as an elliptic curve key, so a key
// of another kind would give a null QSslKey. The peer asks for no client certificate because
// plain() presents none.
QSslConfiguration serverTls(const QString& cert, const QString& key) {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificateChain(QSslCertificate::fromPath(cert, QSsl::Pem));
    QFile k(key);
    k.open(QIODevice::ReadOnly);
    c.setPrivateKey(QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem));
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    return c;
}

// The plain peer: one TLS connection; "sink" reads BYTES and answers one byte, "source" writes FILE.
int peer(const QStringList& a) {
    QSslServer server;
    server.setSslConfiguration(serverTls(a[2], a[3]));
    if (!server.listen(QHostAddress::LocalHost, 0)) return 1;
    // Listening on port 0 lets the system pick a free port, so the parent has to be told which
    // one. The flush matters because stdout into a pipe is block buffered: without it the line
    // would stay here while startWithPort() waits for it.
    std::printf("port %u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    const bool sink = a[1] == QLatin1String("--peer-sink");
    const qint64 expected = sink ? a[4].toLongLong() : 0;
    QByteArray source;
    if (!sink) {
        QFile f(a[4]);
        f.open(QIODevice::ReadOnly);
        source = f.readAll();
    }
    qint64 got = 0;
    // QSslServer hands a connection over once its handshake is done, so the source may write at
    // once.
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        auto* s = static_cast<QSslSocket*>(server.nextPendingConnection());
        QObject::connect(s, &QSslSocket::disconnected, qApp, &QCoreApplication::quit);
        if (sink) {
            QObject::connect(s, &QSslSocket::readyRead, [&, s] {
                got += s->readAll().size();
                // The data arrives in pieces of any size, so the total is what decides. The single
                // byte tells the client that everything was received, and disconnectFromHost()
                // still sends it before closing.
                if (got >= expected) {
                    s->write("k");
                    s->disconnectFromHost();
                }
            });
        } else {
            // With 50 MB (52,428,800 bytes) this makes 800 writes of 65,535 bytes and a last one
            // of 800, which qMin cuts to what is left.
            for (qsizetype at = 0; at < source.size(); at += 65535)
                s->write(source.constData() + at, qMin<qsizetype>(65535, source.size() - at));
            s->disconnectFromHost();
        }
    });
    return QCoreApplication::exec();
}

// Collects output until the first newline, or until 10 s pass with nothing new. The started
// program must print a five-character prefix and then the number: "port 40123" becomes 40123. With
// no such line the result is 0, which main() takes as a failed start for the backup server.
quint16 startWithPort(QProcess& p, const QString& program, const QStringList& args) {
    p.start(program, args);
    p.waitForStarted();
    QByteArray out;
    while (!out.contains('\n') && p.waitForReadyRead(10000))
        out += p.readAllStandardOutput();
    return quint16(out.trimmed().mid(5).toUInt());
}

// One plain transfer to or from a peer process; milliseconds from the connection to the last byte.
double plain(const QString& self, const test::Pki& pki, bool upload, const QByteArray& bytes,
             const QString& file) {
    QProcess p;
    // The peer is already listening when this returns, so its process start stays out of the
    // measured time.
    const quint16 port =
        startWithPort(p, self,
                      {upload ? QStringLiteral("--peer-sink") : QStringLiteral("--peer-source"), pki.cert,
                       pki.key, upload ? QString::number(bytes.size()) : file});
    QSslSocket s;
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setCaCertificates(QSslCertificate::fromPath(pki.ca, QSsl::Pem));
    s.setSslConfiguration(c);
    QEventLoop loop;
    qint64 got = 0;
    // For an upload this counts only the peer's one-byte answer, for a download the file itself.
    QObject::connect(&s, &QSslSocket::readyRead, [&] { got += s.readAll().size(); });
    // The peer closes the connection in both directions of transfer, and that close is what ends
    // the loop.
    QObject::connect(&s, &QSslSocket::disconnected, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    // Started before connecting, so the TCP connection and the TLS handshake are part of the
    // figure.
    t.start();
    if (upload)
        QObject::connect(&s, &QSslSocket::encrypted, [&] {
            for (qsizetype at = 0; at < bytes.size(); at += 65535)
                s.write(bytes.constData() + at, qMin<qsizetype>(65535, bytes.size() - at));
        });
    s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    loop.exec();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    p.waitForFinished(10000);
    if (upload ? got != 1 : got != bytes.size()) std::fprintf(stderr, "plain transfer incomplete\n");
    return ms;
}

// The list is taken by value, so sorting leaves the caller's order alone. An even count gives the
// upper of the two middle values: of 4 runs, the third smallest.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // plain() starts this same program as its peer, so this comes before the options are read. The
    // peer needs a mode, a certificate, a key and a size or file, hence five arguments with the
    // program's name.
    if (a.size() >= 5 && a[1].startsWith(QLatin1String("--peer-"))) return peer(a);
    int mb = 50, runs = 5;
    // Options are read as name and value pairs; a last name without a value is ignored.
    for (int i = 1; i + 1 < a.size(); i += 2) {
        if (a[i] == QLatin1String("--mb")) mb = a[i + 1].toInt();
        if (a[i] == QLatin1String("--runs")) runs = a[i + 1].toInt();
    }

    QTemporaryDir dir;
    const test::Pki pki = test::Pki::make(dir.filePath(QStringLiteral("pki")));
    if (!pki.ok) {
        std::fprintf(stderr, "openssl could not make the certificates\n");
        return 1;
    }
    QProcess server;
    const QString root = dir.filePath(QStringLiteral("server"));
    QDir().mkpath(root);
    const quint16 port =
        startWithPort(server, QStringLiteral(FORNIXA_BINARY_DIR "/tools/backup-server/fornixa-backup-server"),
                      {"--root", root, "--cert", pki.cert, "--key", pki.key, "--port", "0", "--test-mode"});
    if (!port) return 1;

    AppContext ctx;
    ctx.folders.program = dir.filePath(QStringLiteral("prog"));
    ctx.folders.data = ctx.folders.program + QStringLiteral("/Data");
    ctx.folders.scratchRoot = ctx.folders.program + QStringLiteral("/Temp");
    QDir().mkpath(ctx.folders.scratchRoot);
    QDir().mkpath(ctx.folders.data);
    ctx.files = SettingsFiles(dir.path(), ctx.folders.data, ctx.folders.program);
    NullProgress progress;
    RemoteCopy copy(ctx, progress);
    copy.options().address = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
    // The server's certificate comes from the authority just generated, so that authority has to
    // be given here.
    copy.options().authorities = QSslCertificate::fromPath(pki.ca, QSsl::Pem);
    copy.setPort(port);
    const RemoteAccount account{QStringLiteral("bench@valea.ro"), QStringLiteral("PAROLA")};
    // The login must come first: the six-digit code that checkCode() needs is then read from the
    // server's log in its root folder.
    copy.login(account);
    QFile log(root + QStringLiteral("/server.log"));
    log.open(QIODevice::ReadOnly);
    const QString code = QRegularExpression(QStringLiteral("confirmare (\\d{6})"))
                             .match(QString::fromUtf8(log.readAll()))
                             .captured(1);
    copy.checkCode(account, code.toLongLong());

    // The fixed seed gives the same bytes in each execution. The size is a multiple of 4, so
    // filling by 32-bit words leaves no tail unfilled: 50 MB is 13,107,200 words.
    QByteArray bytes(mb * 1024 * 1024, '\0');
    QRandomGenerator gen(7);
    gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    const QString file = dir.filePath(QStringLiteral("save.G21"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();

    QList<double> send, fetch, up, down;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const RemoteOutcome s = copy.sendSave(account, QStringLiteral("bench"), file);
        send << double(t.nsecsElapsed()) / 1e6;
        // Listing only serves to learn the id of the save just sent; the timer restarts after it,
        // so it counts in neither figure.
        copy.listSaves(account);
        const qint64 id = copy.saves().value(0).id;
        t.restart();
        const RemoteOutcome g = copy.fetchSave(account, id);
        fetch << double(t.nsecsElapsed()) / 1e6;
        if (!s.ok || !g.ok || QFileInfo(g.attachedFile).size() != bytes.size())
            std::fprintf(stderr, "remote copy failed: %s %s\n", qPrintable(s.reason), qPrintable(g.reason));
        QFile::remove(g.attachedFile);
        // Removing the save keeps the first entry of the next run's list its own.
        copy.deleteSave(account, id);
        // The plain transfers run in the same round as the remote copy, so that a change in the
        // machine's load touches both sides of the ratio.
        up << plain(a[0], pki, true, bytes, file);
        down << plain(a[0], pki, false, bytes, file);
    }
    // Each ratio divides the remote copy by the plain transfer: 1.50 means it took half as long
    // again.
    const double ms = median(send), mf = median(fetch), mu = median(up), md = median(down);
    std::printf("%d MB, %d runs, medians in ms\n", mb, runs);
    std::printf("send  through the backup server %8.1f   plain TLS upload   %8.1f   ratio %.2f\n", ms, mu,
                ms / mu);
    std::printf("fetch through the backup server %8.1f   plain TLS download %8.1f   ratio %.2f\n", mf, md,
                mf / md);
    server.kill();
    // Waiting here means the server is gone before the temporary folder holding its root is
    // removed on return.
    server.waitForFinished();
    return 0;
}
