/*
 * Builds a short-lived chain of two EC certificates by running openssl three times in one folder:
 * a self-signed authority, a server key with its signing request, then the certificate signed from
 * that request. Each run reads files that earlier steps left there under fixed names, so the runs
 * are joined by && and the first failure stops the rest. The caller gets a flag and three paths.
 */
#pragma once
// Certificates made by a test with Debian's openssl: an authority and a server certificate for
// 127.0.0.1 and localhost signed by it, in a folder of the test. Nothing private is committed.
//
//   QTemporaryDir dir;
//   const fx::test::Pki pki = fx::test::Pki::make(dir.path() + "/pki");
//   if (!pki.ok) QSKIP(...);   // only when openssl is missing
//   pki.ca, pki.cert, pki.key

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace fx::test {

// The paths are filled in even when an openssl run failed, so read ok before using them. They stay
// empty only when server.ext could not be opened.
struct Pki {
    bool ok = false;
    QString ca, cert, key;

    // A missing openssl never starts, so waitForFinished() gives false, the same result as a
    // failed command or one that takes over 30 seconds.
    static bool run(const QString& dir, const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static Pki make(const QString& dir, const QString& authorityName = QStringLiteral("Fornixa Test CA")) {
        Pki p;
        QDir().mkpath(dir);
        // Shared by both key-making runs; -nodes leaves the keys unencrypted, so openssl does not
        // stop to ask for a passphrase.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        QFile ext(dir + QStringLiteral("/server.ext"));
        if (!ext.open(QIODevice::WriteOnly)) return p;
        // Clients match an address against an IP entry and a name against a DNS entry, so both are
        // needed.
        ext.write("basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n"
                  "extendedKeyUsage=serverAuth\n");
        // Closed here so that the buffered text is on disk when the third run reads it through
        // -extfile.
        ext.close();
        p.ok =
            run(dir,
                QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                    QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                QStringLiteral("-subj"), QStringLiteral("/CN=") + authorityName}) &&
            run(dir, QStringList{QStringLiteral("req")} + ec +
                         QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                     QStringLiteral("-out"), QStringLiteral("server.csr"),
                                     QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}) &&
            run(dir, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                      QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                      QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                      QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
                      QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")});
        p.ca = dir + QStringLiteral("/ca.pem");
        p.cert = dir + QStringLiteral("/server.pem");
        p.key = dir + QStringLiteral("/server.key");
        return p;
    }
};

} // namespace fx::test
