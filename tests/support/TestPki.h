/*
 * Runs the openssl command line in a folder of the caller to build a short certificate chain on
 * elliptic curve keys, and hands back the paths of the results. The authority is made first, then
 * the server's request, then the signing of that request, because each step reads files that an
 * earlier one left there. The ok flag is to be read before the paths, which are filled in even
 * when an openssl step fails. Further certificates are signed later with the authority files in
 * the same folder, so the folder has to last as long as issue() is called.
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

struct Pki {
    bool ok = false;
    QString ca, cert, key;

    static bool run(const QString& dir, const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir);
        // Nobody reads the output; only the exit code counts.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        // waitForFinished is also false when the program could not be started, so a missing
        // openssl, a crash and a run of more than 30 seconds all give false.
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static Pki make(const QString& dir, const QString& authorityName = QStringLiteral("Fornixa Test CA")) {
        Pki p;
        QDir().mkpath(dir);
        // Shared by both requests: each makes its own new P-256 key, and -nodes leaves it without
        // a passphrase, so that openssl does not stop to ask for one.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        // The names a client checks go into an extension file, because "openssl x509 -req" does
        // not take them over from the request by itself.
        QFile ext(dir + QStringLiteral("/server.ext"));
        if (!ext.open(QIODevice::WriteOnly)) return p;
        ext.write("basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n"
                  "extendedKeyUsage=serverAuth\n");
        // Closing flushes the text to disk before openssl, a separate process, reads it.
        ext.close();
        // The && chain stops at the first command that fails.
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
        p.dir_ = dir;
        return p;
    }

    // Another server certificate of this authority, NAME.pem and NAME.key beside the others: for
    // the names of subjectAltName ("DNS:other.example"), valid for the days given (-1: expired
    // since yesterday). False when openssl fails.
    bool issue(const QString& name, const QString& altNames, int days, QString& certOut,
               QString& keyOut) const {
        // The name serves both as the stem of the files and as the common name of the certificate.
        QFile ext(dir_ + QLatin1Char('/') + name + QStringLiteral(".ext"));
        if (!ext.open(QIODevice::WriteOnly)) return false;
        ext.write("basicConstraints=CA:FALSE\nsubjectAltName=" + altNames.toLatin1() +
                  "\nextendedKeyUsage=serverAuth\n");
        ext.close();
        // The two paths are set before openssl runs, so they are filled in even when the result is
        // false. They contain dir_ while openssl also runs inside dir_, so the folder given to
        // make() has to be absolute.
        certOut = dir_ + QLatin1Char('/') + name + QStringLiteral(".pem");
        keyOut = dir_ + QLatin1Char('/') + name + QStringLiteral(".key");
        return run(dir_,
                   {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                    QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                    QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyOut, QStringLiteral("-out"),
                    name + QStringLiteral(".csr"), QStringLiteral("-subj"), QStringLiteral("/CN=") + name}) &&
               run(dir_,
                   {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    name + QStringLiteral(".csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                    QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-out"), certOut, QStringLiteral("-days"), QString::number(days),
                    QStringLiteral("-extfile"), name + QStringLiteral(".ext")});
    }

private:
    QString dir_;
};

} // namespace fx::test
