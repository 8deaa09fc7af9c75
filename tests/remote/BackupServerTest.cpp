// The reference backup server's accounts: an account is made only through the code mailed to its
// address, a forgotten password gives way only once its owner used the mailed one, nothing goes to
// an address a mail cannot go to, and the log holds no password and no code unless the test mode
// says so; then the server program itself, with a mail program of its own.

#include "RemoteFixture.h"

#include "support/Files.h"

#include <QTest>

using namespace fx;
using namespace fx::test;

namespace {

struct Accounts {
    struct Sent {
        QString to, subject, body;
    };
    QTemporaryDir dir;
    QStringList log;
    QList<Sent> mails;
    bool mailWorks = true;
    server::BackupAccounts accounts{dir.path(), [this](const QString& l) { log << l; },
                                    [this](const QString& to, const QString& subject, const QString& body) {
                                        if (mailWorks) mails << Sent{to, subject, body};
                                        return mailWorks;
                                    }};

    Reply ask(const QString& email, const QString& password, const QStringList& commands) {
        QByteArray request;
        for (const QString& c : commands)
            request += c.toLatin1() + "\r\n";
        request += "/END\r\n";
        return readReply(accounts.answer(
            QStringLiteral("093") + email,
            password.leftJustified(40, QLatin1Char(' ')) + QStringLiteral("VALEA/BACAU"), request));
    }
    bool opens(const QString& email, const QString& password) {
        return !ask(email, password, {QStringLiteral("/GET_STOC")}).loginRefused;
    }
    // What the last mail asks the owner to type: its last word.
    QString mailed() const {
        return mails.isEmpty() ? QString() : mails.last().body.section(QLatin1Char(' '), -1);
    }
    // A confirmed account with the password.
    void make(const QString& email, const QString& password) {
        ask(email, password, {QStringLiteral("/INFO")});
        QCOMPARE(ask(email, password, {QStringLiteral("/CHECKCOD ") + mailed(), QStringLiteral("/INFO")})
                     .codeNeeded,
                 std::optional<bool>(false));
    }
};

const QString kAna = QStringLiteral("ana@valea.ro");

// A code that is not the one mailed.
QString otherCode(const QString& code) {
    return checkCodeText((code.toInt() + 1) % 1000000);
}

} // namespace

class BackupServerTest : public QObject {
    Q_OBJECT
private slots:
    void anAccountIsMadeOnlyByItsMailedCode() {
        Accounts a;
        QCOMPARE(a.ask(kAna, QStringLiteral("PAROLA1"), {QStringLiteral("/INFO")}).codeNeeded,
                 std::optional<bool>(true));
        QCOMPARE(a.mails.size(), 1);
        QCOMPARE(a.mails[0].to, kAna);
        const QString code = a.mailed();
        QCOMPARE(code.size(), 6);
        // not an account yet: no reset, no saves, whoever comes next is asked for the code too
        QCOMPARE(a.ask(kAna, QString(), {QStringLiteral("/EMAIL_PASS")}).serverMessages,
                 QStringList{QStringLiteral("Contul nu exista.")});
        QVERIFY(!a.opens(kAna, QStringLiteral("PAROLA1")));
        QCOMPARE(a.ask(kAna, QStringLiteral("ALTA"), {QStringLiteral("/INFO")}).codeNeeded,
                 std::optional<bool>(true));
        QCOMPARE(a.mails.size(), 1); // the same code still stands; the address is not mailed again
        QCOMPARE(a.ask(kAna, QStringLiteral("PAROLA1"),
                       {QStringLiteral("/CHECKCOD ") + otherCode(code), QStringLiteral("/INFO")})
                     .codeNeeded,
                 std::optional<bool>(true));
        // the code from the address makes the account, with the password that came with it
        QCOMPARE(a.ask(kAna, QStringLiteral("PAROLA2"),
                       {QStringLiteral("/CHECKCOD ") + code, QStringLiteral("/INFO")})
                     .codeNeeded,
                 std::optional<bool>(false));
        QVERIFY(a.opens(kAna, QStringLiteral("PAROLA2")));
        QVERIFY(!a.opens(kAna, QStringLiteral("PAROLA1")));
    }

    void fiveWrongCodesDropTheCode() {
        Accounts a;
        a.ask(kAna, QStringLiteral("P1"), {QStringLiteral("/INFO")});
        const QString first = a.mailed();
        const QString wrong = QStringLiteral("/CHECKCOD ") + otherCode(first);
        for (int i = 0; i < 5; ++i)
            a.ask(kAna, QStringLiteral("P1"), {wrong, QStringLiteral("/INFO")});
        QCOMPARE(
            a.ask(kAna, QStringLiteral("P1"), {QStringLiteral("/CHECKCOD ") + first, QStringLiteral("/INFO")})
                .codeNeeded,
            std::optional<bool>(true));
        a.ask(kAna, QStringLiteral("P1"), {QStringLiteral("/INFO")});
        QCOMPARE(a.mails.size(), 2);
        QCOMPARE(a.ask(kAna, QStringLiteral("P1"),
                       {QStringLiteral("/CHECKCOD ") + a.mailed(), QStringLiteral("/INFO")})
                     .codeNeeded,
                 std::optional<bool>(false));
    }

    void aForgottenPasswordGivesWayOnlyToTheMailedOne() {
        Accounts a;
        a.make(kAna, QStringLiteral("VECHE"));
        // no mail, no reset
        a.mailWorks = false;
        QCOMPARE(a.ask(kAna, QString(), {QStringLiteral("/EMAIL_PASS")}).serverMessages,
                 QStringList{QStringLiteral("Parola nu poate fi trimisa acum. Incercati mai tarziu.")});
        QVERIFY(a.opens(kAna, QStringLiteral("VECHE")));
        a.mailWorks = true;
        const qsizetype before = a.mails.size();
        QCOMPARE(a.ask(kAna, QString(), {QStringLiteral("/EMAIL_PASS")}).serverMessages,
                 QStringList{QStringLiteral("Parola a fost trimisa pe adresa de e-mail.")});
        QCOMPARE(a.mails.size(), before + 1);
        QCOMPARE(a.mails.last().to, kAna);
        const QString fresh = a.mailed();
        QCOMPARE(fresh.size(), 8);
        // whoever asked, the owner is not locked out; the mailed password is the account's once used
        QVERIFY(a.opens(kAna, QStringLiteral("VECHE")));
        QVERIFY(!a.opens(kAna, QStringLiteral("GHICITA")));
        QVERIFY(a.opens(kAna, fresh));
        QVERIFY(!a.opens(kAna, QStringLiteral("VECHE")));
        QVERIFY(a.opens(kAna, fresh));
    }

    void theLogHoldsNoPasswordOrCode() {
        Accounts a;
        a.ask(kAna, QStringLiteral("PAROLA1"), {QStringLiteral("/INFO")});
        const QString code = a.mailed();
        a.ask(kAna, QStringLiteral("PAROLA1"),
              {QStringLiteral("/CHECKCOD ") + code, QStringLiteral("/INFO")});
        a.ask(kAna, QStringLiteral("GRESITA"), {QStringLiteral("/INFO")});
        a.ask(kAna, QString(), {QStringLiteral("/EMAIL_PASS")});
        const QString fresh = a.mailed();
        QVERIFY(a.opens(kAna, fresh));
        a.ask(kAna, fresh, {QStringLiteral("/SET_PASS SCHIMBATA")});
        QVERIFY(a.opens(kAna, QStringLiteral("SCHIMBATA")));
        const QString log = a.log.join(QLatin1Char('\n'));
        QVERIFY(log.contains(kAna));
        for (const QString& secret :
             {code, fresh, QStringLiteral("PAROLA1"), QStringLiteral("GRESITA"), QStringLiteral("SCHIMBATA")})
            QVERIFY2(!log.contains(secret), qPrintable(secret));
        QVERIFY(!fileBytes(a.dir.filePath(QStringLiteral("conturi.ini"))).contains(fresh.toLatin1()));

        // the test mode's mail is the log, and every such line says so
        QStringList testLog;
        server::BackupAccounts::testMail([&](const QString& l) { testLog << l; })(
            kAna, QStringLiteral("Subiect"), QStringLiteral("unu\r\ncod 123456"));
        QCOMPARE(testLog,
                 QStringList{server::BackupAccounts::kTestModeMark +
                             QStringLiteral(", e-mail catre ana@valea.ro (Subiect): unu / cod 123456")});
    }

    void noMailToAnAddressAMailCannotGoTo_data() {
        QTest::addColumn<QString>("email");
        QTest::newRow("a header of its own") << "ana@valea.ro\r\nBcc: x@y.ro";
        QTest::newRow("two addresses") << "ana@valea.ro,x@y.ro";
        QTest::newRow("a blank") << "ana maria@valea.ro";
        QTest::newRow("an angle bracket") << "<ana@valea.ro>";
        QTest::newRow("no domain") << "ana@";
        QTest::newRow("a section of the accounts file") << "[ana]@valea.ro";
    }
    void noMailToAnAddressAMailCannotGoTo() {
        QFETCH(QString, email);
        Accounts a;
        const Reply r = a.ask(email, QStringLiteral("PAROLA1"), {QStringLiteral("/INFO")});
        QCOMPARE(r.serverMessages, QStringList{QStringLiteral("Adresa de e-mail nu este valida.")});
        QVERIFY(a.mails.isEmpty());
        QVERIFY(!QFile::exists(a.dir.filePath(QStringLiteral("conturi.ini"))));
    }

    // The program: it starts only with a way to mail; the maker's mail program gets each message on
    // its input, the address never as an argument, and the log keeps none of it.
    void theServerProgramMailsThroughItsMailProgram() {
        QTemporaryDir dir;
        const Pki pki = Pki::make(dir.filePath(QStringLiteral("pki")));
        QVERIFY(pki.ok);
        QProcess bare;
        bare.start(kServerProgram,
                   {"--root", dir.filePath("a"), "--cert", pki.cert, "--key", pki.key, "--port", "0"});
        QVERIFY(bare.waitForFinished(10000));
        QCOMPARE(bare.exitCode(), 2);

        const QString outbox = dir.filePath(QStringLiteral("outbox"));
        const QString script = dir.filePath(QStringLiteral("mail.sh"));
        QVERIFY(writeBytes(script, "#!/bin/sh\necho \"args: $#\" >> \"$1\"\ncat >> \"$1\"\n"));
        RemoteBench b;
        ServerProcess server;
        server.testMode = false;
        QVERIFY(server.start(
            b.pki, b.dir.filePath(QStringLiteral("server")),
            {QStringLiteral("--mail-command"), QStringLiteral("/bin/sh \"%1\" \"%2\"").arg(script, outbox)}));
        b.pointAt(server.port, b.pki.ca);
        RemoteCopy copy(b.ctx(), b.progress);
        const RemoteOutcome o = copy.login({kAna, QStringLiteral("PAROLA1")});
        QVERIFY2(o.ok, qPrintable(o.reason));
        QCOMPARE(o.reply.codeNeeded, std::optional<bool>(true));
        const QString mail = QString::fromUtf8(fileBytes(outbox));
        QVERIFY2(mail.startsWith(QStringLiteral("args: 1\nTo: ana@valea.ro\r\nSubject: ")), qPrintable(mail));
        const QString code = mail.trimmed().section(QLatin1Char(' '), -1);
        QCOMPARE(code.size(), 6);
        QVERIFY(copy.checkCode({kAna, QStringLiteral("PAROLA1")}, code.toInt()).ok);
        QVERIFY(!copy.login({kAna, QStringLiteral("PAROLA1")}).reply.loginRefused);
        const QByteArray log = fileBytes(server.log);
        QVERIFY(log.contains("e-mail de confirmare trimis catre ana@valea.ro"));
        QVERIFY(!log.contains(code.toLatin1()) && !log.contains("PAROLA1"));
        QVERIFY(!log.contains(server::BackupAccounts::kTestModeMark.toLatin1()));

        // the test mode says so at the start of its log
        ServerProcess testing;
        QVERIFY(testing.start(b.pki, b.dir.filePath(QStringLiteral("testing"))));
        QTRY_VERIFY(fileBytes(testing.log).contains(server::BackupAccounts::kTestModeMark.toLatin1()));
    }
};

QTEST_GUILESS_MAIN(BackupServerTest)
#include "BackupServerTest.moc"
