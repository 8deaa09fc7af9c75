// fornixa-cli remote against the reference server, both in their own processes: the account
// confirmed, a save sent, listed, fetched byte for byte and deleted; the password never on the
// command line.

#include "RemoteFixture.h"

#include "support/Files.h"

#include <QProcess>

using namespace fx;
using namespace fx::test;

// A single scenario run in order, where each step leans on what the earlier ones left on the
// server: the account has to be confirmed before a save can be sent, the save sent first is listed
// and fetched as number 1, and the deletion comes only after both fetches of it. Each command is a
// new process, so nothing passes from one to the next except through files and the server. A step
// moved or removed changes what the later ones must expect.
class RemoteCliTest : public QObject {
    Q_OBJECT
private slots:
    void theOperationsFromTheCommandLine() {
        RemoteBench b;
        QVERIFY(b.pki.ok);
        ServerProcess server;
        QVERIFY(server.start(b.pki, b.dir.filePath(QStringLiteral("server"))));
        const QString program = b.ctx().folders.program;
        QFile pw(b.dir.filePath(QStringLiteral("parola.txt")));
        QVERIFY(pw.open(QIODevice::WriteOnly));
        pw.write("PAROLA9\n");
        pw.close();
        // Runs one command to its end and returns its standard output followed by its error
        // output, so an exact comparison also shows that nothing was written to the error side.
        // The exit code comes back through the reference and is overwritten by each call, so it
        // must be checked before the next one. The password enters the environment only when the
        // caller gives one.
        auto cli = [&](QStringList args, int& code, const QString& passwordEnv = {}) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (!passwordEnv.isEmpty()) env.insert(QStringLiteral("FORNIXA_REMOTE_PASSWORD"), passwordEnv);
            p.setProcessEnvironment(env);
            args = QStringList{"--program", program, "--machine-dir", b.ctx().folders.machine, "remote"} +
                   args + QStringList{"--email",   "cli@valea.ro", "--host",
                                      "127.0.0.1", "--port",       QString::number(server.port),
                                      "--ca",      b.pki.ca};
            p.start(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"), args);
            p.waitForFinished(60000);
            code = p.exitCode();
            return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        };
        int code = -1;
        QCOMPARE(cli({"login", "--password-file", pw.fileName()}, code),
                 QStringLiteral("code: needed\ncreated: ") + QDate::currentDate().toString("dd.MM.yyyy") +
                     "\n");
        QCOMPARE(code, 0);
        const QString mailed = server.mailed(QStringLiteral("codul de confirmare"));
        QVERIFY(cli({"code", mailed, "--password-file", pw.fileName()}, code).startsWith("code: confirmed"));

        const QString save = b.dir.filePath(QStringLiteral("luna.G21"));
        QFile f(save);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The size is odd, so a transfer in blocks of any even size ends with a partial block.
        f.write(QByteArray(123457, 'g'));
        f.close();
        QCOMPARE(cli({"send", save, "--remark", "Din linia de comanda"}, code, "PAROLA9"),
                 QStringLiteral("sent\n"));
        const QString list = cli({"list"}, code, "PAROLA9");
        // The first field is the number of the save, the one that fetch and delete are given
        // below.
        QVERIFY2(list.startsWith(QStringLiteral("1\t") + QDate::currentDate().toString("dd.MM.yyyy") + "\t"),
                 qPrintable(list));
        QVERIFY(list.endsWith("\tDin linia de comanda\n"));
        const QString back = b.dir.filePath(QStringLiteral("inapoi.G21"));
        QCOMPARE(cli({"fetch", "1", "--out", back}, code, "PAROLA9"),
                 QStringLiteral("fetched: ") + back + "\n");
        QFile g(back);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), QByteArray(123457, 'g'));
        g.close();

        // a reply without the save leaves the file named as it was, and nothing beside it
        QFile kept(back);
        QVERIFY(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
        kept.write("the clerk's own file");
        kept.close();
        // Taken after the file is rewritten and before the failing fetch, so that a temporary file
        // left beside it would show as a difference.
        const QStringList before = QDir(b.dir.path()).entryList(QDir::Files);
        const QString missing = cli({"fetch", "99", "--out", back}, code, "PAROLA9");
        QCOMPARE(code, 1);
        QVERIFY2(missing.contains("server: Salvarea nu exista.") &&
                     missing.contains("Salvarea nu a venit de la server!"),
                 qPrintable(missing));
        QCOMPARE(fileBytes(back), QByteArray("the clerk's own file"));
        QCOMPARE(QDir(b.dir.path()).entryList(QDir::Files), before);
        // nor is a save ever written over a file of the data set
        const QString settings = b.ctx().folders.data + QStringLiteral("/Fornixa.set");
        // Writing a setting first gives the comparison of bytes below some content to work on.
        QVERIFY(b.ctx().files.writeDataText(QStringLiteral("CONST"), QStringLiteral("LASTPACK"),
                                            QStringLiteral("7")));
        const QByteArray settingsBytes = fileBytes(settings);
        QVERIFY(cli({"fetch", "1", "--out", settings}, code, "PAROLA9")
                    .contains("face parte din datele programului"));
        QCOMPARE(code, 1);
        QCOMPARE(fileBytes(settings), settingsBytes);
        QCOMPARE(cli({"delete", "1"}, code, "PAROLA9"), QString());
        // An empty list prints nothing at all, and exact equality would also catch a message on
        // the error output.
        QCOMPARE(cli({"list"}, code, "PAROLA9"), QString());

        // refusals: a wrong password, no password, a password given on the command line
        QVERIFY(cli({"list"}, code, "ALTA").contains("Parola este incorecta!"));
        QCOMPARE(code, 1);
        QVERIFY(cli({"list"}, code).contains("Lipseste parola!!"));
        QCOMPARE(code, 1);
        // Exit code 2 sets a wrong command line apart from code 1, which the refused operations
        // above return.
        cli({"list", "--password", "PAROLA9"}, code);
        QCOMPARE(code, 2);
        QVERIFY(!QFile::exists(program + QStringLiteral("/Temp/Stoc.dbf")));
    }
};

QTEST_GUILESS_MAIN(RemoteCliTest)
#include "RemoteCliTest.moc"
