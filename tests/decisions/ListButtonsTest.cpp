// The application list's decision and document buttons and menu entries: each opens its dialog and
// ends in the document on the desktop (or, for the numbering, in the numbers written).

#include "DecisionsFixture.h"

#include "app/widgets/TNumericF.h"
#include "register/ui/TCereriF.h"
#include "register/ui/TNrDispozF.h"
#include "reports/ui/TAlegeCere.h"
#include "reports/ui/TListDispF.h"
#include "support/DialogDriver.h"
#include "support/ScriptedPrompts.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace fx;
using fx::test::DecisionsFixture;
using fx::test::ScriptedPrompts;
using fx::test::whenModal;

namespace {

// Which modal dialog a row of documentOpened has to fill in before its document appears. The rows
// carry the value as a plain int, and the test casts the enumerators to int to compare.
enum class Dialog { None, Range, Referate };

// Presses the button, or chooses the entry of the button's drop-down menu ("BUTTON/entry").
void trigger(TCereriF& w, const QString& what) {
    const QString name = what.section(QLatin1Char('/'), 0, 0);
    QPushButton* b = nullptr; // the list's own, not a button of the same name in one of its dialogs
    for (QPushButton* c : w.findChildren<QPushButton*>(name))
        if (c->window() == &w) b = c;
    // A failed check in this helper returns from the helper only. The calling test goes on to its
    // next line, with the failure already recorded.
    QVERIFY2(b, qPrintable(name));
    QVERIFY(b->isEnabled());
    // Everything after the first slash is the entry: "DispAp/Dispozitie de Incetare" gives the
    // button DispAp and that menu text, while "AnchAdd" gives an empty entry and so a plain click.
    const QString entry = what.section(QLatin1Char('/'), 1);
    if (entry.isEmpty()) {
        b->click();
        return;
    }
    QVERIFY(b->menu());
    for (QAction* a : b->menu()->actions())
        if (a->text() == entry) {
            a->trigger();
            return;
        }
    QFAIL(qPrintable("no menu entry " + entry));
}

} // namespace

// The tests share one pattern: the expected prompt and the dialog's handler are set up first, then
// the button is pressed, because the modal dialog runs inside that press.
class ListButtonsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedPrompts> m_p;
    // Built with the pointer held by m_p, and m_list in turn is built on its ctx, so the three are
    // created in this order and released in the reverse one.
    std::unique_ptr<DecisionsFixture> m_f;
    std::unique_ptr<TCereriF> m_list;

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so each row starts from the
    // same four applications.
    void init() {
        m_p = std::make_unique<ScriptedPrompts>();
        m_f = std::make_unique<DecisionsFixture>(m_p.get());
        const char* statuses[] = {"APROBAT", "MODIFICAT", "INCETAT", "RESPINS"};
        // One application per status, numbered in step: i = 1 gives application 2, SOLICITANT 2,
        // MODIFICAT, decision 21. The expected lines and ranges in the tests rest on this pairing.
        for (int i = 0; i < 4; ++i)
            m_f->addApplication({{"NR_CERE", i + 1},
                                 {"SUBSEMN", QStringLiteral("SOLICITANT %1").arg(i + 1)},
                                 {"STATUT", statuses[i]},
                                 {"NR_DISP", QString::number(20 + i)},
                                 {"CNP", "1790917411179"},
                                 {"DATACERE", QDate(2026, 11, 2)}});
        for (const char* t :
             {"Stabilire.rtf", "Modificare.rtf", "Incetare.rtf", "Respingere.rtf", "Referat.rtf"})
            m_f->writeTemplate(t, "[NUME]");
        // The rows using these templates expect the lines "1" and "": the last word of SOLICITANT
        // 1, then a second paragraph in which terminoiu no longer stands.
        for (const char* t : {"ModCerere.rtf", "ModCerereS.rtf", "ModelAncheta2.rtf"})
            m_f->writeTemplate(t, "[PRENUME]\\par\r\n\\pard terminoiu");
        m_list = std::make_unique<TCereriF>(m_f->ctx);
        m_list->prepare();
        // The file names with "#" and the inquiry path are built from this selection, so the tests
        // need a selected record.
        QVERIFY(m_list->selectedNrcrt() > 0);
    }
    void cleanup() {
        m_list->finish();
        m_list.reset();
        // Checked after the list is finished and destroyed, so prompts raised while it closes are
        // covered too.
        m_p->verify();
        m_f.reset();
        m_p.reset();
    }

    void documentOpened_data() {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QString>("file");      // under the program folder; "#" the selected NRCRT, "@" today
        QTest::addColumn<QStringList>("lines"); // of the document
        const int range = int(Dialog::Range);
        // the decisions and referate kept in the program's documents folder, the papers of an
        // application in the data folder
        QTest::newRow("separate establishment")
            << "DispAp/Dispozitie de Stabilire Separata" << range << "Documente/Dispozitii_Stabilire_@_1.rtf"
            << QStringList{"SOLICITANT 1"};
        QTest::newRow("modification")
            << "DispAp/Dispozitie de Modificare" << range << "Documente/Dispozitii_Modificare_@_1.rtf"
            << QStringList{"SOLICITANT 2"};
        QTest::newRow("cessation") << "DispAp/Dispozitie de Incetare" << range
                                   << "Documente/Dispozitii_Incetare_@_1.rtf" << QStringList{"SOLICITANT 3"};
        QTest::newRow("rejection") << "DispAp/Dispozitie de Respingere" << range
                                   << "Documente/Dispozitii_Respingere_@_1.rtf"
                                   << QStringList{"SOLICITANT 4"};
        QTest::newRow("form") << "ListCerere/Anexa 26" << int(Dialog::None) << "Data/C#.rtf"
                              << QStringList{"1", ""};
        QTest::newRow("short form") << "ListCerere/Anexa 2 - Forma prescurtata" << int(Dialog::None)
                                    << "Data/CS#.rtf" << QStringList{"1", ""};
        QTest::newRow("inquiry") << "AnchAdd" << int(Dialog::None) << "Data/A#.rtf" << QStringList{"1", ""};
        QTest::newRow("referate") << "BitBtn10" << int(Dialog::Referate) << "Documente/Referate_@_1.rtf"
                                  << QStringList{"SOLICITANT 1"}; // approved only
    }
    void documentOpened() {
        // This local string hides the function of the same name, hence the :: in the call below.
        QFETCH(QString, trigger);
        QFETCH(int, dialog);
        QFETCH(QString, file);
        QFETCH(QStringList, lines);
        // With 7 selected, "Data/A#.rtf" ends in A7.rtf; on 2 November 2026, "@" becomes
        // 02-11-2026. The replacements work on a copy because replace() changes its string in
        // place.
        const QString path =
            m_f->ctx.folders.program + QLatin1Char('/') +
            QString(file)
                .replace(QLatin1Char('#'), QString::number(m_list->selectedNrcrt()))
                .replace(QLatin1Char('@'), m_f->ctx.today().toString(QStringLiteral("dd-MM-yyyy")));
        m_p->expectOpenInDesktop(path);
        // Starts true for rows without a dialog, so the later check matters only where a handler
        // had to run.
        bool shown = dialog == int(Dialog::None);
        if (dialog == int(Dialog::Range)) {
            TListDispF& d = m_list->decisionRangeDialog();
            whenModal(&d, [&] {
                shown = true;
                // The range 20 to 23 takes in all four decisions, so a single name in the document
                // shows that the menu entry chose by status.
                d.Disp0->setValue(20);
                d.Disp1->setValue(23);
                d.BitBtn1->click();
            });
        } else if (dialog == int(Dialog::Referate)) {
            TAlegeCere& d = m_list->referateDialog();
            whenModal(&d, [&] {
                shown = true;
                d.Cere0->setValue(1);
                // Application 2 lies within the range but is MODIFICAT, and the row expects
                // SOLICITANT 1 alone.
                d.Cere1->setValue(2);
                d.BitBtn1->click();
            });
        }
        ::trigger(*m_list, trigger);
        QVERIFY(shown);
        QCOMPARE(m_p->opened(), QStringList{path});
        QCOMPARE(DecisionsFixture::bodyLines(path), lines);
    }

    void numberingButton() {
        TNrDispozF& d = m_list->decisionNumberingDialog();
        m_p->expectMessage("Numerotare dispozitii", "\rDispozitiile au fost numerotate.");
        whenModal(&d, [&] {
            d.NumericEdit1->setValue(2);
            d.NumericEdit2->setValue(3);
            d.NumericEdit3->setValue(70);
            d.BitBtn1->click();
        });
        // Taken before the press, to check that numbering leaves the same record selected.
        const qint64 selected = m_list->selectedNrcrt();
        trigger(*m_list, "BitBtn5");
        QCOMPARE(m_list->selectedNrcrt(), selected);
        const auto r = m_f->ctx.db->query("SELECT NR_DISP FROM Cereri ORDER BY NR_CERE");
        // Rows are ordered by NR_CERE, so index 1 is application 2. Applications 2 to 3 numbered
        // from 70 get 70 and 71, and application 4, outside the range, keeps 23.
        QCOMPARE(r.rows.at(1).at(0).toString(), QStringLiteral("70"));
        QCOMPARE(r.rows.at(2).at(0).toString(), QStringLiteral("71"));
        QCOMPARE(r.rows.at(3).at(0).toString(), QStringLiteral("23"));
        QCOMPARE(m_f->ctx.db->scalar("SELECT ACTIUNE FROM Log").toString(),
                 QStringLiteral("Numerotare Dispozitii."));
    }

    // The steps build on each other: showing without a file gives the message, adding creates and
    // opens it, showing again opens the same path, and deleting removes it after a Yes.
    void inquiryShownAndDeleted() {
        const QString inquiry =
            m_f->ctx.folders.data + QStringLiteral("/A%1.rtf").arg(m_list->selectedNrcrt());
        m_p->expectMessage("Arata Ancheta",
                           "\rLa aceasta Cerere, nu aveti Ancheta!\rApasati mai intai butonul Adauga!");
        trigger(*m_list, "AnchShow");
        m_p->expectOpenInDesktop(inquiry);
        trigger(*m_list, "AnchAdd");
        m_p->expectOpenInDesktop(inquiry);
        trigger(*m_list, "AnchShow");
        m_p->expectMessage("Stergere Ancheta", "Vreti sa stergeti ancheta?").answer(result::Yes);
        trigger(*m_list, "AnchDel");
        QVERIFY(!QFile::exists(inquiry));
    }
};

// Supplies main() with a QApplication. The .moc include below is needed because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_MAIN(ListButtonsTest)
#include "ListButtonsTest.moc"
