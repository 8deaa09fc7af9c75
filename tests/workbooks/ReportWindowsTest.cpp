// The dialogs of the monthly reports driven as the clerk drives them, offscreen, with the scripted
// Prompts answering: the selection dialog and the payment situation, the single decision's
// dialog, the treasury window, the gas-supplier dialog, the annex sums, and the menus' report
// actions with their questions and messages.

#include "WorkbooksFixture.h"
#include "support/OutsideProgram.h"

#include "app/widgets/DateField.h"
#include "app/widgets/TContor.h"
#include "app/widgets/TNumericF.h"
#include "reports/EonReport.h"
#include "reports/SupplierReport.h"
#include "reports/ui/ReportActions.h"
#include "reports/ui/TAlegeNrDisp.h"
#include "reports/ui/TListareF.h"
#include "reports/ui/TPlusAnexe.h"
#include "reports/ui/TRTrez.h"
#include "reports/ui/TSelEON.h"
#include "reports/ui/TTipStatF.h"
#include "support/DialogDriver.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace fx;
using fx::test::ScriptedPrompts;
using fx::test::whenModal;
using fx::test::WorkbooksFixture;

namespace {

// The focus is set first so that a field which passes it on starts from the state it has when the
// clerk types in it; a caller can then check where the focus landed.
void press(QWidget* w, Qt::Key key) {
    w->setFocus();
    QTest::keyClick(w, key);
}

// Keeps the order of the combo box, so a comparison with a list checks the order of the entries as
// well as their texts.
QStringList itemsOf(const QComboBox* c) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items;
}

} // namespace

// Each slot builds its own ScriptedPrompts and WorkbooksFixture. The prompts are scripted in the
// order in which the code will ask, and whenModal is armed with the lambda that plays the clerk
// before the call that opens the dialog, because that call returns only once the dialog has
// closed. A check that fails inside such a lambda returns from the lambda only, not from the slot.
class ReportWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "Situatie Plati": the localities of the month, the letters, the period typed once and proposed
    // again; the workbook opened.
    void paymentSituation() {
        ScriptedPrompts prompts;
        WorkbooksFixture f(prompts);
        TTipStatF dialog(f.ctx);
        TListareF holder(f.ctx, dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Selectare cereri"));
        QCOMPARE(itemsOf(dialog.Lit1).size(), 22);
        QVERIFY(!itemsOf(dialog.Lit1).contains(QStringLiteral("Q")));

        prompts.expectOpenInDesktop();
        whenModal(&dialog, [&] {
            QCOMPARE(itemsOf(dialog.Localit),
                     (QStringList{"* toate localitatile *", "POIANA", "TARGU OCNA"}));
            QVERIFY(dialog.Stat1->isVisible());
            QCOMPARE(dialog.Lit2->currentText(), QStringLiteral("Z"));
            // Entry 2 is TARGU OCNA, as entry 0 stands for all localities. The choice is made so
            // that the second opening can show it going back to 0 while the letter C stays.
            dialog.Localit->setCurrentIndex(2);
            dialog.Lit1->setCurrentText(QStringLiteral("C"));
            dialog.Lit2->setCurrentText(QStringLiteral("F"));
            dialog.PerioadaS->setText(QStringLiteral("noiembrie 2023"));
            dialog.BitBtn1->click();
        });
        holder.paymentSituation();
        QCOMPARE(prompts.opened().size(), 1);
        QVERIFY(prompts.opened().first().endsWith(QLatin1String(".xls")));
        // The period is read back from the data files rather than from the dialog, which shows
        // that it was stored and not just left in the edit field.
        QCOMPARE(rememberedPeriod(f.ctx.files), QStringLiteral("noiembrie 2023"));

        // the next opening: the period proposed again, the letters kept, the locality reset; given up
        whenModal(&dialog, [&] {
            QCOMPARE(dialog.PerioadaS->text(), QStringLiteral("noiembrie 2023"));
            QCOMPARE(dialog.Lit1->currentText(), QStringLiteral("C"));
            QCOMPARE(dialog.Localit->currentIndex(), 0);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        holder.paymentSituation();
        // Still the one workbook of the first round: Escape ended the action before anything was
        // made or opened.
        QCOMPARE(prompts.opened().size(), 1);

        // the treasury's use of it: no panel, and its text left as it was
        whenModal(&dialog, [&] {
            QVERIFY(!dialog.Stat1->isVisible());
            dialog.PerioadaS->setText(QStringLiteral("altceva"));
            dialog.BitBtn1->click();
        });
        // Called directly instead of through the holder. The argument false hides the panel, and
        // BitBtn1 still accepts the dialog, so the result is true; "altceva" must not replace the
        // period remembered before.
        QVERIFY(dialog.execute(false));
        QCOMPARE(rememberedPeriod(f.ctx.files), QStringLiteral("noiembrie 2023"));
    }

    // One dialog object serves two openings, so the second can show what is kept and what is
    // reset. The first tries to list without a number, then fills in the fields and lists from the
    // keyboard; the second asks for a number that was never approved.
    void singleDecisionDialog() {
        ScriptedPrompts prompts;
        WorkbooksFixture f(prompts);
        TAlegeNrDisp dialog(f.ctx);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dispozitie Unica"));
        QCOMPARE(dialog.Data0->date(), QDate(2023, 11, 20));
        prompts.expectBalloon(
            QStringLiteral("De emotie, ati uitat sa scrieti numarul de Dispozitie de listat!"),
            QStringLiteral("NrDisp"));
        prompts.expectOpenInDesktop();
        // Set inside the lambda and checked after the dialog has closed: the first click on ListB
        // comes while the number is missing, so it must bring the balloon and leave the dialog on
        // screen.
        bool stayedOpen = false;
        whenModal(&dialog, [&] {
            QTRY_COMPARE(QApplication::focusWidget(), dialog.NrDisp); // once the dialog is active
            QCOMPARE(itemsOf(dialog.Localit), (QStringList{"* TOATE *", "POIANA", "TARGU OCNA"}));
            dialog.ListB->click();
            stayedOpen = dialog.isVisible();
            dialog.NrDisp->setValue(101);
            // Enter in the number field moves on to the date instead of listing, although Enter in
            // the last field does list.
            press(dialog.NrDisp, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), dialog.Data0);
            dialog.Perioada->setText(QStringLiteral("noiembrie 2023 - martie 2024"));
            dialog.DataPlatii->setText(QStringLiteral("25"));
            dialog.Localit->setCurrentIndex(1);
            dialog.Tribunal->setText(QStringLiteral("BACAU"));
            press(dialog.Tribunal, Qt::Key_Return); // Enter in the last field lists
        });
        reportactions::singleDecision(f.ctx, dialog);
        QVERIFY(stayedOpen);
        QCOMPARE(dialog.input().locality, QStringLiteral("POIANA"));
        // The court typed in the dialog is kept in the data text DISPCUM under TRIBUNAL.
        QCOMPARE(f.ctx.files.readDataText(QStringLiteral("DISPCUM"), QStringLiteral("TRIBUNAL")),
                 QStringLiteral("BACAU"));

        // the texts come back at the next opening; a number without an approval is refused
        prompts
            .expectMessage(QStringLiteral("Listare Dispozitie Unica"),
                           QStringLiteral("\rNu exista Dipozitia Aprobata cu nr.7 !"))
            .kind(kind::Error);
        // The period comes back while the locality returns to entry 0, although POIANA was chosen
        // before.
        whenModal(&dialog, [&] {
            QCOMPARE(dialog.Perioada->text(), QStringLiteral("noiembrie 2023 - martie 2024"));
            QCOMPARE(dialog.Localit->currentIndex(), 0);
            dialog.NrDisp->setValue(7);
            dialog.ListB->click();
        });
        reportactions::singleDecision(f.ctx, dialog);
    }

    // The treasury window: a folder that exists is replaced only after "&Da"; a folder in use keeps
    // the window open with the error; the report made closes it and shows the folder.
    void treasuryWindow() {
        ScriptedPrompts prompts;
        WorkbooksFixture f(prompts);
        TTipStatF selection(f.ctx);
        TContor contor;
        TRTrez window(f.ctx, selection, contor);
        QCOMPARE(window.windowTitle(), QStringLiteral("Raport trezorerie"));
        QCOMPARE(window.Label2->text(), QStringLiteral("074 - Supliment combustibili solizi/petrolieri"));
        const QString report = f.out(QStringLiteral("Gaz_Trezorerie"));
        // The folder has to exist before the window asks, or the question about replacing it would
        // not come. The lock file inside makes the second round fail as "in use"; removing it lets
        // the fourth round succeed.
        QDir().mkpath(report);
        for (const char* name : {"/old.xls", "/.~lock.old.xls#"}) // a workbook open in an office program
            QFile(report + QLatin1String(name)).open(QIODevice::WriteOnly);
        // The messages name the folder with the platform's own separators, so the expected text
        // has to be converted in the same way.
        const QString shown = QDir::toNativeSeparators(report);

        // One press of the window's button opens the selection dialog inside the window's own
        // modal loop. The handler for the selection is therefore armed again before each press.
        const auto choose = [&] {
            whenModal(&selection, [&] { selection.BitBtn1->click(); });
            window.BitBtn1->click();
        };
        // The script follows the four calls of choose(). The first gets a folder and the answer
        // No. The second gets a folder, Yes, and then the error about the folder in use. The third
        // has its folder question cancelled. The fourth gets a folder and Yes, and the finished
        // report is opened. Adding or moving a round means moving its prompts as well.
        prompts.expectFolder(QStringLiteral("Unde punem Raportarea?")).answer(f.out());
        prompts
            .expectMessage(QStringLiteral("Raport Trezorerie"),
                           "\rDirectorul " + shown + " exista!\rIl inlocuim?")
            .buttons(button::Yes | button::No)
            .answer(result::No);
        prompts.expectFolder().answer(f.out());
        prompts
            .expectMessage(QStringLiteral("Raport Trezorerie"),
                           "\rDirectorul " + shown + " exista!\rIl inlocuim?")
            .answer(result::Yes);
        prompts
            .expectMessage(QStringLiteral("Raport Trezorerie"),
                           "Directorul " + shown +
                               " este in utilizare!\rInchideti fisierele deschise sau stergeti-l manual si "
                               "reinncercati!")
            .kind(kind::Error);
        prompts.expectFolder().cancel();
        prompts.expectFolder().answer(f.out());
        prompts.expectMessage(QStringLiteral("Raport Trezorerie"), {}).containing().answer(result::Yes);
        prompts.expectOpenInDesktop(report);
        QList<bool> open;
        whenModal(&window, [&] {
            QCOMPARE(window.DataVirarii->date(), QDate(2023, 11, 20));
            // Moved from the proposed 20 November to the 24th, so the file name checked at the end
            // proves that the date comes from the field and not from the proposal.
            window.DataVirarii->setDate(QDate(2023, 11, 24));
            choose(); // "&Nu"
            open << window.isVisible();
            choose(); // in use
            open << window.isVisible();
            choose(); // no folder
            open << window.isVisible();
            QVERIFY(QFile::remove(report + QStringLiteral("/.~lock.old.xls#")));
            choose(); // made
        });
        QVERIFY(window.execute());
        // One value for each of the three rounds that made no report; the window had to survive
        // all of them.
        QCOMPARE(open, (QList<bool>{true, true, true}));
        QVERIFY(QFile::exists(report + QStringLiteral("/044353711_24-11-2023.dbf")));
    }

    // Three presses of BitBtn1 walk through the checks of the dialog: no supplier chosen, a
    // locality without a postal code, then everything filled in. The balloons are scripted in that
    // order, so the supplier has to be checked before the codes, and the folder is asked for only
    // on the third press.
    void gasSupplierDialog() {
        ScriptedPrompts prompts;
        WorkbooksFixture f(prompts);
        TSelEON dialog(f.ctx);
        TContor contor;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Raport E-ON Gaz Targu Mures"));
        prompts.expectBalloon(eon::kNoSupplier, QStringLiteral("FurnG"));
        prompts.expectBalloon(eon::kNoPostalCode, QStringLiteral("CodP"));
        prompts.expectFolder(QStringLiteral("Alegeti directorul unde punem Raportul E-On")).answer(f.out());
        prompts.expectMessage(QStringLiteral("Raport E-On Gaz"), QStringLiteral("\rRaportul a fost creat!"))
            .kind(kind::Information);
        prompts.expectOpenInDesktop(f.out(QStringLiteral("EON_GAZ_RAPORT")));
        QStringList steps;
        whenModal(&dialog, [&] {
            QCOMPARE(dialog.FurnG->currentIndex(), -1);
            QCOMPARE(dialog.CodP->rowCount(), 2);
            // Column 0 holds the locality and is locked; the codes are typed in column 1.
            QVERIFY(!(dialog.CodP->item(0, 0)->flags() & Qt::ItemIsEditable));
            dialog.BitBtn1->click();
            dialog.FurnG->setCurrentText(QStringLiteral("E.ON ENERGIE ROMANIA SA"));
            dialog.CodP->item(0, 1)->setText(QStringLiteral("605101"));
            dialog.BitBtn1->click(); // TARGU OCNA has no code yet
            // The refused press must leave the table on the row that lacks its code, row 1 for
            // TARGU OCNA. The value is compared after the dialog has closed.
            steps << QString::number(dialog.CodP->currentRow());
            dialog.CodP->item(1, 1)->setText(QStringLiteral("605600"));
            dialog.BitBtn1->click();
        });
        reportactions::eonReport(f.ctx, dialog, contor);
        QCOMPARE(steps, QStringList{"1"});
        // The codes typed are read back through the context, so they were stored for later. With a
        // list that is too short, value(1) gives an empty entry and the comparison fails without
        // reading out of range.
        QCOMPARE(eon::postalCodes(f.ctx).value(1).code, QStringLiteral("605600"));
        QVERIFY(QFile::exists(f.out(QStringLiteral("EON_GAZ_RAPORT/Suplimente_Electrica.xlsx"))));
    }

    void annexSumWindow() {
        ScriptedPrompts prompts;
        WorkbooksFixture f(prompts);
        QProcess p;
        // xlwt counts rows and columns from zero: write(0, 14) fills O1, which tells an annex 24
        // from an annex 23, and write(8, 3) puts the number 2 in D9. So a.xls and b.xls can be
        // summed as annex 24, while c.xls has to be refused.
        fx::test::startOutside(
            p, QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, xlwt\n"
                            "for name, o1 in (('a', 'ANEXA 24'), ('b', 'ANEXA 24'), ('c', 'ANEXA 23')):\n"
                            "    b = xlwt.Workbook(); s = b.add_sheet('A'); s.write(0, 14, o1)\n"
                            "    s.write(8, 3, 2); b.save(sys.argv[1] + '/' + name + '.xls')\n"),
             f.out()});
        // Checked here so that a missing interpreter or xlwt module shows up as such, not later as
        // a puzzling message from the window.
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        TPlusAnexe window(f.ctx);
        prompts.expectOpenFile(QStringLiteral("Alege o Anexa")).answer(f.out("a.xls"));
        prompts.expectOpenFile().answer(f.out("c.xls"));
        prompts
            .expectMessage(QStringLiteral("Adaugare ANEXA 24"),
                           QStringLiteral("Anexa aleasa NU este o Anexa 24!"))
            .kind(kind::Error);
        prompts.expectOpenFile().answer(f.out("a.xls"));
        prompts.expectMessage(QStringLiteral("Adaugare ANEXA 24"),
                              QStringLiteral("Ati mai adaugat odata aceasta Anexa!"));
        prompts.expectOpenFile().cancel();
        prompts.expectOpenFile().answer(f.out("b.xls"));
        prompts.expectOpenFile().answer(f.out("a.xls"));
        prompts.expectOpenInDesktop();
        QList<bool> enabled;
        whenModal(&window, [&] {
            QCOMPARE(window.Label1->text(), QStringLiteral("ANEXA 24"));
            // The four presses add a.xls, refuse c.xls as the wrong annex, refuse a.xls as already
            // added, and cancel the file dialog. One file is left in the list, and SumB stays
            // disabled because a sum needs two.
            for (int i = 0; i < 4; ++i) {
                window.AddB->click();
                enabled << window.SumB->isEnabled();
            }
            QCOMPARE(window.ListaAnexe->count(), 1);
            // Clearing also forgets which files were added: a.xls, refused as a duplicate above,
            // is accepted again below.
            window.ClearB->click();
            QCOMPARE(window.ListaAnexe->count(), 0);
            window.AddB->click();
            window.AddB->click();
            enabled << window.SumB->isEnabled();
            window.SumB->click();
            window.reject();
        });
        window.execute(24);
        QCOMPARE(enabled, (QList<bool>{false, false, false, false, true}));
        // a new opening starts with an empty list
        window.prepare(23);
        QCOMPARE(window.ListaAnexe->count(), 0);
        QVERIFY(!window.SumB->isEnabled());
    }

    // The menus' actions: the settings check first, a folder dialog given up, a folder kept.
    void reportActions() {
        ScriptedPrompts prompts;
        WorkbooksFixture f(prompts);
        TContor contor;
        // Without a fiscal code the action must stop at its message. No folder question is
        // scripted for this call, so the settings have to be checked before the folder is asked
        // for.
        f.ctx.settings.codFiscal.clear();
        prompts.expectMessage(SettingsRecord::checkTitle(),
                              QStringLiteral("\rCompletati la Administrare Codul Fiscal"));
        reportactions::supplierReport(f.ctx, contor);
        f.ctx.settings.codFiscal = QStringLiteral("4353711");

        prompts.expectFolder(QStringLiteral("Alegeti directorul unde punem Raportul")).cancel();
        reportactions::supplierReport(f.ctx, contor);

        // An empty folder of the report's name brings up the question about replacing it. After
        // the answer No it must still be empty, and the listing below counts subfolders as well as
        // files.
        QDir().mkpath(f.out(QStringLiteral("GAZ_AJPIS")));
        prompts.expectFolder().answer(f.out());
        prompts.expectMessage(QStringLiteral("Raport AJPIS"), {}).containing().answer(result::No);
        reportactions::bacauReport(f.ctx, contor, [] {
            return std::optional<reportactions::ChosenMonth>({QStringLiteral("Noiembrie"), 2023});
        });
        QCOMPARE(QDir(f.out(QStringLiteral("GAZ_AJPIS"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());

        // the control list: no county, then the month chooser given up, then the list shown
        f.ctx.settings.judet = SettingsRecord::kNoCounty;
        prompts.expectMessage(QStringLiteral("Verificare date"),
                              QStringLiteral("\rNu ati ales la Administrare Judetul!"));
        // Counts how often the month is asked for. Three calls of controlList must ask only twice:
        // the first stops at the missing county before reaching the chooser, the second gets
        // nullopt and ends quietly, the third gets month 11 and shows the list.
        int asked = 0;
        const auto chooser = [&]() -> std::optional<reportactions::ChosenMonth> {
            if (asked++ == 0) return std::nullopt;
            return reportactions::ChosenMonth{QStringLiteral("11"), 2023};
        };
        reportactions::controlList(f.ctx, chooser);
        f.ctx.settings.judet = SettingsRecord::kBacau;
        reportactions::controlList(f.ctx, chooser);
        prompts.expectOpenInDesktop();
        reportactions::controlList(f.ctx, chooser);
        QCOMPARE(asked, 2);

        // No question about replacing a folder is scripted here: both earlier calls of
        // supplierReport ended before writing anything, so GAZ_FURNIZORI does not exist yet.
        prompts.expectFolder().answer(f.out());
        prompts.expectMessage(QStringLiteral("Raport Furnizori"), QStringLiteral("\rRaportul a fost creat!"));
        prompts.expectOpenInDesktop(f.out(QStringLiteral("GAZ_FURNIZORI")));
        reportactions::supplierReport(f.ctx, contor);
    }
};

// The dialogs are widgets and need the QApplication that QTEST_MAIN creates. The moc file is
// included after the class because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ReportWindowsTest)
#include "ReportWindowsTest.moc"
