#include "support/ScriptedPrompts.h"

#include <QLineEdit>
#include <QTest>

using namespace fx;
using fx::test::ScriptedPrompts;

namespace {

// A fake whose failures are collected instead of failing this test.
struct Watched {
    QStringList failures; // outlives the fake, which reports steps never shown as it goes
    ScriptedPrompts prompts;
    Watched() {
        // The handler keeps a pointer to this object, so a Watched has to stay where it was built:
        // a copy would go on writing into the list of the first one.
        prompts.setFailureHandler([this](const QString& why, const char*, int) { failures << why; });
    }
};

} // namespace

class ScriptedPromptsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One step of each sort is queued, then the calls follow in exactly that order; swapping two
    // calls would make both fail.
    void answersInOrderAndRecords() {
        Watched w;
        QLineEdit luna;
        luna.setObjectName(QStringLiteral("Luna"));
        w.prompts
            .expectMessage(QStringLiteral("Raport AJPIS"),
                           QStringLiteral("\rCompletati la Administrare denumirea UAT!"))
            .answer(1);
        // With containing() the given text need only occur in the shown one, which here goes on
        // with a second line. The Yes answer is what makes ask() return true.
        w.prompts.expectMessage(QStringLiteral("CNP existent"), QStringLiteral("Exista deja"))
            .containing()
            .buttons(button::Yes | button::No)
            .kind(kind::Warning)
            .answer(result::Yes);
        // The script names the control by its object name, while the call passes the widget
        // itself; that is why the edit field gets a name above.
        w.prompts.expectBalloon(QStringLiteral("Luna aleasa exista deja!"), QStringLiteral("Luna"));
        w.prompts.expectFolder(QStringLiteral("Alegeti directorul unde punem Raportul"))
            .answer("/tmp/rapoarte");
        w.prompts.expectInput(QStringLiteral("Transmitere salvare")).cancel();
        w.prompts.expectOpenInDesktop().refuse();

        // The calls go through the base interface, as code that knows nothing of the script would
        // make them.
        Prompts& p = w.prompts;
        p.error(QStringLiteral("Raport AJPIS"),
                QStringLiteral("\rCompletati la Administrare denumirea UAT!"));
        QVERIFY(p.ask(
            QStringLiteral("CNP existent"),
            QStringLiteral("Exista deja acest titular in luna aceasta!\rIntroducem totusi cererea asa?"),
            kind::Warning));
        p.balloon(QStringLiteral("Luna aleasa exista deja!"), &luna);
        QCOMPARE(p.chooseFolder(QStringLiteral("Alegeti directorul unde punem Raportul"), QString()),
                 QStringLiteral("/tmp/rapoarte"));
        QCOMPARE(p.inputBox(QStringLiteral("Transmitere salvare"), QStringLiteral("Observatii"), QString()),
                 std::nullopt);
        QVERIFY(!p.openInDesktop(QStringLiteral("/tmp/rapoarte/GAZ_AJPIS")));

        QCOMPARE(w.failures, QStringList());
        QCOMPARE(w.prompts.pending(), 0);
        // The error and the question are both messages; the balloon is recorded in a list of its
        // own.
        QCOMPARE(w.prompts.messages().size(), 2);
        QCOMPARE(w.prompts.messages()[0].kind, kind::Error);
        QCOMPARE(w.prompts.messages()[0].answer, result::Ok);
        QCOMPARE(w.prompts.messages()[1].answer, result::Yes);
        QCOMPARE(w.prompts.balloons().size(), 1);
        QCOMPARE(w.prompts.balloons()[0].control, QStringLiteral("Luna"));
        // The path is recorded although the step refused to open it.
        QCOMPARE(w.prompts.opened(), QStringList{QStringLiteral("/tmp/rapoarte/GAZ_AJPIS")});
    }

    // Without answer() the reply depends on the call: 1 for a lone Ok button, 2 for the
    // confirmation with buttons 3.
    void defaultAnswers() {
        Watched w;
        w.prompts.expectMessage(QStringLiteral("A"), QStringLiteral("ok only"));
        w.prompts.expectMessage(QStringLiteral("B"), QStringLiteral("a question"));
        QCOMPARE(
            w.prompts.message(QStringLiteral("A"), QStringLiteral("ok only"), button::Ok, kind::Information),
            1);
        QCOMPARE(w.prompts.message(QStringLiteral("B"), QStringLiteral("a question"), 3, kind::Confirmation),
                 2);
        QCOMPARE(w.failures, QStringList());
    }

    // Each row departs from the queued step in one thing, so the reason in the failure can be told
    // apart. The second row lacks just the leading "\r", which shows that texts are compared
    // exactly unless containing() is set.
    void failsOnWhatItWasNotTold_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("why");
        QTest::newRow("other title") << "Raport E-ON"
                                     << "\rGata!" << 4 << "another title";
        QTest::newRow("other text") << "Raport AJPIS"
                                    << "Gata!" << 4 << "another text";
        QTest::newRow("other buttons") << "Raport AJPIS"
                                       << "\rGata!" << 3 << "other buttons";
    }
    void failsOnWhatItWasNotTold() {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, buttons);
        QFETCH(QString, why);
        Watched w;
        w.prompts.expectMessage(QStringLiteral("Raport AJPIS"), QStringLiteral("\rGata!"))
            .buttons(button::Ok)
            .answer(1);
        // A message that does not fit is answered with Cancel, never with the answer of the
        // waiting step.
        QCOMPARE(w.prompts.message(title, text, buttons, kind::Information), result::Cancel);
        QCOMPARE(w.failures.size(), 1);
        QVERIFY2(w.failures[0].contains(why), qPrintable(w.failures[0]));
        QVERIFY(w.failures[0].contains(QStringLiteral("ScriptedPromptsTest.cpp")));
        // the expected step is still waiting and is met by the right message
        QCOMPARE(w.prompts.message(QStringLiteral("Raport AJPIS"), QStringLiteral("\rGata!"), 4, 2),
                 result::Ok);
        QCOMPARE(w.failures.size(), 1);
        // Both calls are recorded, the one that failed as well.
        QCOMPARE(w.prompts.messages().size(), 2);
    }

    // With an empty script each of the six calls adds one failure and returns its refusing value:
    // Cancel, an empty path, no text or false.
    void failsOnAnythingWithoutAScript() {
        Watched w;
        QLineEdit edit;
        edit.setObjectName(QStringLiteral("CNPSol"));
        QCOMPARE(w.prompts.message(QStringLiteral("T"), QStringLiteral("x"), 4, 1), result::Cancel);
        w.prompts.balloon(QStringLiteral("CNP gresit!"), &edit);
        QCOMPARE(w.prompts.chooseFolder(QStringLiteral("Dosar"), QString()), QString());
        QCOMPARE(w.prompts.saveFile(QStringLiteral("Unde salvam DBF-ul?"), QString(), QString()), QString());
        QCOMPARE(w.prompts.inputBox(QStringLiteral("T"), QStringLiteral("L"), QString()), std::nullopt);
        QVERIFY(!w.prompts.openInDesktop(QStringLiteral("/tmp/x.rtf")));
        QCOMPARE(w.failures.size(), 6);
        // Failures are listed in call order, so index 1 belongs to the balloon, and its text names
        // the control.
        QVERIFY(w.failures[1].contains(QStringLiteral("CNPSol")));
        QCOMPARE(w.prompts.balloons().size(), 1);
    }

    void aStepOfAnotherSortDoesNotMatch() {
        Watched w;
        QLineEdit edit;
        edit.setObjectName(QStringLiteral("Adresa"));
        w.prompts.expectBalloon(QStringLiteral("Completati adresa!"), QStringLiteral("Localit"));
        // The text is right and the control is not. The step stays queued, so the message below
        // meets a waiting balloon and is reported as "a message instead".
        w.prompts.balloon(QStringLiteral("Completati adresa!"), &edit);
        QCOMPARE(w.failures.size(), 1);
        QVERIFY(w.failures[0].contains(QStringLiteral("another control")));
        w.prompts.message(QStringLiteral("T"), QStringLiteral("x"), 4, 1);
        QCOMPARE(w.failures.size(), 2);
        QVERIFY(w.failures[1].contains(QStringLiteral("a message instead")));
    }

    // The inner block ends the fake's life before the checks, since its destructor is what reports
    // the two steps.
    void stepsNeverShownFailAtTheEnd() {
        QStringList failures;
        {
            ScriptedPrompts prompts;
            prompts.setFailureHandler([&](const QString& why, const char*, int) { failures << why; });
            prompts.expectMessage(QStringLiteral("Raport AJPIS"), QStringLiteral("\rGata!"));
            prompts.expectFolder();
        }
        QCOMPARE(failures.size(), 2);
        // The carriage return appears as a visible backslash and r in the failure text. Just the
        // start is compared, so more may follow it.
        QVERIFY(
            failures[0].startsWith(QStringLiteral("never shown: message \"Raport AJPIS\" / \"\\rGata!\"")));
        QVERIFY(failures[1].startsWith(QStringLiteral("never shown: folder choice")));
    }
};

// The tests create edit fields, which need a widget application, so the main function without a
// GUI would not do.
QTEST_MAIN(ScriptedPromptsTest)
#include "ScriptedPromptsTest.moc"
