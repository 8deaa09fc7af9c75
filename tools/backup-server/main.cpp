// fornixa-backup-server: the reference backup server of the remote copy.
//
//   fornixa-backup-server --root DIR --cert CERT.pem --key KEY.pem (--mail-command "PROGRAM ARGS" |
//   --test-mode)
//                         [--listen 127.0.0.1] [--port 1235] [--log FILE]
//                         [--fault stall-after-request|drop-during-reply|stall-before-let-in]
//
// Keeps the accounts and saves in DIR (see BackupAccounts.h) and writes what it does to the log
// (DIR/server.log unless --log is given), never a password or a code. The confirmation codes and
// the new passwords of forgotten ones go to the account's address through the mail program of
// --mail-command (such as "/usr/sbin/sendmail -t -i"; an argument with blanks in double quotes),
// which reads each message on its standard input. --test-mode writes them to the log instead, which says so
// at its start and on each such line: for the program's tests only. Once it listens it prints "port N" on its
// standard output.
// --port 0 takes a free port. The faults are for the program's tests: a server that stops
// answering after the request (or before letting the client in), and one that drops the
// connection half-way through its reply.

#include "BackupAccounts.h"
#include "BackupServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption root({QStringLiteral("root")},
                                  QStringLiteral("folder of the accounts and saves"), QStringLiteral("DIR"));
    const QCommandLineOption cert({QStringLiteral("cert")}, QStringLiteral("certificate chain (PEM)"),
                                  QStringLiteral("FILE"));
    const QCommandLineOption key({QStringLiteral("key")}, QStringLiteral("private key (PEM)"),
                                 QStringLiteral("FILE"));
    const QCommandLineOption listen({QStringLiteral("listen")}, QStringLiteral("address"),
                                    QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port({QStringLiteral("port")}, QStringLiteral("port, 0 for a free one"),
                                  QStringLiteral("N"), QStringLiteral("1235"));
    const QCommandLineOption log({QStringLiteral("log")}, QStringLiteral("log file"), QStringLiteral("FILE"));
    const QCommandLineOption fault({QStringLiteral("fault")}, QStringLiteral("misbehave, for tests"),
                                   QStringLiteral("KIND"));
    const QCommandLineOption mail({QStringLiteral("mail-command")},
                                  QStringLiteral("the mail program, given each message on its input"),
                                  QStringLiteral("COMMAND"));
    const QCommandLineOption testMode(
        {QStringLiteral("test-mode")},
        QStringLiteral("the mails go to the log (codes and passwords in it): tests only"));
    p.addOptions({root, cert, key, listen, port, log, fault, mail, testMode});
    p.process(app);
    QTextStream err(stderr);
    QStringList mailCommand = QProcess::splitCommand(p.value(mail));
    if (!p.isSet(root) || !p.isSet(cert) || !p.isSet(key) || p.isSet(testMode) == !mailCommand.isEmpty()) {
        err << "usage: fornixa-backup-server --root DIR --cert CERT.pem --key KEY.pem "
               "(--mail-command \"PROGRAM ARGS\" | --test-mode) [--port N]\n";
        return 2;
    }

    fx::server::ServerOptions o;
    o.address = QHostAddress(p.value(listen));
    o.port = quint16(p.value(port).toUInt());
    o.certificates = QSslCertificate::fromPath(p.value(cert), QSsl::Pem);
    QFile keyFile(p.value(key));
    if (o.certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
        err << "cannot read the certificate or the key\n";
        return 1;
    }
    o.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    if (o.key.isNull()) {
        keyFile.seek(0);
        o.key = QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
    }
    if (o.key.isNull()) {
        err << "the key is neither an EC nor an RSA key in PEM\n";
        return 1;
    }
    const QString f = p.value(fault);
    using Fault = fx::server::ServerOptions::Fault;
    if (f == QLatin1String("stall-after-request"))
        o.fault = Fault::StallAfterRequest;
    else if (f == QLatin1String("drop-during-reply"))
        o.fault = Fault::DropDuringReply;
    else if (f == QLatin1String("stall-before-let-in"))
        o.fault = Fault::StallBeforeLetIn;
    else if (!f.isEmpty()) {
        err << "unknown fault " << f << "\n";
        return 2;
    }

    QFile logFile(p.isSet(log) ? p.value(log) : p.value(root) + QStringLiteral("/server.log"));
    if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        err << "cannot write the log " << logFile.fileName() << "\n";
        return 1;
    }
    auto write = [&](const QString& line) {
        const QByteArray text =
            (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + line + u'\n')
                .toUtf8();
        logFile.write(text);
        logFile.flush();
    };
    fx::server::BackupAccounts::Mail mailer;
    if (p.isSet(testMode)) {
        write(fx::server::BackupAccounts::kTestModeMark +
              QStringLiteral(": e-mailurile se scriu in acest jurnal, cu codurile si parolele lor; "
                             "serverul nu este pentru conturi adevarate."));
        mailer = fx::server::BackupAccounts::testMail(write);
    } else {
        const QString program = mailCommand.takeFirst();
        mailer = fx::server::BackupAccounts::commandMail(program, mailCommand);
    }
    fx::server::BackupAccounts accounts(p.value(root), write, mailer);
    fx::server::BackupServer server(o, accounts);
    QObject::connect(&server, &fx::server::BackupServer::logLine, write);
    if (!server.listen()) {
        err << "cannot listen: " << server.errorString() << "\n";
        return 1;
    }
    write(QStringLiteral("ascult pe portul %1").arg(server.port()));
    std::printf("port %u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
