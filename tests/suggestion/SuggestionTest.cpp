// The suggestion sender: the query as the maker's server receives it, the length rule, the answer,
// the sending over http and https to a web server of the test, and the window's checks, messages
// and remembered sender.

#include "backup/net/Suggestion.h"
#include "app/TSugestii.h"
#include "store/NetworkSettings.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"
#include "support/TestPki.h"
#include "support/TestWebServer.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace fx;
using namespace fx::test;

namespace {
// A sender that passes the checks, shared by the tests; a test that needs another value changes a
// copy. The place contains blanks and a slash so that the query has something to escape.
const SuggestionSender kAna{QStringLiteral("Ana Pop"), QStringLiteral("0722123456"),
                            QStringLiteral("ana@valea.ro"), QStringLiteral("VALEA / BACAU")};
// The part of the query that is the same for each text. Blanks become plus signs, the slash and
// the at sign are percent-encoded, and the colon after the program's name stays as it is. It ends
// at "produs=", so a row adds only its own text.
const QString kHead = QStringLiteral(
    "nume=Fornixa+:+Ana+Pop&comuna=VALEA+%2F+BACAU&telefon_fax=0722123456&mail=ana%40valea.ro&produs=");
} // namespace

// Goes from the query text alone, through real requests to a local web server, to the window that
// joins both. Nothing leaves the machine, as the server address always comes from the test's own
// server.
class SuggestionTest : public QObject {
    Q_OBJECT
private slots:
    void query_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("produs");
        QTest::newRow("words") << QStringList{"Lista e buna"} << "Lista+e+buna";
        QTest::newRow("an ampersand stays in the text") << QStringList{"A & B = C"} << "A+%26+B+%3D+C";
        QTest::newRow("braces") << QStringList{"un {cuvant} aici"} << "un+%7Bcuvant%7D+aici";
        // Blanks at the ends go, inner runs shrink to one, and the quotes around the last line are
        // dropped. The empty line stays, so two encoded line breaks follow each other.
        QTest::newRow("lines, each cleaned up")
            << QStringList{"  unu  doi ", "", "\"trei\""} << "unu+doi%0D%0A%0D%0Atrei";
        // A typed plus has to become %2B, because a bare plus in a query stands for a blank.
        QTest::newRow("query characters") << QStringList{"100% ok? #1 + 2"} << "100%25+ok%3F+%231+%2B+2";
        // The escapes are taken from the Windows-1250 bytes, not from UTF-8. The last letter has a
        // comma below and is sent as BA, the byte of its cedilla form.
        QTest::newRow("Romanian letters in the code page")
            << QStringList{QStringLiteral("\u0103\u00ee\u0219")} << "%E3%EE%BA";
    }
    void query() {
        QFETCH(QStringList, lines);
        QFETCH(QString, produs);
        QCOMPARE(Suggestion(kAna, lines).encodedQuery(), kHead + produs);
    }

    void aPhoneInGroupsGoesAsTyped() {
        SuggestionSender s = kAna;
        s.phone = QStringLiteral("0722 123 456");
        // The ampersands on both sides tie the match to the whole value, so nothing may be added
        // before or after the phone number.
        QVERIFY(Suggestion(s, {"x"}).encodedQuery().contains(QStringLiteral("&telefon_fax=0722+123+456&")));
    }

    void length_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("enough");
        QTest::newRow("one line of 10") << QStringList{"0123456789"} << true;
        QTest::newRow("one line of 9") << QStringList{"012345678"} << false;
        // Fifteen characters were typed, but only the nine left after trimming count.
        QTest::newRow("one line of 10 with blanks around") << QStringList{"   012345678   "} << false;
        // The lines hold 4 + 4 + 2 = 10 characters, and the two separators add six each, the
        // length of %0D%0A, which makes 22. One letter fewer gives 21 and is refused, so line
        // breaks do not help a short text over the limit.
        QTest::newRow("three lines, 22 with separators") << QStringList{"abcd", "abcd", "ab"} << true;
        QTest::newRow("three lines, 21 with separators") << QStringList{"abcd", "abcd", "a"} << false;
    }
    void length() {
        QFETCH(QStringList, lines);
        QFETCH(bool, enough);
        QCOMPARE(Suggestion(kAna, lines).isLongEnough(), enough);
    }

    void answers() {
        // The word is recognised even when a line break splits it, and the markup around it does
        // not matter.
        QVERIFY(Suggestion::isSuccess("<html>\r\n  SUC\r\nCES  \r\n</html>"));
        QVERIFY(Suggestion::isSuccess("Mesaj primit: SUCCES"));
        QVERIFY(!Suggestion::isSuccess("EROARE"));
        QVERIFY(!Suggestion::isSuccess(""));
    }

    void sending_data() {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sent");
        QTest::newRow("taken") << false << QByteArray("SUCCES") << 200 << true;
        QTest::newRow("taken over https") << true << QByteArray("SUCCES\r\n") << 200 << true;
        QTest::newRow("not taken") << false << QByteArray("EROARE") << 200 << false;
        // The body says success, but the status is an error, so the body alone must not decide.
        QTest::newRow("no such page") << false << QByteArray("SUCCES") << 404 << false;
    }
    void sending() {
        QFETCH(bool, tls);
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(bool, sent);
        QTemporaryDir dir;
        Pki pki;
        if (tls) {
            pki = Pki::make(dir.filePath("pki"));
            QVERIFY(pki.ok);
            // The test's own authority is added before sending, since the certificate of the test
            // server would otherwise be rejected. The default configuration belongs to the whole
            // process, so the addition also holds for the tests that follow.
            QSslConfiguration c = QSslConfiguration::defaultConfiguration();
            c.addCaCertificates(pki.ca);
            QSslConfiguration::setDefaultConfiguration(c);
        }
        std::unique_ptr<TestWebServer> web =
            tls ? std::make_unique<TestWebServer>(pki.cert, pki.key) : std::make_unique<TestWebServer>();
        web->serve(QStringLiteral("/sugestii.php"), answer, status);
        NetworkSettings net;
        net.webServer = web->url();
        const Suggestion s(kAna, {"As dori o lista noua"});
        QCOMPARE(s.send(net, dir.path()), sent);
        // Comparing the whole list shows that exactly one request was made, also when the answer
        // was a refusal or a 404: a failure is not retried.
        QCOMPARE(web->requests(), QStringList{QStringLiteral("/sugestii.php?") + s.encodedQuery()});
        QCOMPARE(web->userAgents(), QStringList{QStringLiteral("Sugestii")});
        // The answer file must be gone after failed attempts as well as after successful ones.
        QVERIFY(!QFile::exists(dir.filePath(Suggestion::kAnswerFile)));
    }

    void theWindow() {
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        TestContext t(dir.path(), prompts);
        t.ctx.settings.localit = QStringLiteral("VALEA");
        t.ctx.settings.judet = 0;
        TestWebServer web;
        web.serve(QStringLiteral("/sugestii.php"), "EROARE");
        // The window takes the server address from the local settings file, so it has to be there
        // before anything is sent.
        t.ctx.files.local().writeText(NetworkSettings::kSection, NetworkSettings::kWebKey, web.url());
        TSugestii w(t.ctx, nullptr);
        auto field = [&](const char* n) { return w.findChild<QLineEdit*>(QString::fromLatin1(n)); };
        auto text = w.findChild<QPlainTextEdit*>(QStringLiteral("produs"));
        // The place is put together from the settings when the window is prepared, which is why
        // locality and county are set further up.
        w.prepare();
        QCOMPARE(field("comuna")->text(), QStringLiteral("VALEA / VALEA / ") + t.ctx.settings.judetName());

        // Each row has a single fault, so the balloon can come only from that field: a name of two
        // letters once trimmed, a phone starting with 08, a mail address with an extra dot in its
        // domain, and a text of 4 + 5 = 9 letters.
        const struct {
            const char *name, *phone, *mail, *text, *balloon, *control;
        } refused[] = {
            {" Al ", "0722123456", "ana@valea.ro", "o sugestie buna", "Nume incorect!", "nume"},
            {"Ana", "0822123456", "ana@valea.ro", "o sugestie buna", "Telefon incorect!", "telefon_fax"},
            {"Ana", "0722123456", "ana@mail.valea.ro", "o sugestie buna", "Email incorect!", "mail"},
            {"Ana", "0722123456", "ana@valea.ro", "prea\nscurt", "Sugestia dvs e prea scurta!", "produs"}};
        for (const auto& r : refused) {
            field("nume")->setText(QString::fromLatin1(r.name));
            field("telefon_fax")->setText(QString::fromLatin1(r.phone));
            field("mail")->setText(QString::fromLatin1(r.mail));
            text->setPlainText(QString::fromLatin1(r.text));
            // Announced before the click, because the balloon appears while MemoButClick is
            // running.
            prompts.expectBalloon(QString::fromLatin1(r.balloon), QString::fromLatin1(r.control));
            w.MemoButClick();
            // The trimmed name is written back to the field even though it is then refused.
            if (QLatin1String(r.control) == QLatin1String("nume"))
                QCOMPARE(field("nume")->text(), QStringLiteral("Al"));
        }
        // The four refusals must be decided in the window, before the server is contacted.
        QVERIFY(web.requests().isEmpty());

        // not taken: the error, nothing remembered, the text kept
        auto attempt = [&](const char* answer) {
            web.serve(QStringLiteral("/sugestii.php"), answer);
            // execute() does not return until the window is done, so the typing and the click are
            // queued first and run from its event loop. Capturing by reference works because this
            // happens before attempt returns.
            QTimer::singleShot(0, &w, [&] {
                field("nume")->setText(QStringLiteral("Ana Pop"));
                field("telefon_fax")->setText(QStringLiteral("0722123456"));
                field("mail")->setText(QStringLiteral("ana@valea.ro"));
                text->setPlainText(QStringLiteral("As dori o lista noua"));
                w.MemoButClick();
            });
            return w.execute();
        };
        prompts
            .expectMessage(QStringLiteral("Transmitere Sugestie"),
                           QStringLiteral("Mesajul nu poate fi transmis!"))
            .containing()
            .kind(kind::Error);
        QVERIFY(!attempt("EROARE"));
        // The sender is stored only after a successful sending, so a failed one leaves the machine
        // file without a name.
        QCOMPARE(t.ctx.files.readMachineText(QStringLiteral("SugestieNume")), QString());
        QCOMPARE(text->toPlainText(), QStringLiteral("As dori o lista noua"));

        prompts
            .expectMessage(
                QStringLiteral("Transmitere Sugestie"),
                QStringLiteral("Mesajul a fost transmis!\rRaspunsul il veti primi in curand in emailul "
                               "dvs. sau la telefon.\rVa multumim!"))
            .kind(kind::Information);
        QVERIFY(attempt("SUCCES"));
        // A sent text is cleared, unlike the refused one above, so that it is not sent a second
        // time by accident.
        QCOMPARE(text->toPlainText(), QString());
        // The sender is kept in the machine file, not in the local settings that hold the server
        // address.
        QCOMPARE(t.ctx.files.readMachineText(QStringLiteral("SugestieNume")), QStringLiteral("Ana Pop"));
        QCOMPARE(t.ctx.files.readMachineText(QStringLiteral("Telefon_fax")), QStringLiteral("0722123456"));
        QCOMPARE(t.ctx.files.readMachineText(QStringLiteral("Mail")), QStringLiteral("ana@valea.ro"));
        // the next opening fills the sender in
        w.prepare();
        QCOMPARE(field("nume")->text(), QStringLiteral("Ana Pop"));
        QCOMPARE(field("comuna")->text(), QStringLiteral("VALEA / VALEA / ") + t.ctx.settings.judetName());
    }
};

// The window test creates widgets, which need a QApplication, so the variant without a GUI would
// not do here.
QTEST_MAIN(SuggestionTest)
#include "SuggestionTest.moc"
