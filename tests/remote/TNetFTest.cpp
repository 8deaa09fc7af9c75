// The remote copy window driven as the clerk would, against the reference server in this process:
// the refused inputs, the login with the e-mailed code, a save sent and listed, deleted, fetched
// into the restore, the password changed and forgotten, a save sent straight after the login, and
// the messages of every failure.

#include "RemoteFixture.h"

#include "backup/Restore.h"
#include "backup/ui/TEditPassF.h"
#include "backup/ui/TForm21.h"
#include "backup/ui/TNetF.h"
#include "store/DataSetGenerator.h"
#include "store/dbf/DbfTable.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

using namespace fx;
using namespace fx::test;

namespace {
// Drives the remote copy window through its click methods against a backup server living in the
// test process. Each test builds its own WindowBench, so accounts, settings and data set start
// fresh. A test scripts the expected prompts first, because a click asks its questions before it
// returns, and then reads the outcome from the panels string, the list model and the widgets. The
// server's mails land in the bench's log, which is where the confirmation code for the second
// login step comes from.
const QString kTransmit = QStringLiteral("Transmitere date");

// Member order matters, since destruction runs backwards: the window goes first, then the server
// before the accounts it was given, and the log last because the accounts' logger appends to it.
// That logger captures this, so a bench must stay where it was built and not be copied or moved.
struct WindowBench : RemoteBench {
    QStringList log;
    std::unique_ptr<server::BackupAccounts> accounts;
    std::unique_ptr<server::BackupServer> server;
    std::unique_ptr<TNetF> w;

    WindowBench() {
        const auto logger = [this](const QString& l) { log << l; };
        // The same logger serves the accounts and the test mail, so an e-mailed code becomes a
        // line in log that mailedCode can read back.
        accounts = std::make_unique<server::BackupAccounts>(dir.filePath(QStringLiteral("srv")), logger,
                                                            server::BackupAccounts::testMail(logger));
        server = inProcess(*accounts);
        // inProcess returns null when the server cannot listen; port 1 then stands in so the
        // constructor still finishes, and theWholeAccount checks the pointer itself.
        pointAt(server ? server->port() : 1, pki.ca);
        DataSetGenerator::writeDemo(ctx().folders.data);
        // The context was created before the demo files were written, so it is reopened to work on
        // them before the window is made.
        t->reopen();
        w = std::make_unique<TNetF>(ctx());
    }
    // Finds a widget by object name anywhere below the window, and gives null if the name or the
    // type does not match. The names used in the tests must therefore follow any renaming in the
    // window.
    template <class T> T* child(const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }
    void type(const char* field, const QString& text) { child<QLineEdit>(field)->setText(text); }
    // Takes the text after the last space of the newest matching log line. The newest counts
    // because an earlier login may have left its own code in the log; with no such line the result
    // is empty.
    QString mailedCode() const {
        const QStringList lines = log.filter(QStringLiteral("codul de confirmare"));
        return lines.isEmpty() ? QString() : lines.last().section(QLatin1Char(' '), -1);
    }
    // A confirmed account, logged in: panels 00110.
    void loggedIn(const QString& email = QStringLiteral("primaria@valea.ro")) {
        // Takes the window through both steps: the password moves it from the login panel to
        // 01100, and the mailed code then moves it to 00110. A failed QCOMPARE leaves only this
        // helper, so the calling test is marked as failed but still runs its next lines.
        w->prepare();
        type("Email", email);
        type("Pass", QStringLiteral("PAROLA1"));
        w->LoginBClick();
        QCOMPARE(w->panels(), QStringLiteral("01100"));
        type("CodConf", mailedCode());
        w->CheckCodBClick();
        QCOMPARE(w->panels(), QStringLiteral("00110"));
    }
};
} // namespace

class TNetFTest : public QObject {
    Q_OBJECT
    QTemporaryDir keys_;

private slots:
    // Set before the first test because the variable holds for the whole process; keys_ is a
    // member so that its folder lasts as long as the tests do.
    void initTestCase() { qputenv("FORNIXA_USER_KEY_DIR", keys_.path().toLocal8Bit()); }

    // The program makes the window at its start, before it knows the data folder's network
    // settings: the window uses those in force when it opens.
    void settingsInForceWhenTheWindowOpens() {
        // The login in loggedIn can succeed only if the window reads the port again when prepared,
        // as it was built while the settings still said port 1.
        WindowBench b;
        b.pointAt(1, b.pki.ca);
        b.w = std::make_unique<TNetF>(b.ctx()); // made with another port in the settings
        b.pointAt(b.server->port(), b.pki.ca);
        b.loggedIn();
    }

    // Gives each input check a value it must refuse: an address without an @, a password of
    // blanks, a code of seven digits where six are mailed, and a new password made of a quote and
    // spaces. The balloon's second argument names the field it must point at.
    void refusedInputs() {
        WindowBench b;
        b.w->prepare();
        QCOMPARE(b.w->panels(), QStringLiteral("10000"));
        b.type("Email", QStringLiteral("  nu-e-adresa "));
        b.prompts.expectBalloon(QStringLiteral("Email incorect!!"), QStringLiteral("Email"));
        b.w->LoginBClick();
        // The click writes the trimmed address back into the field, even though it then refuses
        // it.
        QCOMPARE(b.child<QLineEdit>("Email")->text(), QStringLiteral("nu-e-adresa"));
        b.type("Email", QStringLiteral("ana@valea.ro"));
        b.type("Pass", QStringLiteral("   "));
        b.prompts.expectBalloon(QStringLiteral("Lipseste parola!!"), QStringLiteral("Pass"));
        b.w->LoginBClick();
        b.type("CodConf", QStringLiteral("1234567"));
        b.prompts.expectBalloon(QStringLiteral("Cod incorect!"), QStringLiteral("CodConf"));
        b.w->CheckCodBClick();
        TEditPassF& d = b.w->passwordDialog();
        d.passN()->setText(QStringLiteral(" \" "));
        b.prompts.expectBalloon(QStringLiteral("Nu ati scris nicio parola!"), QStringLiteral("PassN"));
        d.memoreazaClick();
        QCOMPARE(b.prompts.balloons().size(), 4);
        QVERIFY(b.log.isEmpty()); // nothing went to the server
    }

    void theWholeAccount() {
        WindowBench b;
        QVERIFY(b.server);
        b.w->prepare();
        b.type("Email", QStringLiteral("primaria@valea.ro"));
        b.type("Pass", QStringLiteral("PAROLA1"));
        // Ticked before the login so that the account is remembered; the password change and the
        // reopened window further down depend on it.
        b.child<QCheckBox>("MemoCheck")->setChecked(true);
        b.w->LoginBClick();
        QCOMPARE(b.w->panels(), QStringLiteral("01100"));
        QCOMPARE(b.child<QLabel>("EmailL")->text(), QStringLiteral("primaria@valea.ro"));
        QCOMPARE(b.child<QLineEdit>("CodConf")->text(), QStringLiteral("0"));
        // Adding 7 modulo 1000000 gives a number that always differs from the mailed code and
        // stays within six digits: 999995 becomes 2.
        b.type("CodConf", QString::number((b.mailedCode().toInt() + 7) % 1000000));
        b.prompts.expectMessage(QStringLiteral("Verificare Cod"),
                                QStringLiteral("\rCodul introdus este incorect!"));
        b.w->CheckCodBClick();
        // A wrong code leaves the window on the same panels, and the code already mailed is still
        // accepted on the next try.
        QCOMPARE(b.w->panels(), QStringLiteral("01100"));
        b.type("CodConf", b.mailedCode());
        b.w->CheckCodBClick();
        QCOMPARE(b.w->panels(), QStringLiteral("00110"));
        QCOMPARE(b.child<QLabel>("DataL")->text(),
                 QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));

        // a save of the data set, the remark box cancelled: "***"
        b.prompts.expectInput(QStringLiteral("Transmitere salvare")).cancel();
        // Cancelling the remark box does not cancel the save: it still goes, with "***" as its
        // remark, and the file prepared for sending is gone afterwards.
        b.w->SaveButClick();
        QVERIFY(!QFile::exists(b.w->copy().sendFile()));
        b.w->LoadButClick();
        QCOMPARE(b.w->panels(), QStringLiteral("00101"));
        QCOMPARE(b.w->listModel()->rowCount(), 1);
        QCOMPARE(b.w->listModel()->item(0, 2)->text(), QStringLiteral("***"));
        QCOMPARE(b.w->listModel()->item(0, 0)->text(),
                 QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        QVERIFY(b.child<QPushButton>("LoadSB")->isEnabled());

        // fetched into the restore, which replaced the data set: the program ends
        QString restored;
        bool ended = false;
        // Stands in for the restore: it notes the path it was handed and reports success, which is
        // what leads the window to end the program.
        b.w->setRestore([&](const QString& save) {
            restored = save;
            return true;
        });
        // The ending only sets a flag here, so the test can go on using the window.
        b.w->setEndProgram([&] { ended = true; });
        b.prompts
            .expectMessage(QStringLiteral("Incarcare date"),
                           QStringLiteral("\rDoriti sa inlocuim datele cu cele din Salvarea selectata?"))
            .answer(result::Yes);
        b.w->LoadSBClick();
        QVERIFY(ended);
        QCOMPARE(QFileInfo(restored).fileName(), QStringLiteral("1"));
        QVERIFY(QFileInfo(restored).size() > 1000);
        QVERIFY(!QFile::exists(b.w->copy().listFile()));

        // deleted on "&Da" only
        b.w->LoadButClick();
        // The same question is asked twice: No must leave the row in place, and Yes must remove it
        // and disable both buttons, as no save is left to act on.
        b.prompts
            .expectMessage(QStringLiteral("Stergere Salvare"),
                           QStringLiteral("\rDoriti sa stergeti salvarea selectata?"))
            .answer(result::No);
        b.w->DelSBClick();
        QCOMPARE(b.w->listModel()->rowCount(), 1);
        b.prompts
            .expectMessage(QStringLiteral("Stergere Salvare"),
                           QStringLiteral("\rDoriti sa stergeti salvarea selectata?"))
            .answer(result::Yes);
        b.w->DelSBClick();
        QCOMPARE(b.w->listModel()->rowCount(), 0);
        QVERIFY(!b.child<QPushButton>("LoadSB")->isEnabled());
        QVERIFY(!b.child<QPushButton>("DelSB")->isEnabled());
        b.w->BackButClick();
        QCOMPARE(b.w->panels(), QStringLiteral("00110"));

        // a new password through the dialog; the remembered one follows it
        QTimer::singleShot(0, [&] {
            // Queued before the click because PassChangeBClick returns only once the dialog is
            // done; the timer fires while the dialog is waiting, fills it in and confirms it.
            b.w->passwordDialog().passN()->setText(QStringLiteral("NOUA22"));
            b.w->passwordDialog().memoreazaClick();
        });
        b.prompts.expectMessage(QStringLiteral("Mesaj de la Server"),
                                QStringLiteral("\rParola a fost schimbata."));
        b.w->PassChangeBClick();
        QCOMPARE(rememberedCredentials(b.ctx().files)->password, QStringLiteral("NOUA22"));

        // the window opens again with the remembered account; a wrong password is refused
        b.w->prepare();
        QCOMPARE(b.child<QLineEdit>("Email")->text(), QStringLiteral("primaria@valea.ro"));
        QCOMPARE(b.child<QLineEdit>("Pass")->text(), QStringLiteral("NOUA22"));
        b.type("Pass", QStringLiteral("GRESITA"));
        b.prompts.expectMessage(QStringLiteral("Conectare la server"),
                                QStringLiteral("\rParola este incorecta!"));
        b.w->LoginBClick();
        QCOMPARE(b.w->panels(), QStringLiteral("10000"));
        // isHidden reads the button's own flag, so it gives a useful answer although this test
        // never shows the window; isVisible would be false in either case.
        QVERIFY(!b.child<QPushButton>("SendPassB")->isHidden());
        b.prompts.expectMessage(QStringLiteral("Mesaj de la Server"),
                                QStringLiteral("\rParola a fost trimisa pe adresa de e-mail."));
        // Sending a new password hides the button again and puts a "parola noua" line in the log.
        b.w->SendPassBClick();
        QVERIFY(b.child<QPushButton>("SendPassB")->isHidden());
        QVERIFY(!b.log.filter(QStringLiteral("parola noua")).isEmpty());
    }

    // The data set goes to the server, is lost here, and comes back through the copy window's
    // restore.
    void aFetchedSaveRestoresTheDataSet() {
        WindowBench b;
        b.loggedIn();
        const QString cereri = b.ctx().folders.data + QStringLiteral("/Cereri.dbf");
        const qint64 rows = dbf::DbfTable::open(cereri).recordCount();
        // Without this an empty table would make the final comparison 0 against 0, which proves
        // nothing.
        QVERIFY(rows > 0);
        b.prompts.expectInput(QStringLiteral("Transmitere salvare")).answer("Inainte de stergere");
        b.w->SaveButClick();
        // The context lets go of the database before the table file is removed from under it.
        b.t->ctx.db.reset();
        QVERIFY(QFile::remove(cereri));

        b.w->setRestore([&](const QString& save) { return TForm21::restoreFrom(b.ctx(), nullptr, save); });
        bool ended = false;
        b.w->setEndProgram([&] { ended = true; });
        b.w->LoadButClick();
        QCOMPARE(b.w->listModel()->item(0, 2)->text(), QStringLiteral("Inainte de stergere"));
        b.prompts
            .expectMessage(QStringLiteral("Incarcare date"),
                           QStringLiteral("\rDoriti sa inlocuim datele cu cele din Salvarea selectata?"))
            .answer(result::Yes);
        // The second message comes from the restore itself, after the question has been answered
        // with Yes, so it is scripted second.
        b.prompts.expectMessage(QStringLiteral("Informatie"), kRestoredText);
        b.w->LoadSBClick();
        QVERIFY(ended);
        QCOMPARE(dbf::DbfTable::open(cereri).recordCount(), rows);
    }

    void aSaveToSendGoesAtTheLogin() {
        WindowBench b;
        // Confirms the account first, so that the second login below needs only the password and
        // no code.
        b.loggedIn();
        const QString file = b.dir.filePath(QStringLiteral("iesire.G21"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Plain filler, not a real save: this test follows the sending and the listing, and does
        // not restore the file.
        f.write(QByteArray(70000, 's'));
        f.close();
        b.w->prepare(file);
        b.type("Email", QStringLiteral("primaria@valea.ro"));
        b.type("Pass", QStringLiteral("PAROLA1"));
        // Shown on purpose: a window that was never shown is not visible anyway, and the check
        // after the login would pass without meaning anything.
        b.w->show();
        b.w->LoginBClick();
        QVERIFY(!b.w->isVisible()); // closed once the save went
        QCOMPARE(b.w->result(), int(QDialog::Accepted));
        // A second RemoteCopy asks the server for its list, so the check does not rely on what the
        // window believes it sent.
        RemoteCopy copy(b.ctx(), b.progress);
        QVERIFY(copy.listSaves({QStringLiteral("primaria@valea.ro"), QStringLiteral("PAROLA1")}).ok);
        // No remark box is scripted here: a save handed to prepare carries this fixed remark.
        // value(0) gives a default entry on an empty list, so a missing save fails the comparison.
        QCOMPARE(copy.saves().value(0).obs, QStringLiteral("Salvare la inchiderea programului."));
    }

    void failuresAreShown_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no address file") << "noaddress"
                                         << "\rNu aveti internet!";
        QTest::newRow("no server") << "noserver"
                                   << "\rServerul nu raspunde!";
    }
    // Breaks one link per row: either the web server answers 404 for the address file, or the
    // backup server is gone while the settings still name its port. Afterwards the login panel
    // must be enabled again and the progress panel hidden, so the clerk can retry.
    void failuresAreShown() {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        WindowBench b;
        if (what == QLatin1String("noaddress"))
            b.web.serve(QStringLiteral("/demo/BackUpS/adr.txt"), "x", 404);
        else
            b.server.reset();
        b.w->prepare();
        b.type("Email", QStringLiteral("primaria@valea.ro"));
        b.type("Pass", QStringLiteral("PAROLA1"));
        b.prompts.expectMessage(kTransmit, reason).kind(kind::Error);
        b.w->LoginBClick();
        QCOMPARE(b.w->panels(), QStringLiteral("10000"));
        QVERIFY(b.child<QFrame>("LoginP")->isEnabled());
        // isVisibleTo tells whether the panel would show if the window were shown, which suits a
        // window kept off screen.
        QVERIFY(!b.child<QFrame>("ProgresP")->isVisibleTo(b.w.get()));
    }

    // The prompts come in this order: the remark, the reason for the failure, then the notice that
    // the save was not made. The window must stay logged in with its actions enabled.
    void aSaveNotSentSaysSo() {
        WindowBench b;
        b.loggedIn();
        b.server.reset(); // the server is gone before the save goes
        b.prompts.expectInput(QStringLiteral("Transmitere salvare")).answer("Inainte de raport");
        b.prompts.expectMessage(kTransmit, QStringLiteral("\rServerul nu raspunde!"));
        b.prompts.expectMessage(QStringLiteral("Salvare pe server"),
                                QStringLiteral("\rSalvarea nu s-a facut!"));
        b.w->SaveButClick();
        QCOMPARE(b.w->panels(), QStringLiteral("00110"));
        QVERIFY(b.child<QFrame>("ActiuniP")->isEnabled());
    }

    // Compares heights with each other rather than with fixed pixel values, which would change
    // with fonts and style.
    void theHeightFollowsThePanels() {
        WindowBench b;
        b.w->prepare();
        const int login = b.w->height();
        b.w->setPanels(QStringLiteral("00101"));
        const int list = b.w->height();
        b.w->setPanels(QStringLiteral("00110"));
        QVERIFY(list > b.w->height());
        QVERIFY(login != list);
        QCOMPARE(b.child<QFrame>("ListaP")->isVisibleTo(b.w.get()), false);
        QCOMPARE(b.child<QFrame>("ContP")->isVisibleTo(b.w.get()), true);
    }
};

// QTEST_MAIN supplies main and the application object the widgets need. The moc include after it
// is required because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TNetFTest)
#include "TNetFTest.moc"
