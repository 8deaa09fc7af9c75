// The remote copy against the reference backup server on 127.0.0.1: the account's whole life,
// the request and reply files, the address file, the failures of the line and of the server, the
// certificate check and the remembered credentials.

#include "RemoteFixture.h"

#include "support/Files.h"

#include "base/Cp1250.h"
#include "platform/UserSecret.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace fx;
using namespace fx::test;

namespace {
// The fixed seed gives the same bytes for the same length in every run, so a failed comparison can
// be repeated. The values range from 0 to 255, so a save can hold zero bytes and line breaks,
// which a transfer treating it as text would damage.
QByteArray randomBytes(int n) {
    QByteArray b(n, '\0');
    QRandomGenerator gen(42);
    for (char& c : b)
        c = char(gen.bounded(256));
    return b;
}
// When the write fails, QVERIFY leaves only this helper: the test is marked as failed, but the
// caller goes on with its next line.
void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(writeBytes(path, bytes));
}
} // namespace

// Some tests let RemoteCopy talk to a server of the bench, others hand bytes straight to the
// functions that read and write the address, request and reply files. A test that needs a server
// builds its own RemoteBench, so accounts and saves do not pass from one test to the next. What
// the tests do share is the key folder in keys_, named by an environment variable of the process.
class RemoteCopyTest : public QObject {
    Q_OBJECT
    QTemporaryDir keys_;

private slots:
    // Qt Test calls this before the tests, so the user key is looked for in a temporary folder and
    // not among the real files of whoever runs them.
    void initTestCase() { qputenv("FORNIXA_USER_KEY_DIR", keys_.path().toLocal8Bit()); }

    // One account goes through its steps in order, and the blocks rely on the state the earlier
    // ones left at the server. In an outcome, ok says that the exchange took place; a refused
    // login is reported in reply.loginRefused. That is why the wrong password below gives both ok
    // and loginRefused.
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
        // The remainder keeps the wrong code within six digits: 123456 becomes 123457 and 999999
        // becomes 0. The code travels as a number, so leading zeros are lost here; checkCodeText,
        // tested further down, writes 12345 as 012345.
        o = copy.checkCode(account, (code.toInt() + 1) % 1000000);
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
        // The list is kept in a variable because the list file is gone after fetchSave, while the
        // id is still needed for the deletion.
        QList<RemoteSave> saves = copy.saves();
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves[0].obs, QStringLiteral("Luna noiembrie, inainte de raport"));
        QCOMPARE(saves[0].dateText(), QDate::currentDate().toString("dd.MM.yyyy"));
        // The save was stamped some steps earlier, so up to two minutes of difference are
        // accepted, in either direction.
        QVERIFY(qAbs(saves[0].when().secsTo(QDateTime::currentDateTime())) < 120);
        o = copy.fetchSave(account, saves[0].id);
        QVERIFY(o.ok);
        QCOMPARE(o.attachedFile,
                 b.ctx().folders.scratchRoot + QLatin1Char('/') + QString::number(saves[0].id));
        QCOMPARE(fileBytes(o.attachedFile), save);
        QVERIFY(!QFile::exists(copy.listFile())); // the files of the Temp folder made way
        o = copy.deleteSave(account, saves[0].id);
        QVERIFY(o.ok);
        QVERIFY(copy.listSaves(account).ok);
        // The fetch removed the earlier list file, so this empty list has to come from the new
        // listing.
        QVERIFY(copy.saves().isEmpty());

        // a changed password replaces the old one
        o = copy.setPassword(account, QStringLiteral("NOUA22"));
        QVERIFY(o.ok);
        QCOMPARE(o.reply.serverMessages, QStringList{QStringLiteral("Parola a fost schimbata.")});
        // account still holds PAROLA1, the password just replaced.
        QVERIFY(copy.login(account).reply.loginRefused);
        QVERIFY(!copy.login({account.email, QStringLiteral("NOUA22")}).reply.loginRefused);

        // a forgotten password: the server mails a new one, and only that one opens the account
        o = copy.emailPassword({account.email, QString()});
        QVERIFY(o.ok);
        // The request went out with an empty password, as a user who forgot it has none to give;
        // the new one is read from the server's log.
        const QString mailed = server.mailed(QStringLiteral("parola noua"));
        QVERIFY(!mailed.isEmpty());
        QVERIFY(copy.login({account.email, QStringLiteral("NOUA22")}).reply.loginRefused);
        QVERIFY(!copy.login({account.email, mailed}).reply.loginRefused);
        // no request or reply file is left behind
        QCOMPARE(b.scratchFiles(), QStringList());
    }

    void theServerKeepsNoPasswordInTheClear() {
        RemoteBench b;
        // Declared before the server that works on it, so it is destroyed after the server. The
        // log lines are dropped, since this test looks at the account file instead.
        server::BackupAccounts accounts(b.dir.filePath(QStringLiteral("srv")), [](const QString&) {});
        auto s = b.inProcess(accounts);
        QVERIFY(s);
        b.pointAt(s->port(), b.pki.ca);
        RemoteCopy copy(b.ctx(), b.progress);
        QVERIFY(copy.login({QStringLiteral("a.b@valea.ro"), QStringLiteral("SECRETUL9")}).ok);
        QVERIFY(!fileBytes(b.dir.filePath(QStringLiteral("srv/conturi.ini"))).contains("SECRETUL9"));
    }

    // An empty address column stands for a file that is refused. The rows fix the upper limit at
    // 18 characters: abcdefghijklmn.rox is accepted, a name one letter longer is not. At the lower
    // end the 4 characters of a.ro are refused and the 6 of srv.ro accepted. Blank lines in front
    // are skipped, so the third row gives backup.ro.
    void addressFile_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("address");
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
        // value_or alone cannot tell a missing value from an empty text; a refused file must give
        // no value at all.
        QCOMPARE(got.has_value(), !address.isEmpty());
    }

    void noUsableAddressMeansNoInternet_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // The body has 15 characters, a length that addressFile accepts, so length alone would not
        // refuse this answer.
        QTest::newRow("missing on the web server") << QByteArray("<!DOCTYPE html>") << 404;
        // 32 characters, above the limit of 18.
        QTest::newRow("too long") << QByteArray("a-very-long-host-name.example.ro") << 200;
        QTest::newRow("empty") << QByteArray() << 200;
    }
    void noUsableAddressMeansNoInternet() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        RemoteBench b;
        b.web.serve(QStringLiteral("/demo/BackUpS/adr.txt"), body, status);
        // The test starts no backup server, so port 1 is a mere filler: the expected message is
        // the one for a missing address, not the one for a silent server.
        b.pointAt(1, b.pki.ca);
        RemoteCopy copy(b.ctx(), b.progress);
        const RemoteOutcome o = copy.login({QStringLiteral("a.b@valea.ro"), QStringLiteral("X1234")});
        QVERIFY(!o.ok);
        QCOMPARE(o.reason, QStringLiteral("Nu aveti internet!"));
        QCOMPARE(b.scratchFiles(), QStringList());
    }

    // The room is one text with fixed columns: the password filled up with blanks to 40
    // characters, here 5 + 35, then the town, a slash and judetName(), filled up to 140 in all.
    // The bench's town has quotes and a double blank; in the room the quotes are gone and the two
    // blanks are one.
    void theRoomCarriesPasswordAndTownHall() {
        RemoteBench b;
        RemoteCopy copy(b.ctx(), b.progress);
        const ConnectionIdentity id = copy.identity({QStringLiteral("x@valea.ro"), QStringLiteral("ABCDE")});
        QCOMPARE(id.userName, QStringLiteral("093x@valea.ro"));
        QCOMPARE(id.room.size(), 140);
        QCOMPARE(id.room.left(40), QStringLiteral("ABCDE") + QString(35, QLatin1Char(' ')));
        const QString town = QStringLiteral("VALEA MARE/") + b.ctx().settings.judetName();
        QCOMPARE(id.room.mid(40, town.size()), town);
        QCOMPARE(id.room.mid(40 + town.size()).trimmed(), QString());
        // a longer text is sent whole
        b.ctx().settings.localit = QString(120, QLatin1Char('A'));
        // The 40 characters of the password column and the 120 of the town already make 160, so
        // cutting at 140 would fail here. The town was changed after copy was built, so identity
        // has to read the settings at the time of the call.
        QVERIFY(copy.identity({QStringLiteral("x@valea.ro"), QStringLiteral("ABCDE")}).room.size() > 140);
        QCOMPARE(checkCodeText(12345), QStringLiteral("012345"));
    }

    // The header lines end with CR LF and stop at /END; the attached bytes follow without
    // separators, in the order of the #ATTACH lines. The missing file stands between the two real
    // ones to show that it leaves neither a line nor a gap. Code page 1250 has no s with comma
    // below, so U+0219 is written as U+015F, the s with cedilla.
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

    // The columns hold the expected Reply in a flat form: an empty created means no date was
    // given, and an attachment is written as name:size.
    void replyReading_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("codeNeeded"); // -1 not said, 0 no, 1 yes
        QTest::addColumn<QString>("created");
        QTest::addColumn<QStringList>("attachments"); // name:size
        QTest::newRow("the refusal stops the reading")
            << QByteArray("/PASS no\r\n/MSG_DLG Bine ati venit\r\n/END\r\n") << true << QStringList() << -1
            << "" << QStringList();
        // What was read before the refusal stays in the reply; the attachment announced after it
        // is not reported.
        QTest::newRow("a message before the refusal is shown")
            << QByteArray("/MSG_DLG Intai\r\n/PASS NO\r\n#ATTACH a : 1\r\n/END\r\nx") << true
            << QStringList{"Intai"} << -1 << "" << QStringList();
        // /CODCONF NO means that the code is still needed, hence 1. The cut line is dropped, so
        // half a message is never shown.
        QTest::newRow("no /END: the last line is never read")
            << QByteArray("/CODCONF NO\r\n/MSG_DLG Ultima") << false << QStringList() << 1 << ""
            << QStringList();
        // The line break does not save the last line: without /END it is dropped all the same. The
        // date above it ends in a bare LF and is still read.
        QTest::newRow("no /END, the last line with its line break")
            << QByteArray("/DATAIN 01.02.2024\n/MSG_DLG Ultima\r\n") << false << QStringList() << -1
            << "01.02.2024" << QStringList();
        // Both ok here and DA in the next row give 0, code no longer needed. /pass with a value
        // other than no is not a refusal, and the unknown /OTHER is passed over.
        QTest::newRow("keywords in any case, values trimmed")
            << QByteArray("  /codconf   ok  \r\n/DatAIN  12.10.2025 \r\n/pass DA\r\n/OTHER x\r\n/end \r\n")
            << false << QStringList() << 0 << "12.10.2025" << QStringList();
        QTest::newRow("/CODCONF: the last one counts") << QByteArray("/CODCONF NO\r\n/CODCONF DA\r\n/END\r\n")
                                                       << false << QStringList() << 0 << "" << QStringList();
        QTest::newRow("lines after /END are not read") << QByteArray("/END\r\n/MSG_DLG dupa\r\n/END\r\n")
                                                       << false << QStringList() << -1 << "" << QStringList();
        // The blanks around the name and the colon are optional. The 30 bytes after /END are
        // contents and are not searched for lines.
        QTest::newRow("two attachments")
            << QByteArray("#ATTACH unu.txt : 10\r\n#ATTACH  doi.txt:20 \r\n/END\r\n") + QByteArray(10, 'a') +
                   QByteArray(20, 'b')
            << false << QStringList() << -1 << "" << QStringList{"unu.txt:10", "doi.txt:20"};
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
        // The optional has three states, which the int column holds as -1, 0 and 1.
        QCOMPARE(r.codeNeeded.has_value() ? int(*r.codeNeeded) : -1, codeNeeded);
        QCOMPARE(r.created.value_or(QString()), created);
        QStringList got;
        for (const ReplyAttachment& a : r.attachments)
            got << a.name + QLatin1Char(':') + QString::number(a.size);
        QCOMPARE(got, attachments);
    }

    // The contents are the last bytes of the reply, as many as the announced sizes add up to: 10 +
    // 20 + 2 = 32. The name .. gives no file, yet its 2 bytes must be counted. Without them the
    // contents would seem to start 30 bytes from the end, and unu.txt would get 23456789ab. Folder
    // parts of a name are cut off with either kind of slash, so the files land in the given
    // folder.
    void attachmentsAreTakenFromTheTail() {
        QTemporaryDir d;
        const QString folder = d.filePath(QStringLiteral("Temp"));
        QDir().mkpath(folder + QStringLiteral("/TmpFornixa"));
        writeFile(folder + QStringLiteral("/old.txt"), "old");
        const QString reply = d.filePath(QStringLiteral("reply.cmd"));
        writeFile(reply,
                  "#ATTACH ..\\..\\unu.txt : 10\r\n#ATTACH ../doi.txt : 20\r\n#ATTACH .. : 2\r\n/END\r\n"
                  "0123456789abcdefghijklmnopqrstZZ");
        const std::optional<Reply> r = readReplyFile(reply, folder);
        QVERIFY(r);
        // old.txt is missing from the list because a good reply clears the files of the folder
        // first. entryList sorts by name, so doi.txt precedes unu.txt although it was announced
        // second.
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"doi.txt", "unu.txt"}));
        QCOMPARE(fileBytes(folder + QStringLiteral("/unu.txt")), QByteArray("0123456789"));
        QCOMPARE(fileBytes(folder + QStringLiteral("/doi.txt")), QByteArray("abcdefghijklmnopqrst"));
        QVERIFY(!QFile::exists(d.filePath(QStringLiteral("unu.txt"))));
        QVERIFY(QDir(folder + QStringLiteral("/TmpFornixa")).exists()); // folders stay

        // a reply announcing more than it carries writes nothing and deletes nothing
        writeFile(reply, "#ATTACH mare.bin : 1000\r\n/END\r\nshort");
        // 1000 bytes are announced and 5 are there. The sizes have to be checked before the folder
        // is cleared, or the files of the previous reply would be lost for nothing.
        QVERIFY(!readReplyFile(reply, folder));
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"doi.txt", "unu.txt"}));
        writeFile(reply, "#ATTACH neg.bin : -5\r\n#ATTACH b : 6\r\n/END\r\nabcdef");
        // The sizes add up to 1, which the 6 bytes present would cover, so a check of the sum
        // alone would let this reply through; the negative size itself must be refused.
        QVERIFY(!readReplyFile(reply, folder));
    }

    // The last row uses the same fault as the second and differs only in the stop, so its reason
    // must come from the stop and not from the silence. The fault is stored as an int, a type the
    // test table knows without registration.
    void failuresOfTheLine_data() {
        using F = server::ServerOptions::Fault;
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
    // The account is made and the save sent while the server works normally; the fault is switched
    // on just before the fetch. Afterwards the same RemoteCopy must work again, so neither a
    // broken connection nor an earlier stop may linger in it.
    void failuresOfTheLine() {
        QFETCH(int, fault);
        QFETCH(bool, clerkStops);
        QFETCH(QString, reason);
        RemoteBench b;
        QStringList log;
        server::BackupAccounts accounts(b.dir.filePath(QStringLiteral("srv")),
                                        [&](const QString& l) { log << l; });
        auto s = b.inProcess(accounts);
        QVERIFY(s);
        b.pointAt(s->port(), b.pki.ca);
        RemoteCopy copy(b.ctx(), b.progress);
        // Short waits, so that the rows in which the server stalls end well within the ten seconds
        // checked below.
        copy.options().pingMs = 800;
        copy.options().waitMs = 1500;
        const RemoteAccount account{QStringLiteral("a.b@valea.ro"), QStringLiteral("PAROLA")};
        QVERIFY(copy.login(account).ok);
        // The server runs in this process and hands its log lines to the lambda above. The code is
        // the text after the last blank of the newest matching line.
        const QString code =
            log.filter(QStringLiteral("codul de confirmare")).last().section(QLatin1Char(' '), -1);
        QVERIFY(copy.checkCode(account, code.toInt()).ok);
        const QString file = b.dir.filePath(QStringLiteral("mare.G21"));
        const QByteArray save = randomBytes(400000);
        writeFile(file, save);
        QVERIFY(copy.sendSave(account, QStringLiteral("x"), file).ok);
        QVERIFY(copy.listSaves(account).ok);
        // value(0) gives a default save when the list is empty, where an index would stop the
        // program.
        const qint64 id = copy.saves().value(0).id;
        QFile::remove(b.ctx().folders.scratchRoot + QLatin1Char('/') + QString::number(id));

        s->setFault(server::ServerOptions::Fault(fault));
        // 300 ms is well before the 1500 ms of waitMs, so the stop arrives while the fetch is
        // still waiting. The timer can fire only if fetchSave lets the event loop run during its
        // wait.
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
        o = copy.fetchSave(account, id);
        QVERIFY2(o.ok, qPrintable(o.reason));
        QCOMPARE(fileBytes(o.attachedFile), save);
    }

    // The server presents a certificate of a second authority, while the program is given the file
    // of the bench's own. The connection must fail at the certificate check, and the user sees the
    // same message as for a silent server.
    void aServerOfAnotherAuthorityGetsNothing() {
        RemoteBench b;
        const Pki other = Pki::make(b.dir.filePath(QStringLiteral("other")), QStringLiteral("Impostor CA"));
        QVERIFY(other.ok);
        server::BackupAccounts accounts(b.dir.filePath(QStringLiteral("srv")), [](const QString&) {});
        auto s = b.inProcess(accounts, {}, &other);
        QVERIFY(s);
        b.pointAt(s->port(), b.pki.ca); // the program trusts only the bench's authority
        RemoteCopy copy(b.ctx(), b.progress);
        const RemoteOutcome o = copy.login({QStringLiteral("a.b@valea.ro"), QStringLiteral("PAROLA")});
        QVERIFY(!o.ok);
        QCOMPARE(o.reason, QStringLiteral("Serverul nu raspunde!"));
        QCOMPARE(s->bytesReceived(), 0); // not the hello, not a byte of the password
        QCOMPARE(b.scratchFiles(), QStringList());
    }

    // MEMOPASS is kept in the data settings, the address and the password under EM and PS in the
    // local ones. The address is merely written as numbers, while the password also depends on the
    // user key; the steps below show the difference by changing the key folder.
    void rememberedCredentials() {
        RemoteBench b;
        SettingsFiles& files = b.ctx().files;
        const RemoteAccount account{QStringLiteral("Ana.Pop@valea.ro"), QStringLiteral("PAROLA7")};
        storeCredentials(files, true, account);
        QCOMPARE(files.readDataText("CONST", "MEMOPASS"), QStringLiteral("DA"));
        // Three digits for each character: A is 65, n is 110 and a is 97, so Ana becomes
        // 065110097.
        QCOMPARE(files.readLocalText("CONST", "EM").left(9), QStringLiteral("065110097"));
        const QByteArray local = fileBytes(files.local().path());
        QVERIFY(!local.contains("PAROLA7"));
        QVERIFY(!local.contains(decimalCodes(account.password).toLatin1()));
        // The prefix is needed because this test method has the same name and would hide the
        // function.
        const std::optional<RemoteAccount> back = fx::rememberedCredentials(files);
        QVERIFY(back);
        QCOMPARE(back->email, account.email);
        QCOMPARE(back->password, account.password);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(platform::userKeyFile()).constData(), &st), 0);
        // The mask removes the file type bits of st_mode; what remains must be reading and writing
        // for the owner alone.
        QCOMPARE(int(st.st_mode & 0777), 0600);

        // a password kept in decimal codes by an older version is still read
        files.writeLocalText("CONST", "PS", decimalCodes(QStringLiteral("VECHE1")));
        QCOMPARE(fx::rememberedCredentials(files)->password, QStringLiteral("VECHE1"));

        // another user's key opens nothing
        storeCredentials(files, true, account);
        QTemporaryDir otherKeys;
        qputenv("FORNIXA_USER_KEY_DIR", otherKeys.path().toLocal8Bit());
        const std::optional<RemoteAccount> other = fx::rememberedCredentials(files);
        // Put back before the checks, because a failing QVERIFY or QCOMPARE leaves the method at
        // once and later code would go on with the wrong key folder.
        qputenv("FORNIXA_USER_KEY_DIR", keys_.path().toLocal8Bit());
        QVERIFY(other);
        // A password that cannot be opened comes back empty, not as an error, and the address is
        // still filled in.
        QCOMPARE(other->password, QString());
        QCOMPARE(other->email, account.email);

        // not remembered: MEMOPASS "NU", nothing filled, and what was kept is forgotten
        storeCredentials(files, false, account);
        QCOMPARE(files.readDataText("CONST", "MEMOPASS"), QStringLiteral("NU"));
        // No value at all, unlike the case of the other key, where an account with an empty
        // password came back.
        QVERIFY(!fx::rememberedCredentials(files));
        QCOMPARE(files.readLocalText("CONST", "EM"), QString());
        QCOMPARE(files.readLocalText("CONST", "PS"), QString());
    }
};

// Starts the tests with a QCoreApplication, which the timers and sockets need for their events,
// and without a display. The .moc file is included below because the Q_OBJECT class is declared in
// a source file.
QTEST_GUILESS_MAIN(RemoteCopyTest)
#include "RemoteCopyTest.moc"
