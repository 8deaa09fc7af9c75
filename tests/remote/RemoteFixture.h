#pragma once
// The remote copy's test bench on 127.0.0.1: certificates made by openssl, the web server with the
// address file, the reference backup server (its own process, or in this process when the test
// needs to look inside it), and a program context whose Local.set points at them.

#include "BackupAccounts.h"
#include "BackupServer.h"
#include "backup/net/RemoteCopy.h"
#include "base/Progress.h"
#include "store/NetworkSettings.h"
#include "store/TrustAnchors.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"
#include "support/TestPki.h"
#include "support/TestWebServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace fx::test {

inline const QString kServerProgram =
    QStringLiteral(FORNIXA_BINARY_DIR "/tools/backup-server/fornixa-backup-server");

// The reference server as its own process, on a free port.
struct ServerProcess {
    QProcess process;
    quint16 port = 0;
    QString root, log;
    bool testMode = true; // the mails in the log; false: the test gives --mail-command

    bool start(const Pki& pki, const QString& folder, const QStringList& extra = {}) {
        root = folder;
        log = folder + QStringLiteral("/server.log");
        QDir().mkpath(root);
        process.start(kServerProgram,
                      QStringList{QStringLiteral("--root"), root, QStringLiteral("--cert"), pki.cert,
                                  QStringLiteral("--key"), pki.key, QStringLiteral("--port"),
                                  QStringLiteral("0")} +
                          (testMode ? QStringList{QStringLiteral("--test-mode")} : QStringList()) + extra);
        if (!process.waitForStarted(10000)) return false;
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (!out.contains('\n') && t.elapsed() < 10000) {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
        }
        port = quint16(out.trimmed().mid(5).toUInt());
        return port != 0;
    }
    // The last six-digit code the server "e-mailed", or the new password of a forgotten one.
    QString mailed(const QString& what) const {
        QFile f(log);
        f.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(f.readAll());
        const QRegularExpression re(what + QStringLiteral(" (\\S+)"));
        QString last;
        for (auto it = re.globalMatch(text); it.hasNext();)
            last = it.next().captured(1);
        return last;
    }
    ~ServerProcess() {
        process.kill();
        process.waitForFinished(5000);
    }
};

struct RemoteBench {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Pki pki;
    TestWebServer web;
    std::unique_ptr<TestContext> t;
    NullProgress progress;

    RemoteBench() {
        pki = Pki::make(dir.filePath(QStringLiteral("pki")));
        web.serve(QStringLiteral("/demo/BackUpS/adr.txt"), "127.0.0.1\r\n");
        t = std::make_unique<TestContext>(dir.path(), prompts);
        t->ctx.settings.localit = QStringLiteral("VALEA  \"MARE\"");
        t->ctx.settings.judet = 0;
        QDir().mkpath(t->ctx.folders.scratchRoot);
    }
    AppContext& ctx() { return t->ctx; }

    // Local.set of the program folder pointing at the bench's servers, the machine settings file
    // trusting the bench's authority.
    void pointAt(quint16 port, const QString& ca) {
        IniFile& local = ctx().files.local();
        local.writeText(NetworkSettings::kSection, NetworkSettings::kWebKey, web.url());
        local.writeText(NetworkSettings::kSection, NetworkSettings::kPortKey, QString::number(port));
        ctx().files.writeMachineText(TrustAnchors::kCaKey, ca);
    }

    // An in-process server with the bench's certificate (or another one).
    std::unique_ptr<server::BackupServer> inProcess(server::BackupAccounts& accounts,
                                                    server::ServerOptions::Fault fault = {},
                                                    const Pki* other = nullptr) {
        const Pki& p = other ? *other : pki;
        return inProcess(accounts, p.cert, p.key, fault);
    }
    // The same with a certificate and key of the test's own.
    std::unique_ptr<server::BackupServer> inProcess(server::BackupAccounts& accounts, const QString& cert,
                                                    const QString& key,
                                                    server::ServerOptions::Fault fault = {}) {
        server::ServerOptions o;
        o.certificates = QSslCertificate::fromPath(cert, QSsl::Pem);
        QFile k(key);
        k.open(QIODevice::ReadOnly);
        o.key = QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem);
        o.fault = fault;
        auto s = std::make_unique<server::BackupServer>(o, accounts);
        if (!s->listen()) return nullptr;
        return s;
    }

    // The files the scratch folder of requests and replies holds.
    QStringList scratchFiles() const {
        return QDir(t->ctx.folders.scratchRoot + QStringLiteral("/TmpFornixa")).entryList(QDir::Files);
    }
};

} // namespace fx::test
