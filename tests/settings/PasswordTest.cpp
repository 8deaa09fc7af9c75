/*
 * Tests the administrator password from its stored form up to the messages the user sees. Tests
 * that store a password build their own DataSet in a temporary folder, so nothing stored passes
 * from one case to the next. The table-driven tests come in pairs: a _data method fills the rows,
 * and Qt Test runs the method of the same name once per row. Logging in and changing the password
 * return an outcome, messageOf turns it into a message for showOutcome, and ScriptedPrompts plays
 * the user and checks what was shown.
 */
#include "support/ScriptedPrompts.h"

#include "context/Login.h"
#include "store/IniFile.h"
#include "store/Password.h"
#include "store/SettingsFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;
using fx::test::ScriptedPrompts;

// Makes the outcome types known to Qt's meta-type system, which the addColumn and QFETCH calls
// below go through.
Q_DECLARE_METATYPE(fx::LoginOutcome)
Q_DECLARE_METATYPE(fx::PasswordChangeOutcome)

namespace {

// The first letter lies outside ASCII and takes two bytes in UTF-8, so the tests cover text
// encoding too. The ASCII tail is searched for separately in the first test.
const QString kPassword = QString::fromUtf8("Ţara#Mea-2023");

// The member order matters: files takes its paths from dir, so dir must be constructed first. The
// folder is deleted along with the object.
struct DataSet {
    QTemporaryDir dir;
    SettingsFiles files{dir.path(), dir.path(), dir.path()};
    // Asks the settings again at each call, so a form taken before a change can be compared with
    // the one after it.
    QString win() const { return storedAdministratorPassword(files); }
};

} // namespace

class PasswordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedFormHoldsNoTraceOfThePassword() {
        const QString stored = password::protect(kPassword);
        QVERIFY(stored.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(password::check(kPassword, stored));
        // The password is 14 bytes in UTF-8, so its Base64 form ends in one equals sign; the
        // variant without padding would also be found in a form that leaves that sign out. The
        // ASCII tail would show up even if the first letter were stored in another encoding.
        for (const QByteArray& trace : {kPassword.toUtf8(), kPassword.toUtf8().toBase64(),
                                        kPassword.toUtf8().toBase64(QByteArray::OmitTrailingEquals),
                                        kPassword.toUtf8().toHex(), QByteArray("Mea-2023")})
            QVERIFY2(!stored.toLatin1().contains(trace), trace.constData());
    }

    void check_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the password") << kPassword << true;
        QTest::newRow("other letter case") << kPassword.toLower() << false;
        // U+021A against U+0162 in kPassword: the letters look alike but are different code
        // points, and the check must not treat them as equal.
        QTest::newRow("comma-below letter for the cedilla one")
            << QString::fromUtf8("Țara#Mea-2023") << false;
        QTest::newRow("a blank more") << kPassword + QLatin1Char(' ') << false;
        QTest::newRow("a prefix") << kPassword.left(5) << false;
        QTest::newRow("empty") << QString() << false;
    }
    void check() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // Made once and shared by the rows, since Argon2 is slow by design. The rows only read it.
        static const QString stored = password::protect(kPassword);
        QCOMPARE(password::check(typed, stored), accepted);
    }

    void malformedStoredFormAcceptsNothing() {
        // The start of this text is a valid form for the password, so refusing it shows that the
        // whole text counts and not just a good beginning.
        const QString tooLong = password::protect(kPassword) + QString(200, QLatin1Char('x'));
        // The third entry is the password itself in the clear: a stored text equal to the typed
        // one must not be accepted by plain comparison.
        for (const QString& stored : {QString(), QStringLiteral("parola"), QString(kPassword), tooLong})
            QVERIFY(!password::check(kPassword, stored));
    }

    void logIn_data() {
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<bool>("passwordSet");
        QTest::addColumn<QString>("answer"); // "<cancel>" closes the dialog
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<LoginOutcome>("outcome");
        QTest::addColumn<bool>("unlocksProgram");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("already unlocked")
            << true << true << "" << false << LoginOutcome::OpenAdministration << true << ""
            << "" << 0;
        // Without a password the program is unlocked and no dialog opens, but the user still gets
        // a warning.
        QTest::newRow("no password") << false << false << "" << false << LoginOutcome::NoPassword << true
                                     << "Administrare"
                                     << "\rATENTIE!\rNu aveti nicio parola!" << kind::Warning;
        QTest::newRow("dialog closed")
            << false << true << "<cancel>" << true << LoginOutcome::Cancelled << false << ""
            << "" << 0;
        QTest::newRow("nothing typed")
            << false << true << "" << true << LoginOutcome::EmptyAnswer << false << "Bine ati venit!"
            << "Nu aveti dreptul sa modificati datele!" << kind::Warning;
        QTest::newRow("wrong password")
            << false << true << "tara#mea-2023" << true << LoginOutcome::WrongPassword << false << "Greseala!"
            << "PAROLA INCORECTA !" << kind::Error;
        QTest::newRow("right password")
            << false << true << kPassword << true << LoginOutcome::Unlocked << true << ""
            << "" << 0;
    }
    void logIn() {
        QFETCH(bool, unlocked);
        QFETCH(bool, passwordSet);
        QFETCH(QString, answer);
        QFETCH(bool, dialogShown);
        QFETCH(LoginOutcome, outcome);
        QFETCH(bool, unlocksProgram);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, kind);
        DataSet d;
        if (passwordSet) storeAdministratorPassword(d.files, password::protect(kPassword));
        bool shown = false;
        // The lambda stands for the password dialog and notes that it was called. A closed dialog
        // gives nullopt and a confirmed empty field gives an empty string; the two must lead to
        // Cancelled and EmptyAnswer.
        const LoginOutcome got = fx::logIn(unlocked, d.win(), [&]() -> std::optional<QString> {
            shown = true;
            if (answer == QLatin1String("<cancel>")) return std::nullopt;
            return answer;
        });
        QCOMPARE(got, outcome);
        QCOMPARE(shown, dialogShown);
        QCOMPARE(unlocks(got), unlocksProgram);
        ScriptedPrompts prompts; // no message unless one is expected
        if (!title.isEmpty()) prompts.expectMessage(title, text).buttons(button::Ok).kind(kind);
        showOutcome(messageOf(got), prompts);
        prompts.verify();
    }

    void changePassword_data() {
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("again");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<PasswordChangeOutcome>("outcome");
        QTest::addColumn<QString>("accepts"); // what the stored password accepts afterwards; "" none
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString mismatch = QStringLiteral("Nu ati scris parola noua la fel in cele doua casute !");
        QTest::newRow("fields differ") << "alfa"
                                       << "Alfa" << true << false << PasswordChangeOutcome::Mismatch << "old"
                                       << "Eroare la completare" << mismatch;
        // A single empty field is a mismatch and not a request for removal, which takes both
        // fields empty. No question is asked and the old password stays.
        QTest::newRow("one field empty") << "alfa"
                                         << "" << true << false << PasswordChangeOutcome::Mismatch << "old"
                                         << "Eroare la completare" << mismatch;
        QTest::newRow("new password")
            << "beta 7"
            << "beta 7" << true << false << PasswordChangeOutcome::Changed << "beta 7"
            << "Confirmare"
            << "\rParola a fost schimbata cu succes!";
        QTest::newRow("removal confirmed") << ""
                                           << "" << true << true << PasswordChangeOutcome::Removed << ""
                                           << ""
                                           << "";
        QTest::newRow("removal declined")
            << ""
            << "" << false << true << PasswordChangeOutcome::RemovalDeclined << "old"
            << ""
            << "";
    }
    void changePassword() {
        QFETCH(QString, newPassword);
        QFETCH(QString, again);
        QFETCH(bool, confirm);
        QFETCH(bool, asked);
        QFETCH(PasswordChangeOutcome, outcome);
        QFETCH(QString, accepts);
        QFETCH(QString, title);
        QFETCH(QString, message);
        DataSet d;
        const QString old = QStringLiteral("old");
        storeAdministratorPassword(d.files, password::protect(old));
        ScriptedPrompts prompts;
        // The question is scripted before the closing message, in the order in which the two can
        // appear.
        if (asked)
            prompts
                .expectMessage(QStringLiteral("Eroare la completare"),
                               QStringLiteral("ATENTIE !\rDoriti sa dezactivati parola de administrator?"))
                .buttons(button::Yes | button::No)
                .kind(kind::Warning)
                .answer(confirm ? result::Yes : result::No);
        if (!message.isEmpty()) prompts.expectMessage(title, message).buttons(button::Ok);
        const PasswordChangeOutcome got = fx::changePassword(
            newPassword, again,
            [&] { return prompts.ask(passwordRemovalTitle(), passwordRemovalQuestion(), kind::Warning); },
            d.files);
        QCOMPARE(got, outcome);
        // The fields are to be cleared after a successful change only, not after a removal or a
        // refusal.
        QCOMPARE(clearsFields(got), outcome == PasswordChangeOutcome::Changed);
        if (accepts.isEmpty())
            QVERIFY(d.win().isEmpty());
        else
            QVERIFY(password::check(accepts, d.win()));
        // Every text contains the empty string, so the removal rows need the second condition.
        QVERIFY(!d.win().contains(newPassword) || newPassword.isEmpty());

        showOutcome(messageOf(got), prompts);
        prompts.verify();
        if (outcome == PasswordChangeOutcome::Mismatch) QVERIFY(messageOf(got)->beep);
    }

    void changeThatCannotBeStoredIsNotReportedAsDone() {
        DataSet d;
        storeAdministratorPassword(d.files, password::protect(QStringLiteral("old")));
        // Taken before the data folder is switched, because the old file can't be reached through
        // d.files afterwards.
        const QString good = d.files.dataSet().path();
        // This folder is never created, so there is nowhere to write the new password.
        d.files.setDataFolder(d.dir.filePath(QStringLiteral("gone")));
        const auto got = fx::changePassword(
            QStringLiteral("nou"), QStringLiteral("nou"), [] { return true; }, d.files);
        QCOMPARE(got, PasswordChangeOutcome::NotStored);
        QVERIFY(!clearsFields(got));
        QCOMPARE(messageOf(got)->kind, kind::Error);
        // Reads the first file directly to show that the failed change left the old password in
        // force.
        QVERIFY(password::check(QStringLiteral("old"), IniFile(good).readText("INIT", "WIN")));
    }

    // a fresh salt each time
    void setTwiceGivesTwoFormsThatBothAccept() {
        DataSet d;
        const auto never = [] { return false; };
        QCOMPARE(fx::changePassword(kPassword, kPassword, never, d.files), PasswordChangeOutcome::Changed);
        const QString first = d.win();
        QCOMPARE(fx::changePassword(kPassword, kPassword, never, d.files), PasswordChangeOutcome::Changed);
        QVERIFY(d.win() != first);
        // logIn gets the stored form as an argument, so the first form can still be tried although
        // the data set already holds the second.
        QCOMPARE(fx::logIn(false, first, [] { return std::optional<QString>(kPassword); }),
                 LoginOutcome::Unlocked);
        QCOMPARE(fx::logIn(false, d.win(), [] { return std::optional<QString>(kPassword); }),
                 LoginOutcome::Unlocked);
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include must follow because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(PasswordTest)
#include "PasswordTest.moc"
