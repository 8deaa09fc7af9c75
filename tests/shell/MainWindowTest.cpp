// The main window driven offscreen: the login through the real login dialog, the keys before and
// after unlocking, the menus and what each item does, the law documents, opening and closing.

#include "ShellFixture.h"

#include "app/TForm3.h"
#include "app/TForm5.h"
#include "context/Login.h"
#include "store/Password.h"
#include "store/ProgramFolders.h"
#include "support/DialogDriver.h"
#include "support/Files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

using namespace fx;
using namespace fx::test;

namespace {

// The leading \r belongs to the expected text: the expectations using this constant do not call
// containing(), so they give the message whole.
const QString kNotAvailable =
    QStringLiteral("\rAceasta functie va fi disponibila intr-o versiune urmatoare.");
// These four appear on unlocking. MButAdm and ExitB are left out because the tests press MButAdm
// while the window is still locked.
const QStringList kWorkButtons{"MBut1", "MBut2", "MBut3", "MBut4"};

// A started program folder with the main window and the login dialog wired as the program does.
struct Shell {
    // Members are destroyed in reverse order, so the form goes before the ctx it was built on, and
    // ctx goes before the prompts and the program folder it was started with. Keep this order when
    // adding members.
    ProgramFolder pf;
    ScriptedPrompts prompts;
    AppContext ctx;
    // Held by pointer because it can only be built after pf.start() has prepared ctx, which
    // happens in the constructor body.
    std::unique_ptr<TForm3> form;
    TForm5 form5;

    Shell() {
        pf.start(ctx, prompts);
        form = std::make_unique<TForm3>(ctx);
        // The lambda keeps the address of this Shell, so a Shell must stay where it was built and
        // not be copied or moved. A press that reaches ask() needs atLogin() called beforehand,
        // since nobody else answers the dialog.
        form->setPasswordDialog([this] { return form5.ask(); });
    }

    // An unknown name gives null and the callers use the result unchecked, so the name must match
    // the widget's object name exactly.
    QAbstractButton* button(const QString& name) const { return form->findChild<QAbstractButton*>(name); }
    // Asks isHidden() and not isVisible(), because most tests never show the form, and isVisible()
    // is false for every child of a window that is not shown. True needs all four buttons. With
    // two of four showing it returns false, and the warning in the log tells that state from a
    // locked window.
    bool workButtonsShown() const {
        int shown = 0;
        for (const QString& b : kWorkButtons)
            shown += button(b)->isHidden() ? 0 : 1;
        if (shown != 0 && shown != kWorkButtons.size()) qWarning("only some work buttons show");
        return shown == kWorkButtons.size();
    }
    // The clerk at the login dialog: types the text and presses Enter, or Escape when cancelling.
    void atLogin(const QString& typed, bool cancel = false) {
        // Must be called before the press that opens the dialog, because that press does not
        // return until the dialog closes. The arguments are captured by value, since this method
        // has long returned when the keys are typed.
        whenModal(&form5, [this, typed, cancel] {
            auto* edit = form5.findChild<QLineEdit*>(QStringLiteral("Edit1"));
            // With an empty text no key is typed, so Enter then gives an empty answer.
            QTest::keyClicks(edit, typed);
            QTest::keyClick(edit, cancel ? Qt::Key_Escape : Qt::Key_Return);
        });
    }
    // Stores the protected form, so the login has to match what the clerk types against that.
    // QVERIFY leaves only this helper on failure: the calling test is marked failed but runs on.
    void setPassword(const QString& password) {
        QVERIFY(storeAdministratorPassword(ctx.files, password::protect(password)));
    }
    // Fills in enough for the check behind "Cereri" to pass; tests that want a refusal blank
    // single values afterwards. County 1 is one for which the BACAU item stays hidden.
    void completeSettings() {
        ctx.settings.localit = QStringLiteral("VOINESTI");
        ctx.settings.changeCounty(1);
        ctx.settings.codFiscal = QStringLiteral("4245561");
        ctx.setWorkingMonth(QStringLiteral("11.2024"));
    }
    // The window must be active, not just shown, or QApplication::focusWidget() would be null when
    // a test sends keys to it.
    void showAndActivate() {
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
};

// Every item of a menu in order, sub-menus opened in place: "name caption", separators as "-".
QStringList itemsOf(const QMenu* menu) {
    QStringList list;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            list << QStringLiteral("-");
            continue;
        }
        // The name comes before the caption so that a comparison catches an item whose text is
        // right but whose object name, by which handlers are set, has changed.
        list << a->objectName() + QLatin1Char(' ') + a->text();
        // The opener is listed first, then its items, each with one "> " for every level, as in ">
        // Anexa231 Anexa 23" below "AdunareAnexe1 Adunare Anexe".
        if (a->menu())
            for (const QString& sub : itemsOf(a->menu()))
                list << QStringLiteral("> ") + sub;
    }
    return list;
}

// The items that do something when triggered: a sub-menu's opener is replaced by its own items and
// separators are dropped. Hidden and disabled items are included, so callers must leave out
// headings such as N1 themselves.
QList<QAction*> leavesOf(const QMenu* menu) {
    QList<QAction*> list;
    for (QAction* a : menu->actions()) {
        if (a->menu())
            list << leavesOf(a->menu());
        else if (!a->isSeparator())
            list << a;
    }
    return list;
}

// A file that is missing or cannot be opened gives empty bytes, the same as an empty file. Two
// missing files would therefore compare equal, so compare at least one side with known content.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sorted by IDLOG because the callers compare the whole list, order included.
QStringList logActions(AppContext& ctx) {
    QStringList list;
    for (const QVariantList& row :
         ctx.db->query(QStringLiteral("SELECT ACTIUNE FROM Log ORDER BY IDLOG")).rows)
        list << row.value(0).toString();
    return list;
}

} // namespace

// Each test builds its own Shell, so no test depends on what another left behind. Expected
// messages and desktop openings are scripted before the press that causes them, because they are
// answered while the press is still being handled. Methods ending in _data supply the rows for the
// test of the same name.
class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test and every data row, so a value of this variable cannot carry over into
    // the next one.
    void cleanup() { qunsetenv("FORNIXA_SAVE_ROOTS"); }

    void login_data() {
        QTest::addColumn<QString>("password"); // set beforehand; empty: none
        QTest::addColumn<QString>("typed");    // "<cancel>": Escape at the dialog
        QTest::addColumn<QString>("title");    // of the message shown; empty: none
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kindOfMessage");
        QTest::addColumn<bool>("unlocked");
        // Without a stored password there is no dialog at all: the press warns and unlocks at
        // once, so the typed column is not used here.
        QTest::newRow("no password") << ""
                                     << ""
                                     << "Administrare"
                                     << "\rATENTIE!\rNu aveti nicio parola!" << kind::Warning << true;
        // An empty answer is not treated as a wrong password: it brings a warning under another
        // title, though the window stays locked just the same.
        QTest::newRow("empty answer") << "Parola1"
                                      << ""
                                      << "Bine ati venit!"
                                      << "Nu aveti dreptul sa modificati datele!" << kind::Warning << false;
        QTest::newRow("wrong") << "Parola1"
                               << "Parola2"
                               << "Greseala!"
                               << "PAROLA INCORECTA !" << kind::Error << false;
        // Differs from the stored password only in its first letter's case, which is enough to be
        // refused.
        QTest::newRow("other letter case") << "Parola1"
                                           << "parola1"
                                           << "Greseala!"
                                           << "PAROLA INCORECTA !" << kind::Error << false;
        QTest::newRow("right") << "Parola1"
                               << "Parola1"
                               << ""
                               << "" << 0 << true;
        // Cancelling is silent. The 0 as kind of message is not read, because the empty title
        // means no message is expected.
        QTest::newRow("cancelled") << "Parola1"
                                   << "<cancel>"
                                   << ""
                                   << "" << 0 << false;
    }
    void login() {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, kindOfMessage);
        QFETCH(bool, unlocked);
        Shell s;
        // The dialog is prepared only when a password exists; with none it never opens and there
        // would be nothing to type into.
        if (!password.isEmpty()) {
            s.setPassword(password);
            const bool cancel = typed == QLatin1String("<cancel>");
            // The marker text itself must not be typed, so a cancelled login gets an empty text
            // and Escape.
            s.atLogin(cancel ? QString() : typed, cancel);
        }
        if (!title.isEmpty()) s.prompts.expectMessage(title, text).kind(kindOfMessage).buttons(button::Ok);
        QVERIFY(!s.workButtonsShown());
        // Returns only after the dialog and any message have been answered, so the results can be
        // checked straight after it.
        s.button(QStringLiteral("MButAdm"))->click();
        s.prompts.verify();
        QCOMPARE(s.ctx.unlocked, unlocked);
        QCOMPARE(s.workButtonsShown(), unlocked);
        QVERIFY(!s.form5.isVisible());
        // Locked rows end here, as no second login has been prepared for another press.
        if (!unlocked) return;
        // unlocking does not open the administration window; the next press does, without a login
        s.prompts.expectMessage(QStringLiteral("Administrare"), kNotAvailable).kind(kind::Information);
        s.button(QStringLiteral("MButAdm"))->click();
    }

    void keysOnlyWhileTheButtonsShow() {
        Shell s;
        // With the settings complete, the check in front of "Cereri" has nothing to report and F2
        // can reach the handler.
        s.completeSettings();
        int period = 0, list = 0;
        s.form->setHandler(QStringLiteral("MBut1"), [&] { ++period; });
        s.form->setHandler(QStringLiteral("MBut2"), [&] { ++list; });
        s.showAndActivate();
        // locked: nothing happens, and no message either (the scripted prompts would fail)
        QTest::keyClick(s.form.get(), Qt::Key_F1);
        QTest::keyClick(s.form.get(), Qt::Key_F2);
        // Neither counter can go below zero, so a sum of 0 proves that neither handler ran.
        QCOMPARE(period + list, 0);
        // No password was set, so the press unlocks without a dialog. Only part of the text is
        // given, hence containing(); the login test compares it in full.
        s.prompts.expectMessage(QStringLiteral("Administrare"), QStringLiteral("Nu aveti nicio parola!"))
            .containing();
        s.button(QStringLiteral("MButAdm"))->click();
        QVERIFY(s.workButtonsShown());
        QTest::keyClick(s.form.get(), Qt::Key_F1);
        QCOMPARE(period, 1);
        QTest::keyClick(s.form.get(), Qt::Key_F2);
        QCOMPARE(list, 1);
        // the window sees the keys first, also while a button has the focus
        s.button(QStringLiteral("MBut4"))->setFocus();
        // The key goes to the focused button and not to the form; period rises to 2 only if the
        // window takes F1 before the button does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QCOMPARE(period, 2);
    }

    void cereriChecksTheSettingsFirst_data() {
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("uat");
        QTest::addColumn<QString>("failure"); // the check's message; empty: it passes
        // Both values are missing but only the month is reported, which fixes the order of the
        // checks: month first, then the UAT name.
        QTest::newRow("no month, nothing set") << ""
                                               << ""
                                               << "\rAlegeti mai intai luna de la butonul Perioada!";
        QTest::newRow("no UAT name") << "11.2024"
                                     << ""
                                     << "\rCompletati la Administrare denumirea UAT!";
        QTest::newRow("passes") << "11.2024"
                                << "VOINESTI"
                                << "";
    }
    void cereriChecksTheSettingsFirst() {
        QFETCH(QString, month);
        QFETCH(QString, uat);
        QFETCH(QString, failure);
        Shell s;
        // Everything is filled in first and then the two columns are written over it, so a failure
        // can come only from the month or the UAT name.
        s.completeSettings();
        s.ctx.setWorkingMonth(month);
        s.ctx.settings.localit = uat;
        // Unlocked directly, without a login. The failure rows need it, since they go on to the
        // administration window, which would otherwise ask for a password first.
        s.form->unlock();
        if (failure.isEmpty()) {
            // While "Cereri" has no window of its own, this message is the sign that the check
            // passed and the press went through.
            s.prompts.expectMessage(QStringLiteral("Cereri"), kNotAvailable).kind(kind::Information);
        } else {
            // The title is the check's own and not the caption of the button pressed. Two messages
            // follow one press, so both are scripted before the click, in the order they come.
            s.prompts.expectMessage(QStringLiteral("Raport AJPIS"), failure)
                .kind(kind::Error)
                .buttons(button::Ok);
            // then as "Administrare": unlocked, so the administration window
            s.prompts.expectMessage(QStringLiteral("Administrare"), kNotAvailable);
        }
        s.button(QStringLiteral("MBut2"))->click();
    }

    void bacauItemFollowsTheCounty_data() {
        QTest::addColumn<QString>("county");
        QTest::addColumn<bool>("shown");
        QTest::newRow("BACAU") << "BACAU" << true;
        QTest::newRow("ARAD") << "ARAD" << false;
        QTest::newRow("none") << "" << false;
        // The county is matched without regard to letter case.
        QTest::newRow("small letters") << "bacau" << true;
    }
    void bacauItemFollowsTheCounty() {
        QFETCH(QString, county);
        QFETCH(bool, shown);
        Shell s;
        QAction* item = s.form->popupMenu1()->findChild<QAction*>(QStringLiteral("RaportAJPISBACAU1"));
        QVERIFY(item);
        // Hidden in a fresh program folder, so a later true comes from the county written below.
        QVERIFY(!item->isVisible());
        // the administration window saves the county; its closing reads the settings again
        s.ctx.files.writeDataText(QStringLiteral("SETARI"), QStringLiteral("JUDET"), county);
        s.prompts.expectMessage(QStringLiteral("Administrare"), kNotAvailable);
        // Writing the file alone does not touch the settings already in memory; they are read
        // again when the administration window has closed, and the item follows them.
        s.form->openAdministration();
        QCOMPARE(item->isVisible(), shown);
        // and a window that changes the record in the run shows it at once
        s.ctx.settings.changeCounty(shown ? 1 : 3);
        // The county is now the opposite of the row's: the BACAU row goes to 1 and the item
        // disappears, the ARAD row goes to 3 and it appears. Nothing is written to the file, so
        // this checks the record in memory alone.
        s.form->refreshFromSettings();
        QCOMPARE(item->isVisible(), !shown);
    }

    void menusHoldEveryItemInOrder() {
        Shell s;
        // The whole list is compared at once, so an added, missing, renamed or moved item fails
        // here. The BACAU item is listed although it is hidden.
        QCOMPARE(
            itemsOf(s.form->popupMenu1()),
            QStringList({"Directiamuncii1 Raport AJPIS", "RaportAJPISBACAU1 Raport AJPIS - BACAU",
                         "ExportDateANPISXML1 Export Date ANPIS - XML", "RaportFurnizori1 Raport Furnizori",
                         "> RapFurnAJPISB Format AJPIS", "> FormatEOnGazTgMures1 Format E-On Gaz Tg.Mures",
                         "RaportTrezorerie1 Raport Trezorerie - Suplimente Lemne",
                         "Listapersoanelorsivarsta1 Lista persoanelor si varsta",
                         "Situatiamembrilor1 Situatia membrilor",
                         "Controlbazatpeprofilulderisc1 Control bazat pe profilul de risc",
                         "FormularulF2201ANAFXML1 Formularul F 2201 ANAF - XML",
                         "N1 -------- LEGISLATIE -------------", "SM1 Legea 226 / 2021",
                         "SM2 H.G.1073/2021 - Norme", "SM3 Anexa 26 - Cerere"}));
        // N1 is only a heading inside the menu, so it must not be selectable.
        QVERIFY(!s.form->popupMenu1()->findChild<QAction*>(QStringLiteral("N1"))->isEnabled());
        QCOMPARE(
            itemsOf(s.form->popupMenu2()),
            QStringList({"SaveB Salvare / Incarcare baza de date", "Condicadesugestii1 Condica de sugestii",
                         "Istoricmodificaridate1 Istoricul modificarii datelor", "-",
                         "AdunareAnexe1 Adunare Anexe", "> Anexa231 Anexa 23", "> Anexa241 Anexa 24", "-",
                         "Manualulprogramului1 Manualul programului"}));
        const QStringList captions{"Perioada",  "Cereri",       "Liste/ Formulare",
                                   "Utilitare", "Administrare", "Iesire"};
        const QStringList hints{
            "Evidenta cereri.",      "Gospodariile care beneficiaza de ajutor si datele lor.",
            "Liste si formulare.",   "Operatii cu datele. Sugestii. Explicatii. Legislatie.",
            "Administrare program.", "Inchide programul."};
        // The three lists run in parallel: names[i], captions[i] and hints[i] describe the same
        // button, so a new button needs an entry at the same place in each.
        const QStringList names{"MBut1", "MBut2", "MBut3", "MBut4", "MButAdm", "ExitB"};
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(s.button(names[i])->text(), captions[i]);
            QCOMPARE(s.button(names[i])->toolTip(), hints[i]);
            QCOMPARE(s.button(names[i])->width(), 80);
        }
    }

    void itemsOfLaterVersionsSayTheyAreNotAvailable() {
        Shell s;
        // leavesOf() returns the BACAU item even when hidden, so it is made visible before being
        // triggered like the others.
        s.ctx.settings.changeCounty(3); // the BACAU item too
        s.form->refreshFromSettings();
        // Items left out of the loop: the heading, and those that already do work of their own. An
        // item that gets its own window belongs here, and the count below drops by one.
        const QStringList ownWork{
            "N1", "SM1", "SM2", "SM3", "Istoricmodificaridate1", "Manualulprogramului1"};
        int count = 0;
        for (QMenu* menu : {s.form->popupMenu1(), s.form->popupMenu2()})
            for (QAction* a : leavesOf(menu)) {
                if (ownWork.contains(a->objectName())) continue;
                // The message carries the caption of the item as its title, so each item is shown
                // to answer for itself.
                s.prompts.expectMessage(a->text(), kNotAvailable).kind(kind::Information).buttons(button::Ok);
                a->trigger();
                ++count;
            }
        // Ten from the first menu, counting the two supplier formats and the BACAU item, and four
        // from the second: SaveB, Condicadesugestii1, Anexa231 and Anexa241. The count keeps the
        // loop from passing on empty menus.
        QCOMPARE(count, 14);
        // an item a later window has taken over opens that window instead
        bool opened = false;
        // Handlers are found by object name. No message is scripted this time, so the standard
        // answer would fail the test.
        s.form->setHandler(QStringLiteral("Anexa231"), [&] { opened = true; });
        s.form->popupMenu2()->findChild<QAction*>(QStringLiteral("Anexa231"))->trigger();
        QVERIFY(opened);
    }

    void lawDocuments() {
        Shell s;
        const QString folder = s.ctx.folders.scratchRoot + QStringLiteral("/TmpFornixa/");
        QAction* law = s.form->popupMenu1()->findChild<QAction*>(QStringLiteral("SM1"));
        s.prompts.expectOpenInDesktop(folder + QStringLiteral("Lege0.pdf"));
        law->trigger();
        // The file must match the built-in document byte for byte; the check for "%PDF" after it
        // rules out that both are empty.
        QCOMPARE(bytesOf(folder + QStringLiteral("Lege0.pdf")),
                 resourceBytes(QStringLiteral("L226"), QStringLiteral("LEGE")));
        QVERIFY(bytesOf(folder + QStringLiteral("Lege0.pdf")).startsWith("%PDF"));

        // the viewer still has the first one open: the same document again goes into a second file
        platform::SharedFile viewer = holdAsAnotherProgram(folder + QStringLiteral("Lege0.pdf"));
        // If the hold had failed, Lege0.pdf would be free and the next opening would prove
        // nothing.
        QVERIFY(viewer.isOpen());
        s.prompts.expectOpenInDesktop(folder + QStringLiteral("Lege1.pdf"));
        law->trigger();
        // Released before the other documents are opened, so that they can use Lege0.pdf again.
        viewer.close();
        QCOMPARE(bytesOf(folder + QStringLiteral("Lege1.pdf")),
                 bytesOf(folder + QStringLiteral("Lege0.pdf")));

        const QList<std::pair<QString, QString>> others{{"SM2", "HG1073"}, {"SM3", "CEREREPDF"}};
        for (const auto& [item, type] : others) {
            // The name does not depend on the document: each one overwrites Lege0.pdf when no one
            // holds it, which is why the content is compared as well.
            s.prompts.expectOpenInDesktop(folder + QStringLiteral("Lege0.pdf"));
            s.form->popupMenu1()->findChild<QAction*>(item)->trigger();
            QCOMPARE(bytesOf(folder + QStringLiteral("Lege0.pdf")),
                     resourceBytes(type, QStringLiteral("LEGE")));
        }
        // no viewer for PDF files: the clerk is told
        s.prompts.expectOpenInDesktop().refuse();
        s.prompts
            .expectMessage(QStringLiteral("Legea 226 / 2021"),
                           QStringLiteral("Documentul nu a putut fi deschis"))
            .containing()
            .kind(kind::Error);
        law->trigger();
    }

    // "Utilitare" -> "Manualul programului": the pages and their style sheet, then the browser on the
    // first page; a computer without a browser tells the clerk where the manual lies
    void manualOpensInTheBrowser() {
        Shell s;
        const QString folder = s.ctx.folders.scratchRoot + QStringLiteral("/Manual/");
        QAction* manual = s.form->popupMenu2()->findChild<QAction*>(QStringLiteral("Manualulprogramului1"));
        QVERIFY(manual);
        QCOMPARE(manual->text(), QStringLiteral("Manualul programului"));
        // ofExistingFile() requires the first page to be on disk when the browser is called, so
        // the pages must be written before the opening.
        s.prompts.expectOpenInDesktop(folder + QStringLiteral("index.html")).ofExistingFile();
        manual->trigger();
        // Used twice: as the files that must have been written, and as the only targets that links
        // may name. A new page has to be added here.
        const QStringList pages{"index.html",   "luna.html",   "retea.html",
                                "salvari.html", "mesaje.html", "stil.css"};
        for (const QString& page : pages) {
            const QByteArray bytes = bytesOf(folder + page);
            QVERIFY2(!bytes.isEmpty(), qPrintable(page));
            QCOMPARE(bytes, resourceBytes(QStringLiteral("MANUAL"), page));
            // every page names its links and style sheet among the pages written beside it
            static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"#]+)\""));
            // Only links without a "#" are matched: href="luna.html" is looked up in the list,
            // while href="luna.html#sus" does not match the pattern and is passed over.
            for (auto m = link.globalMatch(QString::fromUtf8(bytes)); m.hasNext();)
                QVERIFY2(pages.contains(m.next().captured(1)), qPrintable(page));
        }
        // The letter outside ASCII shows that the page is written as UTF-8; in another encoding
        // the decoded text would not contain this word.
        QVERIFY(QString::fromUtf8(bytesOf(folder + QStringLiteral("luna.html")))
                    .contains(QStringLiteral("lună")));

        s.prompts.expectOpenInDesktop().refuse();
        // The path is expected in the platform's own separators, the form in which the clerk can
        // use it to find the page.
        s.prompts
            .expectMessage(QStringLiteral("Manualul programului"),
                           QStringLiteral("\rManualul nu a putut fi deschis!\r") +
                               QDir::toNativeSeparators(folder + QStringLiteral("index.html")))
            .kind(kind::Error);
        manual->trigger();
    }

    void workingMonthAndStatusBar() {
        Shell s;
        auto* luna = s.form->findChild<QLabel*>(QStringLiteral("LunaLucru"));
        QVERIFY(luna);
        s.ctx.setWorkingMonth(QStringLiteral("02.2025"));
        // The label follows the change of month by itself, with no refresh call in between.
        QCOMPARE(luna->text(), QStringLiteral("02.2025"));
        auto* bar = s.form->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
        QVERIFY(bar);
        QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("Panel1"))->text(),
                 QStringLiteral("ESC - Iesire din program"));
        QVERIFY(bar->findChild<QLabel*>(QStringLiteral("Panel1"))->width() >= 130);
        s.form->setStatusText(QStringLiteral("Lucru in retea: /srv/date"));
        QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("Panel2"))->text(),
                 QStringLiteral("Lucru in retea: /srv/date"));
    }

    void openAndClose_data() {
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<int>("closeBy"); // a key, or 0 for the "Iesire" button
        QTest::addColumn<bool>("asked");  // the exit questions
        QTest::newRow("Escape, locked") << false << int(Qt::Key_Escape) << false;
        QTest::newRow("F12, unlocked") << true << int(Qt::Key_F12) << true;
        QTest::newRow("Iesire, unlocked") << true << 0 << true;
    }
    void openAndClose() {
        QFETCH(bool, unlocked);
        QFETCH(int, closeBy);
        QFETCH(bool, asked);
        Shell s;
        // Written to the file only, after the program folder was started, so the label can show
        // 10.2024 only if opening the window reads the month from there.
        s.ctx.files.writeDataText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"),
                                  QStringLiteral("10.2024"));
        // Manual.pdf and Pop1.pdf to Pop7.pdf are to be gone at the end. Pop8.pdf, just past that
        // range, and Alte.pdf must survive, which shows that the cleaning goes by exact names.
        QStringList leftovers{"Manual.pdf", "Pop8.pdf", "Alte.pdf"};
        for (int n = 1; n <= 7; ++n)
            leftovers << QStringLiteral("Pop%1.pdf").arg(n);
        for (const QString& f : leftovers) {
            QFile file(s.pf.path(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (unlocked) s.form->unlock();
        int questions = 0, saves = 0;
        // The first question raises the counter to 1, and 1 > 1 is false, so the window stays
        // open; the second gives 2 > 1 and lets it close. The other function counts the saves.
        s.form->setExitSaves([&] { return ++questions > 1; }, [&] { ++saves; });

        QRect geometry;
        QString month;
        // showModal() blocks until the window closes, so everything done to the open window is
        // queued beforehand and runs once its event loop turns.
        QTimer::singleShot(0, s.form.get(), [&] {
            QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
            // Geometry and month are taken while the window is open, as showModal() returns only
            // after it has closed.
            geometry = s.form->frameGeometry();
            month = s.form->findChild<QLabel*>(QStringLiteral("LunaLucru"))->text();
            // At this point the log holds the start alone; the closing entry may appear only after
            // the exit.
            QCOMPARE(logActions(s.ctx), QStringList{QStringLiteral("Pornire program")});
            auto press = [&] {
                if (closeBy)
                    QTest::keyClick(s.form.get(), Qt::Key(closeBy));
                else
                    s.button(QStringLiteral("ExitB"))->click();
            };
            press();
            // unlocked, the first question keeps the window open
            if (asked) {
                QVERIFY(s.form->isVisible());
                press();
            }
            if (s.form->isVisible()) s.form->close(); // never hang the test
        });
        s.form->showModal();

        // Two questions when unlocked, the refused one and the accepted one, and none when locked.
        QCOMPARE(questions, asked ? 2 : 0);
        // The save runs once in every row, also when locked and no question was asked, and the
        // refused first attempt does not add another.
        QCOMPARE(saves, 1);
        QCOMPARE(month, QStringLiteral("10.2024"));
        const QRect screen = s.form->screen()->availableGeometry();
        // The window lies along the top of the usable screen at its full width, with a fixed
        // height of 94.
        QCOMPARE(geometry.topLeft(), screen.topLeft());
        QCOMPARE(geometry.width(), screen.width());
        QCOMPARE(s.form->height(), 94);
        QCOMPARE(logActions(s.ctx),
                 QStringList({QStringLiteral("Pornire program"), QStringLiteral("Inchidere Program.")}));
        // Every file was created above, so a missing one has been deleted during the run.
        for (const QString& f : leftovers)
            QCOMPARE(QFileInfo::exists(s.pf.path(f)),
                     f == QLatin1String("Pop8.pdf") || f == QLatin1String("Alte.pdf"));
    }
};

// This variant creates a QApplication, which the widgets need.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
