// The remote copy against the reference backup server on 127.0.0.1: the account's whole life,
// the request and reply files, the address file, the failures of the line and of the server, the
// certificate check and the remembered credentials.

#include "RemoteFixture.h"

#include "support/Files.h"

#include "backup/net/Wire.h"
#include "base/Cp1250.h"
#include "platform/UserSecret.h"
#include "store/dbf/DbfTable.h"

#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace fx;
using namespace fx::test;

namespace {
// The generator starts from the same seed at each call, so the bytes are the same in every run,
// and a shorter result is the beginning of a longer one.
QByteArray randomBytes(int n) {
    QByteArray b(n, '\0');
    QRandomGenerator gen(42);
    for (char& c : b)
        c = char(gen.bounded(256));
    return b;
}
// A failed QVERIFY returns from this helper only; the test is marked as failed, but the calling
// function goes on with its next line.
void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(writeBytes(path, bytes));
}

// The TLS side of a server of the test with the bench's certificate.
QSslConfiguration serverTls(const Pki& pki) {
    // The key is read as an elliptic curve key in PEM form, so a bench that issued another kind
    // would leave the server without a usable key. VerifyNone concerns the client's certificate,
    // which these servers do not ask for; checking the server's certificate remains the client's
    // work.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(QSslCertificate::fromPath(pki.cert, QSsl::Pem));
    QFile k(pki.key);
    k.open(QIODevice::ReadOnly);
    tls.setPrivateKey(QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

// A server of the bench's certificate that waits for the client's hello, then writes what the
// case says, in one write or in the pieces given, and then stays silent or hangs up.
struct ScriptedServer {
    QSslServer server;
    // Both settings are read when a hello arrives, not when the server is made, so a test can
    // change them between two connections of the same server.
    QList<QByteArray> pieces;
    bool hangUp = false;

    explicit ScriptedServer(const Pki& pki) {
        server.setSslConfiguration(serverTls(pki));
        // QSslServer queues a connection once its handshake is done, so the socket taken here is
        // already encrypted, and the cast holds because the queue contains QSslSocket objects. The
        // server lives in the test's thread: it answers only while the client's wait runs the
        // event loop.
        QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server, [this] {
            auto* c = static_cast<QSslSocket*>(server.nextPendingConnection());
            // The buffer is shared with the slot because it must outlive this one and keep a
            // partial frame from one arrival to the next. It goes away with the socket's
            // connection.
            auto in = std::make_shared<wire::FrameBuffer>();
            QObject::connect(c, &QSslSocket::readyRead, c, [this, c, in] {
                in->append(c->readAll());
                const std::optional<wire::FrameBuffer::Item> f = in->next();
                // One frame is taken per arrival, and anything other than a complete hello is
                // passed over without an answer.
                if (!f || f->type != wire::Frame::Hello) return;
                for (const QByteArray& p : pieces) {
                    c->write(p);
                    // Flushing after each piece hands it to the network separately instead of
                    // letting the socket gather them all. TCP may still join pieces on the way, so
                    // the client has to cope with either arrangement.
                    c->flush();
                }
                // disconnectFromHost sends what is still waiting to be written before it closes,
                // so hanging up does not cut the pieces short.
                if (hangUp) c->disconnectFromHost();
            });
        });
        // With no port given the system chooses a free one, which the tests read from
        // serverPort(). Whether listening succeeded is for the test to check.
        server.listen(QHostAddress::LocalHost);
    }
};

// A server that takes any request and answers every one with the same reply file.
struct ReplyingServer {
    QSslServer server;
    QByteArray reply;

    // Plays the server's half of a whole exchange: a hello is let in, an offer accepted, the
    // blocks counted until the announced size has come, then the reply is announced, and sent once
    // the client accepts it. The content of the request is never looked at, so the client may ask
    // for anything and still get the same reply.
    explicit ReplyingServer(const Pki& pki) {
        server.setSslConfiguration(serverTls(pki));
        QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server, [this] {
            auto* c = static_cast<QSslSocket*>(server.nextPendingConnection());
            auto in = std::make_shared<wire::FrameBuffer>();
            // The count of bytes still to come belongs to one connection and is kept across
            // arrivals, like the buffer. It has no meaning until an offer sets it.
            auto expected = std::make_shared<qint64>(-1);
            QObject::connect(c, &QSslSocket::readyRead, c, [this, c, in, expected] {
                in->append(c->readAll());
                // One arrival may carry several frames or only part of one, so frames are taken
                // until no complete one is left.
                while (const std::optional<wire::FrameBuffer::Item> f = in->next()) {
                    if (f->type == wire::Frame::Hello) {
                        c->write(wire::frame(wire::Frame::LetIn));
                    } else if (f->type == wire::Frame::Offer) {
                        wire::PayloadReader r(f->payload);
                        *expected = qint64(r.size());
                        c->write(wire::frame(wire::Frame::Accepted));
                    } else if (f->type == wire::Frame::Block) {
                        *expected -= f->payload.size();
                        // With an offer of 100 bytes and blocks of 60 and 40, the first leaves 40
                        // and is answered with More; the second leaves 0 and falls through to
                        // Received and the announcement of the reply.
                        if (*expected > 0) {
                            c->write(wire::frame(wire::Frame::More));
                            continue;
                        }
                        c->write(wire::frame(wire::Frame::Received));
                        c->write(
                            wire::frame(wire::Frame::ReplyBegins, wire::sizePayload(quint64(reply.size()))));
                    } else if (f->type == wire::Frame::Accept) {
                        c->write(wire::frame(wire::Frame::ReplyBlock, reply)); // one block: small replies
                        c->disconnectFromHost();
                    }
                }
            });
        });
        server.listen(QHostAddress::LocalHost);
    }
};

// sizePayload puts the size before the text, and mid(8) cuts those eight bytes off, leaving the
// bare reason that a refusal carries. A change in the width of the size must be followed here, or
// the reason would begin with stray bytes.
QByteArray refusal(const QString& text) {
    return wire::frame(wire::Frame::Refused, wire::sizePayload(0, text).mid(8));
}
} // namespace

// The tests meet the client with three kinds of server: the real program in its own process, the
// same server code inside the test with faults switched on, and small servers that send frames the
// real one would not. Each test builds its own bench, points it at a port and a CA file, and then
// runs the client's blocking calls. Most of them end by checking that the scratch folder is empty.
// The folder of the user key is the one thing shared by all of them.
class RemoteCopyTest : public QObject {
    Q_OBJECT
    QTemporaryDir keys_;

private slots:
    // Set before any test runs, so that the key protecting remembered passwords is made in a
    // folder of the test and not in that of the user running it.
    void initTestCase() { qputenv("FORNIXA_USER_KEY_DIR", keys_.path().toLocal8Bit()); }

    void accountLifeAgainstTheServer() {
        RemoteBench b;
        QVERIFY(b.pki.ok);
        ServerProcess server;
        QVERIFY(server.start(b.pki, b.dir.filePath(QStringLiteral("server"))));
        b.pointAt(server.port, b.pki.ca);
        RemoteCopy copy(b.ctx(), b.progress);
        const RemoteAccount account{QStringLiteral("primaria@valea.ro"), QStringLiteral("PAROLA1")};

        // a new account: its e-mail address is to be confirmed with the code the server mailed
        RemoteOutcome o = copy.login(account);
        QVERIFY2(o.ok, qPrintable(o.reason));
        QCOMPARE(o.reply.loginRefused, false);
        QCOMPARE(o.reply.codeNeeded, std::optional<bool>(true));
        QCOMPARE(o.reply.created, std::optional<QString>(QDate::currentDate().toString("dd.MM.yyyy")));
        const QString code = server.mailed(QStringLiteral("codul de confirmare"));
        QCOMPARE(code.size(), 6);
        // The remainder keeps the wrong code within six digits: 123456 becomes 123457, and 999999
        // becomes 0, sent as 000000.
        o = copy.checkCode(account, (code.toInt() + 1) % 1000000);
        // ok says that the exchange went through, not that the server agreed. A wrong code or
        // password still gives ok, and the answer has to be read from the reply.
        QVERIFY(o.ok);
        QCOMPARE(o.reply.codeNeeded, std::optional<bool>(true));
        o = copy.checkCode(account, code.toInt());
        QVERIFY(o.ok);
        QCOMPARE(o.reply.codeNeeded, std::optional<bool>(false));

        // a wrong password is refused
        o = copy.login({account.email, QStringLiteral("ALTA")});
        QVERIFY(o.ok);
        QVERIFY(o.reply.loginRefused);

        // a save goes, is listed, comes back byte for byte, and is deleted
        const QByteArray save = randomBytes(300000);
        const QString file = b.dir.filePath(QStringLiteral("copie.G21"));
        writeFile(file, save);
        o = copy.sendSave(account, QStringLiteral("Luna noiembrie, inainte de raport"), file);
        QVERIFY2(o.ok, qPrintable(o.reason));
        QVERIFY(o.reply.serverMessages.isEmpty());
        o = copy.listSaves(account);
        QVERIFY(o.ok);
        // The list is copied out here because the fetch below clears the Temp folder, and the list
        // file with it.
        QList<RemoteSave> saves = copy.saves();
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves[0].obs, QStringLiteral("Luna noiembrie, inainte de raport"));
        QCOMPARE(saves[0].dateText(), QDate::currentDate().toString("dd.MM.yyyy"));
        // The time comes from the server's record, so some two minutes are allowed between the
        // sending and this check.
        QVERIFY(qAbs(saves[0].when().secsTo(QDateTime::currentDateTime())) < 120);
        o = copy.fetchSave(account, saves[0].id);
        QVERIFY(o.ok);
        QCOMPARE(o.attachedFile,
                 b.ctx().folders.scratchRoot + QLatin1Char('/') + QString::number(saves[0].id));
        QCOMPARE(fileBytes(o.attachedFile), save);
        QVERIFY(!QFile::exists(copy.listFile())); // the files of the Temp folder made way
        o = copy.deleteSave(account, saves[0].id);
        QVERIFY(o.ok);
        // saves() reads the list that the last listing brought, so the server has to be asked
        // again before the deletion can show.
        QVERIFY(copy.listSaves(account).ok);
        QVERIFY(copy.saves().isEmpty());

        // a changed password replaces the old one
        o = copy.setPassword(account, QStringLiteral("NOUA22"));
        QVERIFY(o.ok);
        QCOMPARE(o.reply.serverMessages, QStringList{QStringLiteral("Parola a fost schimbata.")});
        // The account variable still holds the old password, which is why this login must be
        // refused while the next one, with the new password, must not.
        QVERIFY(copy.login(account).reply.loginRefused);
        QVERIFY(!copy.login({account.email, QStringLiteral("NOUA22")}).reply.loginRefused);

        // a forgotten password: the server mails a new one; the old one still opens the account
        // (whoever asked locks nobody out) until the mailed one is used, and no longer after
        o = copy.emailPassword({account.email, QString()});
        QVERIFY(o.ok);
        const QString mailed = server.mailed(QStringLiteral("parola noua"));
        QVERIFY(!mailed.isEmpty());
        QVERIFY(!copy.login({account.email, QStringLiteral("NOUA22")}).reply.loginRefused);
        QVERIFY(!copy.login({account.email, mailed}).reply.loginRefused);
        QVERIFY(copy.login({account.email, QStringLiteral("NOUA22")}).reply.loginRefused);
        // no request or reply file is left behind
        QCOMPARE(b.scratchFiles(), QStringList());
    }

    // The log and the mails go to functions that drop them, so the accounts file is the one place
    // examined here. A login for an unknown address is enough to give the server a password to
    // handle.
    void theServerKeepsNoPasswordInTheClear() {
        RemoteBench b;
        server::BackupAccounts accounts(
            b.dir.filePath(QStringLiteral("srv")), [](const QString&) {},
            server::BackupAccounts::testMail([](const QString&) {}));
        auto s = b.inProcess(accounts);
        QVERIFY(s);
        b.pointAt(s->port(), b.pki.ca);
        RemoteCopy copy(b.ctx(), b.progress);
        QVERIFY(copy.login({QStringLiteral("a.b@valea.ro"), QStringLiteral("SECRETUL9")}).ok);
        QVERIFY(!fileBytes(b.dir.filePath(QStringLiteral("srv/conturi.ini"))).contains("SECRETUL9"));
    }

    void addressFile_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("address");
        // The accepted lengths run from 6 characters (srv.ro) to 18 in these rows, while 4 and 19
        // are refused. The length counts after trimming, and the first line with something on it
        // is taken, so an empty line before the address does no harm.
        QTest::newRow("IPv4 of 7") << QByteArray("1.2.3.4") << "1.2.3.4";
        QTest::newRow("IPv4 of 15, line break") << QByteArray("192.168.100.200\r\n") << "192.168.100.200";
        QTest::newRow("blanks around") << QByteArray("  \r\n backup.ro \r\n") << "backup.ro";
        QTest::newRow("two lines, first taken") << QByteArray("srv.ro\r\nx.ro\r\n") << "srv.ro";
        QTest::newRow("18 characters") << QByteArray("abcdefghijklmn.ro") + "x"
                                       << "abcdefghijklmn.rox";
        QTest::newRow("19 characters") << QByteArray("abcdefghijklmno.rox") << "";
        QTest::newRow("4 characters") << QByteArray("a.ro") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("only line breaks") << QByteArray("\r\n\r\n") << "";
    }
    void addressFile() {
        QFETCH(QByteArray, text);
        QFETCH(QString, address);
        const std::optional<QString> got = serverAddressFromFile(text);
        QCOMPARE(got.value_or(QString()), address);
        // Compared separately because value_or turns a missing address into an empty text. Without
        // this check, an address that was present but empty would pass for none.
        QCOMPARE(got.has_value(), !address.isEmpty());
    }

    void noUsableAddressMeansNoInternet_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // The body has 15 characters, which is within the accepted length, so the status has to be
        // what rules it out. The row after it is the reverse case: a good status with a text of 32
        // characters.
        QTest::newRow("missing on the web server") << QByteArray("<!DOCTYPE html>") << 404;
        QTest::newRow("too long") << QByteArray("a-very-long-host-name.example.ro") << 200;
        QTest::newRow("empty") << QByteArray() << 200;
    }
    void noUsableAddressMeansNoInternet() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        RemoteBench b;
        b.web.serve(QStringLiteral("/demo/BackUpS/adr.txt"), body, status);
        // The port does not matter: the operation has to end at the address, before any connection
        // to the backup server.
        b.pointAt(1, b.pki.ca);
        RemoteCopy copy(b.ctx(), b.progress);
        const RemoteOutcome o = copy.login({QStringLiteral("a.b@valea.ro"), QStringLiteral("X1234")});
        QVERIFY(!o.ok);
        QCOMPARE(o.reason, QStringLiteral("Nu aveti internet!"));
        QCOMPARE(b.scratchFiles(), QStringList());
    }

    void theRoomCarriesPasswordAndTownHall() {
        RemoteBench b;
        RemoteCopy copy(b.ctx(), b.progress);
        // The room is a text of fixed fields: the password padded with blanks to 40 characters,
        // then the town hall and county padded to 100, which makes 140. The server finds the
        // password by position, so the padding is part of the format.
        const ConnectionIdentity id = copy.identity({QStringLiteral("x@valea.ro"), QStringLiteral("ABCDE")});
        QCOMPARE(id.userName, QStringLiteral("093x@valea.ro"));
        QCOMPARE(id.room.size(), 140);
        QCOMPARE(id.room.left(40), QStringLiteral("ABCDE") + QString(35, QLatin1Char(' ')));
        const QString town = QStringLiteral("VALEA MARE/") + b.ctx().settings.judetName();
        QCOMPARE(id.room.mid(40, town.size()), town);
        QCOMPARE(id.room.mid(40 + town.size()).trimmed(), QString());
        // a longer text is sent whole
        b.ctx().settings.localit = QString(120, QLatin1Char('A'));
        QVERIFY(copy.identity({QStringLiteral("x@valea.ro"), QStringLiteral("ABCDE")}).room.size() > 140);
        QCOMPARE(checkCodeText(12345), QStringLiteral("012345"));
    }

    void requestFileLayout() {
        QTemporaryDir d;
        const QString a = d.filePath(QStringLiteral("Srv")), b2 = d.filePath(QStringLiteral("two.bin"));
        writeFile(a, "abc");
        writeFile(b2, QByteArray(5, '\0'));
        const QString req = d.filePath(QStringLiteral("req.cmd"));
        QVERIFY(writeRequestFile(req, {QStringLiteral("/PUT_FILE Salvare \u0219colar\u0103")},
                                 {a, d.filePath(QStringLiteral("missing")), b2}));
        QCOMPARE(fileBytes(req),
                 QByteArray("/PUT_FILE Salvare ") + cp1250::encode(QStringLiteral("\u015fcolar\u0103")) +
                     "\r\n#ATTACH Srv : 3\r\n#ATTACH two.bin : 5\r\n/END\r\nabc" + QByteArray(5, '\0'));
    }

    void replyReading_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("codeNeeded"); // -1 not said, 0 no, 1 yes
        QTest::addColumn<QString>("created");
        QTest::addColumn<QStringList>("attachments"); // name:size
        // The lines are taken in order and /PASS NO ends the reading, so the greeting after it is
        // lost, while in the next row the message before it is kept and the attachment after it is
        // not.
        QTest::newRow("the refusal stops the reading")
            << QByteArray("/PASS no\r\n/MSG_DLG Bine ati venit\r\n/END\r\n") << true << QStringList() << -1
            << "" << QStringList();
        QTest::newRow("a message before the refusal is shown")
            << QByteArray("/MSG_DLG Intai\r\n/PASS NO\r\n#ATTACH a : 1\r\n/END\r\nx") << true
            << QStringList{"Intai"} << -1 << "" << QStringList();
        // Here the code is reported as needed because /CODCONF NO stands before the last line; the
        // message on that line is dropped.
        QTest::newRow("no /END: the last line is never read")
            << QByteArray("/CODCONF NO\r\n/MSG_DLG Ultima") << false << QStringList() << 1 << ""
            << QStringList();
        // A line break after the last line does not save it: without /END the message is dropped
        // all the same. The first line ends in a bare line feed and is still read.
        QTest::newRow("no /END, the last line with its line break")
            << QByteArray("/DATAIN 01.02.2024\n/MSG_DLG Ultima\r\n") << false << QStringList() << -1
            << "01.02.2024" << QStringList();
        // Only NO refuses a login, so /pass DA lets it through, and both OK and DA after /CODCONF
        // mean that no code is needed. The unknown keyword is passed over.
        QTest::newRow("keywords in any case, values trimmed")
            << QByteArray("  /codconf   ok  \r\n/DatAIN  12.10.2025 \r\n/pass DA\r\n/OTHER x\r\n/end \r\n")
            << false << QStringList() << 0 << "12.10.2025" << QStringList();
        QTest::newRow("/CODCONF: the last one counts") << QByteArray("/CODCONF NO\r\n/CODCONF DA\r\n/END\r\n")
                                                       << false << QStringList() << 0 << "" << QStringList();
        QTest::newRow("lines after /END are not read") << QByteArray("/END\r\n/MSG_DLG dupa\r\n/END\r\n")
                                                       << false << QStringList() << -1 << "" << QStringList();
        QTest::newRow("two attachments")
            << QByteArray("#ATTACH unu.txt : 10\r\n#ATTACH  doi.txt:20 \r\n/END\r\n") + QByteArray(10, 'a') +
                   QByteArray(20, 'b')
            << false << QStringList() << -1 << "" << QStringList{"unu.txt:10", "doi.txt:20"};
        // The text is cut, not refused: of 1200 characters the first 1000 are kept.
        QTest::newRow("a message of 1000 characters at most")
            << QByteArray("/MSG_DLG ") + QByteArray(1200, 'm') + "\r\n/END\r\n"
            << false << QStringList{QString(1000, QLatin1Char('m'))} << -1 << "" << QStringList();
        QTest::newRow("a size that is no number is 0") << QByteArray("#ATTACH x : zece\r\n/END\r\n") << false
                                                       << QStringList() << -1 << "" << QStringList{"x:0"};
    }
    void replyReading() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, refused);
        QFETCH(QStringList, messages);
        QFETCH(int, codeNeeded);
        QFETCH(QString, created);
        QFETCH(QStringList, attachments);
        const Reply r = readReply(reply);
        QCOMPARE(r.loginRefused, refused);
        QCOMPARE(r.serverMessages, messages);
        // The three states are folded into one number so that a reply which says nothing about the
        // code differs from one which says it is not needed.
        QCOMPARE(r.codeNeeded.has_value() ? int(*r.codeNeeded) : -1, codeNeeded);
        QCOMPARE(r.created.value_or(QString()), created);
        QStringList got;
        for (const ReplyAttachment& a : r.attachments)
            got << a.name + QLatin1Char(':') + QString::number(a.size);
        QCOMPARE(got, attachments);
    }

    void attachmentsAreTakenFromTheTail() {
        QTemporaryDir d;
        const QString folder = d.filePath(QStringLiteral("Temp"));
        QDir().mkpath(folder + QStringLiteral("/TmpFornixa"));
        writeFile(folder + QStringLiteral("/old.txt"), "old");
        const QString reply = d.filePath(QStringLiteral("reply.cmd"));
        // The sizes 10, 20 and 2 add up to the 32 bytes after /END, so the contents are found by
        // counting back from the end of the file. Folders are stripped from the names with either
        // slash. The name .. leaves nothing to write, yet its two bytes must still be counted, or
        // the other two files would be cut at the wrong places.
        writeFile(reply,
                  "#ATTACH ..\\..\\unu.txt : 10\r\n#ATTACH ../doi.txt : 20\r\n#ATTACH .. : 2\r\n/END\r\n"
                  "0123456789abcdefghijklmnopqrstZZ");
        const std::optional<Reply> r = readReplyFile(reply, folder);
        QVERIFY(r);
        // old.txt is gone: a good reply first clears the files of the folder, then writes its own.
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"doi.txt", "unu.txt"}));
        QCOMPARE(fileBytes(folder + QStringLiteral("/unu.txt")), QByteArray("0123456789"));
        QCOMPARE(fileBytes(folder + QStringLiteral("/doi.txt")), QByteArray("abcdefghijklmnopqrst"));
        QVERIFY(!QFile::exists(d.filePath(QStringLiteral("unu.txt"))));
        QVERIFY(QDir(folder + QStringLiteral("/TmpFornixa")).exists()); // folders stay

        // a reply announcing more than it carries writes nothing and deletes nothing
        writeFile(reply, "#ATTACH mare.bin : 1000\r\n/END\r\nshort");
        // 1000 bytes are announced and 5 are there. The sizes have to be checked before the folder
        // is cleared, otherwise a damaged reply would cost the files of the previous one.
        QVERIFY(!readReplyFile(reply, folder));
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"doi.txt", "unu.txt"}));
        // The sizes add up to 1, and 6 bytes are there, so a check of the sum alone would let this
        // through. The negative size has to be refused by itself.
        writeFile(reply, "#ATTACH neg.bin : -5\r\n#ATTACH b : 6\r\n/END\r\nabcdef");
        QVERIFY(!readReplyFile(reply, folder));
    }

    void failuresOfTheLine_data() {
        using F = server::ServerOptions::Fault;
        // The fault travels as a plain number because a test column needs a type registered with
        // Qt; it is turned back into the enumeration when it is set on the server.
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("clerkStops");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not let in") << int(F::StallBeforeLetIn) << false << "Timp de asteptare prea mare!";
        QTest::newRow("silent after the request")
            << int(F::StallAfterRequest) << false << "Serverul nu raspunde!";
        QTest::newRow("dropped during the reply")
            << int(F::DropDuringReply) << false << "Eroare la transmisie.";
        QTest::newRow("the window closed while waiting")
            << int(F::StallAfterRequest) << true << "Oprire fortata.";
    }
    void failuresOfTheLine() {
        QFETCH(int, fault);
        QFETCH(bool, clerkStops);
        QFETCH(QString, reason);
        RemoteBench b;
        QStringList log;
        const auto logger = [&](const QString& l) { log << l; };
        // The mails go to the same list as the log, which is where the confirmation code is read
        // from below: the last word of the last line that mentions it.
        server::BackupAccounts accounts(b.dir.filePath(QStringLiteral("srv")), logger,
                                        server::BackupAccounts::testMail(logger));
        auto s = b.inProcess(accounts);
        QVERIFY(s);
        b.pointAt(s->port(), b.pki.ca);
        RemoteCopy copy(b.ctx(), b.progress);
        // Short waits keep the stalled cases quick, and they must stay well below the ten seconds
        // checked after the fetch.
        copy.options().pingMs = 800;
        copy.options().waitMs = 1500;
        const RemoteAccount account{QStringLiteral("a.b@valea.ro"), QStringLiteral("PAROLA")};
        QVERIFY(copy.login(account).ok);
        const QString code =
            log.filter(QStringLiteral("codul de confirmare")).last().section(QLatin1Char(' '), -1);
        QVERIFY(copy.checkCode(account, code.toInt()).ok);
        const QString file = b.dir.filePath(QStringLiteral("mare.G21"));
        const QByteArray save = randomBytes(400000);
        writeFile(file, save);
        QVERIFY(copy.sendSave(account, QStringLiteral("x"), file).ok);
        QVERIFY(copy.listSaves(account).ok);
        const qint64 id = copy.saves().value(0).id;
        // Any file already under this name is removed, so that its absence after the failed fetch
        // says something about that fetch.
        QFile::remove(b.ctx().folders.scratchRoot + QLatin1Char('/') + QString::number(id));

        // The fault is switched on only now: the account, the save and the list need a server that
        // works.
        s->setFault(server::ServerOptions::Fault(fault));
        // The fetch blocks, so the stop has to come from a timer that fires inside its wait. 300
        // ms is shorter than the 1500 ms wait, so the reason reported must be the stop and not the
        // silence of the server.
        if (clerkStops) QTimer::singleShot(300, [&] { copy.stop(); });
        QElapsedTimer t;
        t.start();
        RemoteOutcome o = copy.fetchSave(account, id);
        QVERIFY(!o.ok);
        QCOMPARE(o.reason, reason);
        QVERIFY(t.elapsed() < 10000);
        QCOMPARE(b.scratchFiles(), QStringList()); // no half-written reply, no request left
        QVERIFY(!QFile::exists(b.ctx().folders.scratchRoot + QLatin1Char('/') + QString::number(id)));

        // the next operation connects again normally
        s->setFault(server::ServerOptions::Fault::None);
        // The same client and the same server are used again, so this also shows that the failed
        // exchange left no state behind that hinders a new one.
        o = copy.fetchSave(account, id);
        QVERIFY2(o.ok, qPrintable(o.reason));
        QCOMPARE(fileBytes(o.attachedFile), save);
    }

    // Whatever the server does around letting the client in, the exchange ends within its waits,
    // with the server's refusal or "Serverul nu raspunde!", and leaves no file behind.
    void aroundTheLetIn_data() {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QString>("reason");
        const QByteArray letIn = wire::frame(wire::Frame::LetIn);
        // A frame is a type byte and four bytes of length, here a type that the client does not
        // know with an empty payload. The size 5 is given because the text holds zero bytes and
        // would otherwise end at the first one.
        const QByteArray unknown("\x7f\0\0\0\0", 5);
        QTest::newRow("let in, then silence") << QList<QByteArray>{letIn} << RemoteExchange::kBroken;
        QTest::newRow("let in and refused in one write")
            << QList<QByteArray>{letIn + refusal(QStringLiteral("Contul este blocat."))}
            << QStringLiteral("Contul este blocat.");
        QTest::newRow("let in and a frame of no kind in one write")
            << QList<QByteArray>{letIn + unknown} << RemoteExchange::kNoAnswer;
        QTest::newRow("let in and refused without a reason")
            << QList<QByteArray>{letIn + wire::frame(wire::Frame::Refused)} << RemoteExchange::kNoAnswer;
        // The reason is shown on one line, so the line break inside it becomes a single blank.
        QTest::newRow("refused with a reason on two lines")
            << QList<QByteArray>{refusal(QStringLiteral("Cont\r\nnecunoscut"))}
            << QStringLiteral("Cont necunoscut");
        // The reply is complete in itself, with 7 bytes announced and 7 sent, and is refused only
        // because it comes before the client has sent its request.
        QTest::newRow("let in and a reply before the request")
            << QList<QByteArray>{letIn + wire::frame(wire::Frame::ReplyBegins, wire::sizePayload(7)) +
                                 wire::frame(wire::Frame::ReplyBlock, "/END\r\nx")}
            << RemoteExchange::kNoAnswer;
    }
    void aroundTheLetIn() {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QString, reason);
        RemoteBench b;
        ScriptedServer server(b.pki);
        server.pieces = pieces;
        QVERIFY(server.server.isListening());
        b.pointAt(server.server.serverPort(), b.pki.ca);
        RemoteCopy copy(b.ctx(), b.progress);
        // The waits are 300 and 600 ms, so the limit of 3000 ms below leaves room for a slow
        // machine and still catches a client that waits several times over.
        copy.options().pingMs = 300;
        copy.options().waitMs = 600;
        QTimer::singleShot(10000, [&] { copy.stop(); }); // a client that would wait for ever stops here
        QElapsedTimer t;
        t.start();
        const RemoteOutcome o = copy.login({QStringLiteral("a.b@valea.ro"), QStringLiteral("PAROLA")});
        QVERIFY(!o.ok);
        QCOMPARE(o.reason, reason);
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(b.scratchFiles(), QStringList());
    }

    // The same with frames drawn at random around the let-in (a fixed seed, so that a failure
    // comes back): never a wait beyond the time-outs, never a file left.
    void framesAroundTheLetIn() {
        // One server and one client serve all the rounds, so a round that left the client in a bad
        // state would also show in the next ones.
        RemoteBench b;
        ScriptedServer server(b.pki);
        QVERIFY(server.server.isListening());
        b.pointAt(server.server.serverPort(), b.pki.ca);
        RemoteCopy copy(b.ctx(), b.progress);
        copy.options().pingMs = 120;
        copy.options().waitMs = 300;
        const QByteArray reply("/MSG_DLG salut\r\n/END\r\n");
        // The let-in must stay first, since the rounds add it by its position. Adding, removing or
        // moving an entry also changes what the fixed seed draws in every round.
        const QList<QByteArray> pool{
            wire::frame(wire::Frame::LetIn),
            refusal(QStringLiteral("Refuzat.")),
            wire::frame(wire::Frame::Refused, "\xff"),
            wire::frame(wire::Frame::Accepted),
            wire::frame(wire::Frame::More),
            wire::frame(wire::Frame::Received),
            wire::frame(wire::Frame::ReplyBegins, wire::sizePayload(quint64(reply.size()))),
            wire::frame(wire::Frame::ReplyBegins, "\1\2"),
            wire::frame(wire::Frame::ReplyBlock, reply),
            wire::frame(wire::Frame::Hello),
            QByteArray("\x7f\0\0\0\0", 5),
            QByteArray("\x11\xff\xff\xff\xff", 5), // a length past the limit
            QByteArray("\x13\0\0", 3),             // half a header
        };
        // The ways in which a round may fail. The refusal text is the one from the pool, so a
        // reason put together from damaged bytes would not be found here.
        const QStringList reasons{RemoteExchange::kNoAnswer, RemoteExchange::kBroken,
                                  RemoteExchange::kWaitedTooLong, QStringLiteral("Refuzat.")};
        QRandomGenerator gen(2211);
        for (int round = 0; round < 40; ++round) {
            QByteArray all;
            // A round is up to two frames, then the let-in in about nine cases of ten, then up to
            // three more. It can also come out empty, and then the server says nothing and either
            // stays silent or hangs up.
            for (int i = int(gen.bounded(3)); i > 0; --i)
                all += pool[gen.bounded(pool.size())];
            if (gen.bounded(10) < 9) all += pool[0];
            for (int i = int(gen.bounded(4)); i > 0; --i)
                all += pool[gen.bounded(pool.size())];
            server.pieces.clear();
            for (qsizetype at = 0; at < all.size();) {
                // bounded(k) gives 0 to k - 1, so a piece has at least one byte and never more
                // than what is left, and the loop ends exactly at the end. With 15 bytes left the
                // piece has 1 to 15. The cuts fall anywhere, inside a header as well as between
                // frames.
                const qsizetype n = 1 + gen.bounded(int(all.size() - at));
                server.pieces << all.mid(at, n);
                at += n;
            }
            server.hangUp = gen.bounded(2) == 1;
            bool stopped = false;
            // The timer belongs to the round and is destroyed with it, so it cannot stop the
            // client in a later one.
            QTimer watchdog;
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, [&] {
                // The flag is needed because the client returns after a forced stop too, and the
                // round has to count as failed then.
                stopped = true;
                copy.stop();
            });
            watchdog.start(5000);
            QElapsedTimer t;
            t.start();
            const RemoteOutcome o = copy.login({QStringLiteral("a.b@valea.ro"), QStringLiteral("PAROLA")});
            // The failure names the round and the bytes sent, in hexadecimal, so that the case can
            // be rebuilt without running the rounds before it.
            const QString what =
                QStringLiteral("round %1: %2").arg(round).arg(QString::fromLatin1(all.toHex()));
            QVERIFY2(!stopped && t.elapsed() < 2000, qPrintable(what));
            QVERIFY2(o.ok || reasons.contains(o.reason), qPrintable(what + QStringLiteral(" ") + o.reason));
            QVERIFY2(b.scratchFiles().isEmpty(), qPrintable(what));
        }
    }

    // The save comes back under the name of its id: another file attached before it, or instead
    // of it, is never taken for the save.
    void aFetchTakesOnlyTheSaveOfItsId_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("fetched"); // empty: no save came
        // The fetch below asks for save 7. The first file takes 3 bytes and the save the 4 after
        // them, so taking the first attachment would give abc.
        QTest::newRow("another file first")
            << QByteArray("#ATTACH Stoc.dbf : 3\r\n#ATTACH 7 : 4\r\n/END\r\nabcSAVE") << QByteArray("SAVE");
        QTest::newRow("only another file") << QByteArray("#ATTACH Srv : 4\r\n/END\r\nSAVE") << QByteArray();
        // The name 77 begins with the id asked for, so the whole name has to be compared and not
        // its beginning.
        QTest::newRow("the save of another id")
            << QByteArray("#ATTACH 77 : 4\r\n/END\r\nSAVE") << QByteArray();
        QTest::newRow("no save, a message")
            << QByteArray("/MSG_DLG Salvarea nu exista.\r\n/END\r\n") << QByteArray();
    }
    void aFetchTakesOnlyTheSaveOfItsId() {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, fetched);
        RemoteBench b;
        ReplyingServer server(b.pki);
        server.reply = reply;
        QVERIFY(server.server.isListening());
        b.pointAt(server.server.serverPort(), b.pki.ca);
        RemoteCopy copy(b.ctx(), b.progress);
        const RemoteOutcome o = copy.fetchSave({QStringLiteral("a.b@valea.ro"), QStringLiteral("PAROLA")}, 7);
        QVERIFY2(o.ok, qPrintable(o.reason));
        // A reply without the save is still an exchange that went through, so ok is true and the
        // empty path is the sign that no save came. A caller has to check both.
        QCOMPARE(o.attachedFile.isEmpty(), fetched.isEmpty());
        if (!fetched.isEmpty()) QCOMPARE(fileBytes(o.attachedFile), fetched);
    }

    // A server the program does not trust is no outage: the reason names what is wrong and the
    // setting to look at, nothing of the account reaches the server, and the action log keeps
    // whose certificate it was.
    void certificateFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // The expected text is the subject of the certificate followed by its issuer, so an
        // unknown authority can be told from a known one by the log alone.
        QTest::addColumn<QString>("logged"); // the certificate the action log names; empty: none
        QTest::newRow("another authority")
            << "other" << RemoteExchange::kOtherAuthority << "CN=127.0.0.1; emis de CN=Impostor CA";
        QTest::newRow("expired") << "expired" << RemoteExchange::kCertificateExpired
                                 << "CN=expirat; emis de CN=Fornixa Test CA";
        QTest::newRow("for another name")
            << "name" << RemoteExchange::kWrongHostName << "CN=alt-nume; emis de CN=Fornixa Test CA";
        QTest::newRow("the CA set cannot be read")
            << "noca" << RemoteExchange::kOtherAuthority << "CN=127.0.0.1; emis de CN=Fornixa Test CA";
        // the program folder is where downloads land: an authority named there is nobody's word
        QTest::newRow("the CA named only in Local.set")
            << "local" << RemoteExchange::kOtherAuthority << "CN=127.0.0.1; emis de CN=Fornixa Test CA";
        // Without TLS there is no certificate to name, so nothing is expected in the log.
        QTest::newRow("no TLS at all") << "plain" << RemoteExchange::kNotSecure << "";
    }
    void certificateFailures() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(QString, logged);
        RemoteBench b;
        // The bench's context is replaced before anything takes a reference to it: the folders,
        // the settings and the client below all come from the new one, and so does the log table
        // read at the end.
        b.t = std::make_unique<TestContext>(b.dir.path(), b.prompts,
                                            TestContext::Options{.tables = TestContext::Tables::Empty});
        QDir().mkpath(b.ctx().folders.scratchRoot);
        server::BackupAccounts accounts(
            b.dir.filePath(QStringLiteral("srv")), [](const QString&) {},
            server::BackupAccounts::testMail([](const QString&) {}));
        std::unique_ptr<server::BackupServer> s;
        QString ca = b.pki.ca, cert, key;
        Pki other;
        QTcpServer plain;
        QByteArray plainReceived;
        if (kind == QLatin1String("other")) {
            other = Pki::make(b.dir.filePath(QStringLiteral("other")), QStringLiteral("Impostor CA"));
            s = b.inProcess(accounts, {}, &other);
        } else if (kind == QLatin1String("expired")) {
            // The authority and the address are right and only the validity has run out, so the
            // reason can come from nothing else.
            QVERIFY(b.pki.issue(QStringLiteral("expirat"), QStringLiteral("IP:127.0.0.1"), -1, cert, key));
            s = b.inProcess(accounts, cert, key);
        } else if (kind == QLatin1String("name")) {
            // Signed by the right authority and still valid, but made out to a name other than the
            // address the client connects to.
            QVERIFY(b.pki.issue(QStringLiteral("alt-nume"), QStringLiteral("DNS:alt-nume.example"), 2, cert,
                                key));
            s = b.inProcess(accounts, cert, key);
        } else if (kind == QLatin1String("noca")) {
            s = b.inProcess(accounts);
            ca = b.dir.filePath(QStringLiteral("lipsa.pem"));
        } else if (kind == QLatin1String("local")) {
            s = b.inProcess(accounts);
            ca.clear();
            b.ctx().files.writeLocalText(QStringLiteral("RETEA"), TrustAnchors::kCaKey, b.pki.ca);
        } else {
            // a server of the wire without TLS: it lets in whoever says anything
            QVERIFY(plain.listen(QHostAddress::LocalHost));
            connect(&plain, &QTcpServer::newConnection, this, [&] {
                QTcpSocket* c = plain.nextPendingConnection();
                connect(c, &QTcpSocket::readyRead, c, [&, c] {
                    // What the client sends is gathered to be searched below: it does send the
                    // opening of its handshake, so the list of bytes is not empty, but the
                    // password must not be among them.
                    plainReceived += c->readAll();
                    c->write(wire::frame(wire::Frame::LetIn));
                });
            });
        }
        QVERIFY(s || plain.isListening());
        b.pointAt(s ? s->port() : plain.serverPort(), ca);
        RemoteCopy copy(b.ctx(), b.progress);
        QElapsedTimer t;
        t.start();
        const RemoteOutcome o = copy.login({QStringLiteral("a.b@valea.ro"), QStringLiteral("PAROLA")});
        QVERIFY(!o.ok);
        QCOMPARE(o.reason, reason);
        QVERIFY(t.elapsed() < 10000);
        if (s)
            QCOMPARE(s->bytesReceived(), 0); // not the hello, not a byte of the password
        else
            QVERIFY(!plainReceived.isEmpty() && !plainReceived.contains("PAROLA"));
        QCOMPARE(b.scratchFiles(), QStringList());
        QStringList refused;
        dbf::DbfTable log = dbf::DbfTable::open(b.ctx().folders.data + QStringLiteral("/Log.dbf"));
        // The records are numbered from 1, so the last one is recordCount() itself. The values are
        // trimmed because a DBF field is padded to its width.
        for (qint64 i = 1; i <= log.recordCount(); ++i)
            refused << log.value(i, u"ACTIUNE").toString().trimmed();
        // The whole log is compared, so a refusal written twice fails as well as one not written.
        QCOMPARE(refused,
                 logged.isEmpty() ? QStringList() : QStringList{RemoteCopy::kRefusedCertificateLog + logged});
    }

    void rememberedCredentials() {
        RemoteBench b;
        SettingsFiles& files = b.ctx().files;
        const RemoteAccount account{QStringLiteral("Ana.Pop@valea.ro"), QStringLiteral("PAROLA7")};
        storeCredentials(files, true, account);
        QCOMPARE(files.readDataText("CONST", "MEMOPASS"), QStringLiteral("DA"));
        // The address is kept as three decimal digits for each character: A is 065, n is 110 and a
        // is 097.
        QCOMPARE(files.readLocalText("CONST", "EM").left(9), QStringLiteral("065110097"));
        const QByteArray local = fileBytes(files.local().path());
        QVERIFY(!local.contains("PAROLA7"));
        // The decimal codes can be read back by anyone, so the password must not appear in that
        // form either.
        QVERIFY(!local.contains(decimalCodes(account.password).toLatin1()));
        // The fx:: is needed because this test function has the same name and would hide the one
        // being tested.
        const std::optional<RemoteAccount> back = fx::rememberedCredentials(files);
        QVERIFY(back);
        QCOMPARE(back->email, account.email);
        QCOMPARE(back->password, account.password);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(platform::userKeyFile()).constData(), &st), 0);
        // The mask drops the bits for the kind of file. What remains must be 0600: reading and
        // writing for the owner, nothing for the others.
        QCOMPARE(int(st.st_mode & 0777), 0600);

        // a password kept in decimal codes by an older version is still read
        files.writeLocalText("CONST", "PS", decimalCodes(QStringLiteral("VECHE1")));
        QCOMPARE(fx::rememberedCredentials(files)->password, QStringLiteral("VECHE1"));

        // another user's key opens nothing
        storeCredentials(files, true, account);
        QTemporaryDir otherKeys;
        qputenv("FORNIXA_USER_KEY_DIR", otherKeys.path().toLocal8Bit());
        const std::optional<RemoteAccount> other = fx::rememberedCredentials(files);
        // The folder is put back before the checks, since a failed check returns at once and would
        // leave the wrong folder set for whatever runs next.
        qputenv("FORNIXA_USER_KEY_DIR", keys_.path().toLocal8Bit());
        QVERIFY(other);
        // Without the right key the password comes back empty while the address, which needs no
        // key, is still filled in. The result itself is present, so a caller must not take it to
        // mean that there is a password.
        QCOMPARE(other->password, QString());
        QCOMPARE(other->email, account.email);

        // not remembered: MEMOPASS "NU", nothing filled, and what was kept is forgotten
        storeCredentials(files, false, account);
        QCOMPARE(files.readDataText("CONST", "MEMOPASS"), QStringLiteral("NU"));
        QVERIFY(!fx::rememberedCredentials(files));
        QCOMPARE(files.readLocalText("CONST", "EM"), QString());
        QCOMPARE(files.readLocalText("CONST", "PS"), QString());
    }
};

QTEST_GUILESS_MAIN(RemoteCopyTest)
#include "RemoteCopyTest.moc"
