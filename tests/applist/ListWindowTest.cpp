// The application list window driven as the clerk drives it, offscreen, with the scripted
// Prompts: the selection through sorting, adding and deleting, the two bulk dialogs, the search,
// the buttons that need rows, the month buttons, the export and the persons file.

#include "ListFixture.h"

#include "app/widgets/GridExportDialog.h"
#include "app/widgets/TContor.h"
#include "app/widgets/TNumericF.h"
#include "register/Application.h"
#include "register/ui/ApplicationEditor.h"
#include "register/ui/ApplicationListModel.h"
#include "register/ui/TCereriF.h"
#include "register/ui/TFNrLuni.h"
#include "register/ui/TNrCereriF.h"
#include "support/DialogDriver.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace fx;
using namespace fx::test;

namespace {

// The add/modify window's stand-in: a new application goes in through the real record write.
class FakeEditor final : public ApplicationEditor {
public:
    // Keeps only a reference to the context, so the editor must go before the context does. In
    // Desk the window owns the editor, and it is destroyed before the fixture that holds the
    // context.
    explicit FakeEditor(AppContext& ctx) : ctx_(ctx) {}
    // The number insertApplication returns goes back to the window, which can then find the new
    // row wherever the current sort puts it. The sorting test relies on this.
    std::optional<qint64> add() override {
        Application a;
        a.subsemn = QStringLiteral("NOUA CERERE");
        a.cnp = QStringLiteral("2900101000099");
        a.statut = QStringLiteral("APROBAT");
        a.cuajut = true;
        a.nrMembri = 2;
        a.tvenit = 640; // 320 a member: 225 lei a month with the default brackets
        a.nrLuni = 3;
        a.nrCere = 99;
        a.dataCere = QDate(2026, 12, 1);
        return insertApplication(ctx_, a, QString());
    }
    // Only notes which application was asked for and reports success; no table is touched. Tests
    // read the list to see that the right row was opened, and how many times.
    bool modify(qint64 nrcrt) override {
        modified << nrcrt;
        return true;
    }
    QList<qint64> modified;

private:
    AppContext& ctx_;
};

// One clerk at work: the fixture with its tables and scripted prompts, and the window over them.
// The fixture is declared before the window because the window is built from its context.
// Destruction runs in reverse, so the window goes while the context still exists.
class Desk {
public:
    ListFixture f;
    TCereriF w;
    // Not owned here: the window takes the editor over in the constructor, and this pointer stays
    // valid as long as the window keeps it.
    FakeEditor* editor;
    QStringList chooserCaptions;
    // What the month chooser answers. Left empty, it plays a clerk who gives up in the chooser.
    std::optional<QString> chosenMonth;

    // The plain pointer is taken before the move, since the unique_ptr is empty afterwards. The
    // chooser lambda holds this and reads chosenMonth at each call, so a test can change the
    // answer between two clicks.
    explicit Desk(const QString& month = QStringLiteral("12.2026")) : f(month), w(f.ctx) {
        auto e = std::make_unique<FakeEditor>(f.ctx);
        editor = e.get();
        w.setEditor(std::move(e));
        w.setMonthChooser([this](const QString& caption) {
            chooserCaptions << caption;
            return chosenMonth;
        });
    }
    // Applications added to the fixture beforehand are in the list once prepare() has run. Waiting
    // for the exposed window matters to the mouse tests, whose coordinates need a finished layout.
    void open() {
        w.prepare();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    // a button of the window itself (its dialogs have buttons of the same names)
    QPushButton* button(const char* name) {
        for (QPushButton* b : w.findChildren<QPushButton*>(QString::fromLatin1(name)))
            if (b->window() == &w) return b;
        // Callers use the result at once, so the name asked for has to be that of a button in the
        // window itself.
        return nullptr;
    }
    QString count() { return w.findChild<QLabel*>(QStringLiteral("NrCereri"))->text(); }
    // Walks the list by row position, so the names come in the order of the current sort and only
    // for rows that pass the search.
    QStringList shownNames() {
        QStringList out;
        for (int r = 0; r < w.list().count(); ++r)
            out << w.list().value(r, u"SUBSEMN").toString();
        return out;
    }
    // Any cell of the row would select it. Column 4, counted from 0, is "Nume si prenume" in the
    // heading line the export test expects.
    void select(int row) { w.grid()->setCurrentIndex(w.model()->index(row, 4)); }
    // Sorts the way the clerk does, with a real mouse click on the heading, found by its visible
    // text so that tests don't depend on column positions. A title that matches no column fails
    // the test.
    void clickTitle(const QString& title) {
        QHeaderView* h = w.grid()->horizontalHeader();
        for (int s = 0; s < h->count(); ++s)
            if (w.model()->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString() == title) {
                // Brings the column into view first, because the click point is worked out from
                // the section's position in the viewport, and that changes with scrolling. Row 0
                // serves only to name a cell in the column.
                w.grid()->scrollTo(w.model()->index(0, s));
                // The middle of the section keeps clear of its edges, where a press would start
                // resizing the column instead of sorting.
                QTest::mouseClick(
                    h->viewport(), Qt::LeftButton, {},
                    QPoint(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, h->height() - 4));
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no column ") + title));
    }
};

} // namespace

class ListWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The amounts go in unordered, so the click has to move rows: 50, 100, 250, 300. The added
    // application has 225, which belongs between 100 and 250, hence row 2. Landing at the end
    // would mean the sort was lost.
    void sortingThenAddingKeepsTheSortAndSelectsTheNewRow() {
        Desk d;
        d.f.add({.name = QStringLiteral("ANA"), .cuantum = 100});
        d.f.add({.name = QStringLiteral("BOGDAN"), .cuantum = 300});
        d.f.add({.name = QStringLiteral("CORINA"), .cuantum = 50});
        d.f.add({.name = QStringLiteral("DAN"), .cuantum = 250});
        d.open();
        d.clickTitle(QStringLiteral("Cuantum lunar"));
        QCOMPARE(d.shownNames(), (QStringList{"CORINA", "ANA", "DAN", "BOGDAN"}));
        d.button("BitBtn1")->click();
        QCOMPARE(d.shownNames(), (QStringList{"CORINA", "ANA", "NOUA CERERE", "DAN", "BOGDAN"}));
        QCOMPARE(d.w.selectedRow(), 2);
        QCOMPARE(d.w.list().value(2, u"CUANTUM").toDouble(), 225.0);
        QCOMPARE(d.count(), QStringLiteral("5"));
        // the calculated month does not sort
        d.clickTitle(QStringLiteral("Incepand cu luna"));
        // The column clicked is refused as a sort key, and the earlier order and the selection
        // both stay as they were.
        QCOMPARE(d.w.list().orderColumn(), QStringLiteral("CUANTUM"));
        QCOMPARE(d.w.selectedRow(), 2);
    }

    // BOGDAN is selected in row 1 and must still be selected after three sorts. The last, by
    // application number, gives 1, 2, 3 for BOGDAN, CORINA, ANA, so he ends in row 0. A selection
    // kept by row position would have moved to CORINA.
    void sortingKeepsTheSelectedApplication() {
        Desk d;
        d.f.add({.name = QStringLiteral("ANA"), .nrCere = 3});
        const qint64 bogdan = d.f.add({.name = QStringLiteral("BOGDAN"), .nrCere = 1});
        d.f.add({.name = QStringLiteral("CORINA"), .nrCere = 2});
        d.open();
        d.select(1);
        d.clickTitle(QStringLiteral("CNP")); // the same CNP for all: NRCRT order
        d.clickTitle(QStringLiteral("Nume si prenume"));
        // Emits the header's own signal for section 0, which reaches the window's sorting without
        // a mouse click.
        d.w.grid()->horizontalHeader()->sectionClicked(0); // "Nr." of the application
        QCOMPARE(d.shownNames(), (QStringList{"BOGDAN", "CORINA", "ANA"}));
        QCOMPARE(d.w.selectedNrcrt(), bogdan);
        QCOMPARE(d.w.selectedRow(), 0);
    }

    // Covers both ends of the list: deleting the first row selects the one that takes its place,
    // and deleting the last row, with nothing below it, selects the one above.
    void deletingMovesTheSelection() {
        Desk d;
        const qint64 ana = d.f.add({.name = QStringLiteral("ANA")});
        const qint64 bogdan = d.f.add({.name = QStringLiteral("BOGDAN")});
        const qint64 corina = d.f.add({.name = QStringLiteral("CORINA")});
        d.open();
        d.select(0);
        // The answer has to be scripted before the click, because the question is asked and
        // answered while click() is still running.
        d.f.prompts
            .expectMessage(QStringLiteral("Stergere cerere"),
                           QStringLiteral("\rDoriti sa stergem cererea lui ANA?"))
            .buttons(button::Yes | button::No)
            .kind(kind::Warning)
            .answer(result::Yes);
        d.button("DelCerereB")->click();
        QCOMPARE(d.shownNames(), (QStringList{"BOGDAN", "CORINA"}));
        QCOMPARE(d.w.selectedNrcrt(), bogdan); // the new first row
        QCOMPARE(d.count(), QStringLiteral("2"));
        // The persons recorded under the application in Oameni must go with it, or they would be
        // left without an application.
        QCOMPARE(d.f.count(QStringLiteral("NRCRT = ?"), {ana}, QStringLiteral("Oameni")), 0);

        d.select(1);
        // Answering No leaves the row and the selection alone, which is why the next click asks
        // about CORINA again.
        d.f.prompts
            .expectMessage(QStringLiteral("Stergere cerere"),
                           QStringLiteral("\rDoriti sa stergem cererea lui CORINA?"))
            .answer(result::No);
        d.button("DelCerereB")->click();
        QCOMPARE(d.count(), QStringLiteral("2"));
        d.f.prompts
            .expectMessage(QStringLiteral("Stergere cerere"),
                           QStringLiteral("\rDoriti sa stergem cererea lui CORINA?"))
            .answer(result::Yes);
        d.button("DelCerereB")->click();
        QCOMPARE(d.w.selectedNrcrt(), bogdan); // the row above
        QCOMPARE(d.f.count(QStringLiteral("NRCRT = ?"), {corina}), 0);
    }

    // Applications 1 to 5 are listed. The range 5 to 3 is refused because it runs backwards, then
    // 3 to 3 is accepted, so exactly one application gets the new date.
    void putsTheDateOnARange() {
        Desk d;
        for (int i = 1; i <= 5; ++i)
            d.f.add({.name = QStringLiteral("NUME %1").arg(i), .nrCere = i});
        d.open();
        // Row 4 holds application 5, outside the range that gets changed, so the later check shows
        // that refreshing the list did not move the selection.
        d.select(4);
        const qint64 selected = d.w.selectedNrcrt();
        TNrCereriF& dialog = d.w.dateDialog();
        d.f.prompts.expectBalloon(QStringLiteral("Intervalul ales este incorect!"),
                                  QStringLiteral("NrInceput"));
        d.f.prompts
            .expectMessage(QStringLiteral("Cereri"),
                           QStringLiteral("Cererilor specificate li s-a setat data."))
            .kind(kind::Information);
        // Must be set up before the button is clicked: the click does not return until the dialog
        // closes, so the steps have to run from inside the dialog's own event loop.
        whenModal(&dialog, [&] {
            QCOMPARE(dialog.firstField()->text(), QStringLiteral("0"));
            QCOMPARE(dialog.dateField()->date(), QDate(2026, 12, 20));
            dialog.firstField()->setValue(5);
            dialog.lastField()->setValue(3);
            dialog.findChild<QPushButton*>(QStringLiteral("PuneDataB"))->click();
            // After the refusal the dialog stays open with its values. Only the first number needs
            // correcting, since the last one is still 3.
            QVERIFY(dialog.isVisible());
            dialog.firstField()->setValue(3);
            dialog.dateField()->setDate(QDate(2026, 12, 2));
            dialog.findChild<QPushButton*>(QStringLiteral("PuneDataB"))->click();
        });
        d.button("BitBtn8")->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(d.f.count(QStringLiteral("DATACERE = '2026-12-02'")), 1);
        QCOMPARE(
            d.f.scalar(QStringLiteral("SELECT NR_CERE FROM Cereri WHERE DATACERE = '2026-12-02'")).toInt(),
            3);
        QCOMPARE(d.w.selectedNrcrt(), selected);
        // One entry for the two attempts: the refused range leaves no trace in the action log.
        QCOMPARE(d.f.actions(), QStringList{"Modificare Data Cereri."});
    }

    // 6 months are refused and 3 accepted, for both applications at once. BOGDAN starts without
    // aid and with an amount of 0, so he shows that the change also reaches such rows and marks
    // them 'X'.
    void changesTheMonthsOfAid() {
        Desk d;
        d.f.add({.name = QStringLiteral("ANA"), .nrLuni = 5, .cuantum = 100});
        d.f.add({.name = QStringLiteral("BOGDAN"), .nrLuni = 5, .cuantum = 0, .cuajut = false});
        d.open();
        d.select(1);
        TFNrLuni& dialog = d.w.monthsDialog();
        d.f.prompts.expectBalloon(QStringLiteral("Numar de luni incorect!"), QStringLiteral("NrLuniE"));
        d.f.prompts
            .expectMessage(QStringLiteral("Modificare Numar luni"),
                           QStringLiteral("Recalcularea s-a incheiat cu succes!"))
            .kind(kind::Information);
        whenModal(&dialog, [&] {
            dialog.field()->setText(QStringLiteral("6"));
            QTest::keyClick(dialog.field(), Qt::Key_Return);
            QVERIFY(dialog.isVisible());
            dialog.field()->setText(QStringLiteral("3"));
            QTest::keyClick(dialog.field(), Qt::Key_Return);
        });
        d.button("BitBtn4")->click();
        QCOMPARE(d.f.count(QStringLiteral("NR_LUNI = 3 AND CUAJUT = 'X'")), 2);
        // 100 x 3 for ANA and 0 x 3 for BOGDAN give 300, so the totals were worked out again along
        // with the months.
        QCOMPARE(d.f.scalar(QStringLiteral("SELECT SUM(TOTAL) FROM Cereri")).toDouble(), 300.0);
        QCOMPARE(d.w.selectedRow(), 1);
        QVERIFY(!d.w.progressWindow().isVisible());

        // giving up changes nothing
        whenModal(&dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        d.button("BitBtn4")->click();
        // Still the single entry from the accepted change; Escape added none.
        QCOMPARE(d.f.actions(), QStringList{"Modificare Numar luni."});
    }

    // Without a working month the button answers with an error message. No dialog steps are
    // prepared, because the months dialog must not open at all.
    void monthsOfAidNeedAWorkingMonth() {
        Desk d{QString()};
        d.open();
        d.f.prompts
            .expectMessage(QStringLiteral("Recalculare cereri"),
                           QStringLiteral("Alegeti mai intai o luna de la butonul Perioada!"))
            .kind(kind::Error);
        d.button("BitBtn4")->click();
    }

    // Each typed letter narrows the list at once: PO fits POPESCU and POPA, POPE only POPESCU.
    // Small letters turn into capitals as they are typed.
    void searchFiltersOnEveryKeyAndCounts() {
        Desk d;
        for (const char* n : {"POPESCU ION", "POPA MARIA", "RADU ANA", "ŞERBAN DAN"})
            d.f.add({.name = QString::fromUtf8(n)});
        d.open();
        auto* edit = d.w.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        QCOMPARE(d.count(), QStringLiteral("4"));
        QTest::keyClicks(edit, QStringLiteral("po"));
        QCOMPARE(edit->text(), QStringLiteral("PO"));
        QCOMPARE(d.count(), QStringLiteral("2"));
        QTest::keyClick(edit, Qt::Key_P);
        QTest::keyClick(edit, Qt::Key_E);
        QCOMPARE(d.shownNames(), QStringList{"POPESCU ION"});
        QCOMPARE(d.count(), QStringLiteral("1"));
        edit->clear();
        // insert() is used because QTest's key clicks carry only plain letters. The small s with a
        // comma below becomes the capital with a cedilla, the form in the stored name, so the
        // search can find it.
        edit->insert(QStringLiteral("ș"));
        QCOMPARE(edit->text(), QStringLiteral("Ş")); // the letter the tables hold
        edit->insert(QStringLiteral("ж"));           // one they cannot hold is not taken
        QCOMPARE(edit->text(), QStringLiteral("Ş"));
        QCOMPARE(d.shownNames(), QStringList{"ŞERBAN DAN"});
        QTest::keyClicks(edit, QStringLiteral("X"));
        QCOMPARE(d.count(), QStringLiteral("0"));
        // A search that finds nothing counts as an empty list for the buttons that work on a row;
        // clearing the text enables them again.
        QVERIFY(!d.button("EditCerereB")->isEnabled());
        edit->clear();
        QCOMPARE(d.count(), QStringLiteral("4"));
        QVERIFY(d.button("EditCerereB")->isEnabled());
        // the text stays for the next opening
        QTest::keyClicks(edit, QStringLiteral("RADU"));
        // finish() followed by prepare() stands for closing the window and opening it again.
        d.w.finish();
        d.w.prepare();
        QCOMPARE(d.shownNames(), QStringList{"RADU ANA"});
    }

    // The only application belongs to another month, so the table has a row while the list has
    // none. The buttons must follow the list, not the table.
    void anEmptyListOffersOnlyWhatNeedsNoRow() {
        Desk d;
        d.f.add({.month = QStringLiteral("11.2026"), .name = QStringLiteral("ALTA LUNA")});
        d.open();
        QCOMPARE(d.count(), QStringLiteral("0"));
        for (const char* name : {"EditCerereB", "DelCerereB", "ListCerere", "AnchAdd", "AnchShow", "AnchDel"})
            QVERIFY2(!d.button(name)->isEnabled(), name);
        for (const char* name :
             {"BitBtn1", "BitBtn8", "BitBtn4", "BitBtn9", "BitBtn12", "BitBtn13", "BitBtn14"})
            QVERIFY2(d.button(name)->isEnabled(), name);
        // This button stays enabled without rows, but a click shows a balloon on it instead of
        // opening the date dialog.
        d.f.prompts.expectBalloon(QStringLiteral("Nu aveti afisata nici o cerere!"),
                                  QStringLiteral("BitBtn8"));
        d.button("BitBtn8")->click();
        // Enter in the grid opens nothing without rows
        QTest::keyClick(d.w.grid(), Qt::Key_Return);
        QVERIFY(d.editor->modified.isEmpty());
    }

    // Both ways must open the selected application exactly once. The list of numbers would show a
    // second opening from the same double-click, or one caused by the single click before it.
    void enterAndDoubleClickModify() {
        Desk d;
        d.f.add({.name = QStringLiteral("ANA")});
        const qint64 bogdan = d.f.add({.name = QStringLiteral("BOGDAN")});
        d.open();
        d.select(1);
        QTest::keyClick(d.w.grid(), Qt::Key_Return);
        QCOMPARE(d.editor->modified, QList<qint64>{bogdan});
        // visualRect gives viewport coordinates, so the mouse events below go to the viewport and
        // not to the grid itself.
        const QRect cell = d.w.grid()->visualRect(d.w.model()->index(1, 4));
        // a double-click as the mouse makes it: a click, then the second press
        QTest::mouseClick(d.w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(d.w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(d.editor->modified, (QList<qint64>{bogdan, bogdan}));
        QCOMPARE(d.w.selectedNrcrt(), bogdan);
    }

    // "Situatie Plati" opens the selection dialog with its period panel, "Dispozitie Unica de
    // Stabilire" the single decision's dialog; given up, nothing else happens.
    void reportButtonsOpenTheirDialogs_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("dialog");
        // An empty item means the button opens the dialog directly; otherwise item is the text of
        // the entry to pick from the button's menu.
        QTest::newRow("payments") << "BitBtn7"
                                  << ""
                                  << "TTipStatF";
        QTest::newRow("single decision") << "DispAp"
                                         << "Dispozitie Unica de Stabilire"
                                         << "TAlegeNrDisp";
    }
    void reportButtonsOpenTheirDialogs() {
        QFETCH(QString, control);
        QFETCH(QString, item);
        QFETCH(QString, dialog);
        Desk d;
        d.f.add({.name = QStringLiteral("ANA")});
        d.open();
        // The dialog is looked up before the click, so the window must already hold it by then,
        // under this object name.
        auto* shown = d.w.findChild<QDialog*>(dialog);
        QVERIFY(shown);
        // The steps run only if the dialog really comes up. Without this flag a button that does
        // nothing would pass.
        bool opened = false;
        whenModal(shown, [&] {
            opened = true;
            shown->reject();
        });
        auto* b = d.button(control.toLatin1().constData());
        if (item.isEmpty()) {
            b->click();
        } else {
            QAction* action = nullptr;
            for (QAction* a : b->menu()->actions())
                if (a->text() == item) action = a;
            QVERIFY(action);
            // Triggers the entry directly, without opening the menu, which would wait for the
            // mouse.
            action->trigger();
        }
        QVERIFY(opened);
    }

    // Goes through giving up, copying, copying again and removing. Two applications from November
    // join MARA, making 3, and the selection goes to the last, row 2. The second copy is refused
    // whole because both CNPs are already there.
    void copiesAMonthAndShowsItsLastRow() {
        Desk d;
        d.f.add({.month = QStringLiteral("11.2026"),
                 .name = QStringLiteral("ZOE"),
                 .cnp = QStringLiteral("2800101000001")});
        d.f.add({.month = QStringLiteral("11.2026"),
                 .name = QStringLiteral("ANA"),
                 .cnp = QStringLiteral("2800101000002")});
        d.f.add({.name = QStringLiteral("MARA"), .cnp = QStringLiteral("2800101000003")});
        d.open();
        d.button("BitBtn12")->click(); // gave up in the chooser
        QCOMPARE(d.count(), QStringLiteral("1"));
        d.chosenMonth = QStringLiteral("11.2026");
        d.button("BitBtn12")->click();
        QCOMPARE(d.chooserCaptions, (QStringList{"Adaugare cereri din luna", "Adaugare cereri din luna"}));
        QCOMPARE(d.count(), QStringLiteral("3"));
        QCOMPARE(d.w.selectedRow(), 2);
        d.f.prompts
            .expectMessage(
                QStringLiteral("Adaugare Cereri"),
                QStringLiteral("Exista 2 CNP-uri care exista deja!\rDe exemplu: ZOE CNP: 2800101000001 !!"))
            .kind(kind::Error);
        d.button("BitBtn12")->click();
        QCOMPARE(d.count(), QStringLiteral("3"));
        QVERIFY(!d.w.progressWindow().isVisible());

        // The chooser still answers 11.2026. Only applications whose CNP also appears in that
        // month go, so MARA stays.
        d.button("BitBtn13")->click();
        QCOMPARE(d.chooserCaptions.last(), QStringLiteral("Sterge cereri din luna"));
        QCOMPARE(d.shownNames(), QStringList{"MARA"});
    }

    // The export must follow the screen: the search drops RADU ANA, and the ascending sort puts
    // 100.50 (number 8) before 225 (number 7), the reverse of the order they were added.
    void exportsTheGridAsShown() {
        Desk d;
        d.f.add({.name = QStringLiteral("POPA, MARIA"), .cuantum = 225, .nrCere = 7});
        d.f.add({.name = QStringLiteral("POPESCU ION"), .cuantum = 100.5, .nrCere = 8});
        d.f.add({.name = QStringLiteral("RADU ANA"), .nrCere = 9});
        d.open();
        QTest::keyClicks(d.w.findChild<QLineEdit*>(QStringLiteral("Edit1")), QStringLiteral("POP"));
        d.clickTitle(QStringLiteral("Cuantum lunar"));
        GridExportDialog& dialog = d.w.exportDialog();
        // Only prepares the steps for the next opening, so it is called before the button is
        // clicked. The format is captured by value because the steps run after choose() has
        // returned.
        auto choose = [&](GridFormat format) {
            whenModal(&dialog, [&dialog, format] {
                QComboBox* list = dialog.formatList();
                list->setCurrentIndex(list->findData(int(format)));
                dialog.findChild<QPushButton*>(QStringLiteral("ExportB"))->click();
            });
        };
        // Given without an extension; the export adds .csv itself.
        const QString path = d.f.dir.filePath(QStringLiteral("lista"));
        d.f.prompts.expectSaveFile(QStringLiteral("Export Grila")).answer(path);
        choose(GridFormat::Csv);
        d.button("BitBtn9")->click();
        const QByteArray csv = fileBytes(path + QStringLiteral(".csv"));
        QVERIFY(csv.startsWith("\xEF\xBB\xBF")); // UTF-8, marked for the spreadsheet programs
        const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), QStringLiteral("Lista Cereri - exportat la 20.12.2026"));
        QVERIFY(lines.value(1).startsWith(
            QStringLiteral("Nr.,Data,Incepand cu luna,Nr. luni,Nume si prenume,CNP,")));
        QVERIFY(lines.value(2).startsWith(QStringLiteral("8,05.11.2026,11.2026,3,POPESCU ION,")));
        // The comma inside the name would split the field, so the name is written in quotes.
        QVERIFY(lines.value(3).startsWith(QStringLiteral("7,05.11.2026,11.2026,3,\"POPA, MARIA\",")));
        // The monthly amount and the total: 100.50 x 3 months = 301.50, both with two decimals and
        // a point.
        QVERIFY(lines.value(2).contains(QStringLiteral(",100.50,301.50,")));
        // Title, headings and two applications, plus the empty piece that split() leaves after the
        // final line break.
        QCOMPARE(lines.size(), 5); // the last line ends too

        d.f.prompts.expectMessage(QStringLiteral("Export Grila"),
                                  QStringLiteral("Tabelul a fost copiat in Clipboard!"));
        choose(GridFormat::Clipboard);
        d.button("BitBtn9")->click();
        const QStringList copied = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        // Same rows in the same order, but separated by tabs, so the comma in the name needs no
        // quotes here.
        QVERIFY(copied.value(3).startsWith(QStringLiteral("7\t05.11.2026\t11.2026\t3\tPOPA, MARIA\t")));
    }

    void writesThePersonsFileWhereTheClerkSays() {
        Desk d;
        d.f.add({.name = QStringLiteral("ANA"), .cnp = QStringLiteral("2800101000001")});
        d.open();
        const QString path = d.f.dir.filePath(QStringLiteral("persoane"));
        d.f.prompts.expectSaveFile(QStringLiteral("Unde salvam DBF-ul?")).answer(path);
        d.f.prompts
            .expectMessage(QStringLiteral("Creare DBF Persoane"),
                           QStringLiteral("\rFisierul ") + path + QStringLiteral(".dbf a fost creat!"))
            .kind(kind::Information);
        d.button("BitBtn14")->click();
        // A separate DBF reader opens the file, so it is checked as other programs would see it
        // and not through the application's own code.
        QCOMPARE(readWithPythonDbf(path + QStringLiteral(".dbf")).size(), 1);
        // the clerk gives up in the save dialog: nothing else happens
        d.f.prompts.expectSaveFile(QStringLiteral("Unde salvam DBF-ul?")).cancel();
        d.button("BitBtn14")->click();
    }
};

QTEST_MAIN(ListWindowTest)
#include "ListWindowTest.moc"
