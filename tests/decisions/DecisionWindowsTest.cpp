// The numbering, range and referate dialogs with the clerk's refusals and Enter keys, and the
// application list's document actions, answered by the scripted Prompts.

#include "DecisionsFixture.h"

#include "app/widgets/TNumericF.h"
#include "register/ui/TNrDispozF.h"
#include "reports/ui/DocumentActions.h"
#include "reports/ui/TAlegeCere.h"
#include "reports/ui/TListDispF.h"
#include "support/DialogDriver.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace fx;
using fx::test::DecisionsFixture;
using fx::test::ScriptedPrompts;
using fx::test::whenModal;

namespace {

// Builds one Cereri row as the fixture stores it; NRCRT and the month columns are added by
// addApplication. CNP and DATACERE are the same in every row, so a test tells its applications
// apart by nrCere, name, statut and nrDisp. Without nrDisp the application starts with no decision
// number.
QVariantMap app(qint64 nrCere, const QString& name, const QString& statut = QStringLiteral("APROBAT"),
                const QString& nrDisp = {}) {
    return {{"NR_CERE", nrCere}, {"SUBSEMN", name},        {"STATUT", statut},
            {"NR_DISP", nrDisp}, {"CNP", "2850315120013"}, {"DATACERE", QDate(2026, 11, 3)}};
}

// Reads back what the numbering wrote: one entry per application of December 2026, in registration
// order, so position 0 is the lowest NR_CERE. An application without a number stays in the list as
// an empty string, which lets a comparison show who was skipped.
QStringList numbers(DecisionsFixture& f) {
    QStringList out;
    f.ctx.db->forEach("SELECT NR_DISP FROM Cereri WHERE LUNACRT = ? ORDER BY NR_CERE", {fx::test::kMonth},
                      [&](const sql::Row& r) {
                          out << r.value(0).toString();
                          return true;
                      });
    return out;
}

// The key event goes straight to w, but focus is set first so that a check of where Enter moves
// the focus starts from a known widget.
void press(QWidget* w, Qt::Key key) {
    w->setFocus();
    QTest::keyClick(w, key);
}

} // namespace

// Each dialog is driven from inside its own modal loop: execute() does not return until the dialog
// closes, so the clicks and keys are handed to whenModal beforehand. In the same way the balloons,
// messages and openings a step should cause are told to ScriptedPrompts before that step. Results
// are then read from the dialog, from the Cereri and Log tables, or from the files in the data
// folder. The dialog objects are reused for a second execute() where the test is about what an
// opening resets.
class DecisionWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row spoils one thing and names the field the balloon must point to. In "second 0" the
    // interval 1 to 0 is also inverted, yet the number message is expected, so the zero check has
    // to come before the interval check.
    void numberingRefusals_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("balloon");
        QTest::addColumn<QString>("control");
        QTest::newRow("first 0") << 0 << 3 << 1 << "Numar incorect!"
                                 << "NumericEdit1";
        QTest::newRow("second 0") << 1 << 0 << 1 << "Numar incorect!"
                                  << "NumericEdit2";
        QTest::newRow("decision 0") << 1 << 3 << 0 << "Numar incorect!"
                                    << "NumericEdit3";
        QTest::newRow("inverted") << 5 << 3 << 1 << "Intervalul ales este incorect!"
                                  << "NumericEdit1";
    }
    // The application already carries number 9 and the clearing box is ticked, so a refusal that
    // came after the first write would show up as a changed or emptied NR_DISP.
    void numberingRefusals() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, start);
        QFETCH(QString, balloon);
        QFETCH(QString, control);
        ScriptedPrompts prompts;
        DecisionsFixture f(&prompts);
        f.addApplication(app(1, "A", "APROBAT", "9"));
        TNrDispozF dialog(f.ctx);
        prompts.expectBalloon(balloon, control);
        bool stillOpen = false;
        whenModal(&dialog, [&] {
            dialog.NumericEdit1->setValue(from);
            dialog.NumericEdit2->setValue(to);
            dialog.NumericEdit3->setValue(start);
            dialog.DelDisp->setChecked(true);
            dialog.BitBtn1->click();
            // Noted here because BitBtn2 closes the dialog on the next line; after execute() the
            // visibility would no longer tell a refusal from an acceptance.
            stillOpen = dialog.isVisible();
            dialog.BitBtn2->click();
        });
        QVERIFY(!dialog.execute());
        QVERIFY(stillOpen);
        QCOMPARE(numbers(f), QStringList{"9"}); // nothing written, not even the clearing
    }

    void numberingThroughTheDialog() {
        ScriptedPrompts prompts;
        DecisionsFixture f(&prompts);
        // Four applications numbered 1 to 4, with only the third rejected, so that a status filter
        // leaves a gap in the middle of the range.
        for (int n = 1; n <= 4; ++n)
            f.addApplication(app(n, QStringLiteral("A%1").arg(n), n == 3 ? "RESPINS" : "APROBAT"));
        TNrDispozF dialog(f.ctx);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Numerotare Dispozitii"));
        // The date offered is the fixture's fixed clock, 14.12.2026, not the day the test runs.
        QCOMPARE(dialog.DataDisp->date(), QDate(2026, 12, 14));
        QCOMPARE(dialog.DoarDispozitiile->count(), 6);

        // choosing "Aprobate" ticks the one number, the next entry unticks it; Enter moves on and in
        // the date it numbers
        prompts.expectMessage("Numerotare dispozitii", "\rDispozitiile au fost numerotate.")
            .buttons(button::Ok)
            .kind(kind::Information);
        whenModal(&dialog, [&] {
            QTRY_COMPARE(QApplication::focusWidget(), dialog.NumericEdit1); // once the dialog is active
            press(dialog.DoarDispozitiile, Qt::Key_Down);
            QCOMPARE(dialog.DoarDispozitiile->currentText(), QStringLiteral("Aprobate"));
            QVERIFY(dialog.NrFix->isChecked());
            press(dialog.DoarDispozitiile, Qt::Key_Down);
            QVERIFY(!dialog.NrFix->isChecked());
            press(dialog.DoarDispozitiile, Qt::Key_Up);
            QVERIFY(dialog.NrFix->isChecked());
            // Taken off again by hand, since choosing "Aprobate" had ticked it and this test wants
            // numbers that run on from 31.
            dialog.NrFix->setChecked(false);
            dialog.NumericEdit1->setValue(1);
            press(dialog.NumericEdit1, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), dialog.NumericEdit2);
            dialog.NumericEdit2->setValue(4);
            dialog.NumericEdit3->setValue(31);
            // Differs from the 14.12.2026 offered, so the stored date below can only come from
            // this field.
            dialog.DataDisp->setDate(QDate(2026, 12, 11));
            press(dialog.DataDisp, Qt::Key_Return);
        });
        QVERIFY(dialog.execute());
        // Applications 1 and 2 get 31 and 32, the rejected third is passed over without using up a
        // number, and the fourth gets 33.
        QCOMPARE(numbers(f), (QStringList{"31", "32", "", "33"}));
        QCOMPARE(f.ctx.db->scalar("SELECT DATADISP FROM Cereri WHERE NR_CERE = 4").toString(),
                 QStringLiteral("2026-12-11"));

        // a new opening starts again from 0 at the first number; the status and the boxes stay
        whenModal(&dialog, [&] {
            QCOMPARE(dialog.NumericEdit1->value(), 0.0);
            QCOMPARE(dialog.NumericEdit3->value(), 0.0);
            QCOMPARE(dialog.DoarDispozitiile->currentText(), QStringLiteral("Aprobate"));
            QCOMPARE(QApplication::focusWidget(), dialog.NumericEdit1);
            // Escape counts as giving up, so execute() returns false as it does after BitBtn2.
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QVERIFY(!dialog.execute());
    }

    // Covers a refusal corrected within one opening, then what a second opening keeps.
    void rangeDialog() {
        ScriptedPrompts prompts;
        TListDispF dialog(prompts, QDate(2026, 12, 14));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Listare Dispozitii"));
        // Opened with 14.12.2026, the dialog offers the first day of the following month.
        QCOMPARE(dialog.DataA->date(), QDate(2027, 1, 1));
        prompts.expectBalloon("Intervalul ales este incorect!", "Disp0");
        bool refusedStaysOpen = false;
        whenModal(&dialog, [&] {
            QCOMPARE(dialog.Disp0->value(), 1.0);
            QCOMPARE(dialog.Disp1->value(), 1.0);
            dialog.Disp0->setValue(5);
            dialog.Disp1->setValue(3);
            dialog.BitBtn1->click();
            refusedStaysOpen = dialog.isVisible();
            // Only the upper end is corrected. The 5 typed before the refusal must still be there,
            // which the range 5 to 12 below confirms.
            dialog.Disp1->setValue(12);
            dialog.DataA->setDate(QDate(2027, 2, 1));
            // Key_Enter is the keypad key; the other tests press Key_Return, and both have to
            // accept the dialog.
            press(dialog.DataA, Qt::Key_Enter);
        });
        QVERIFY(dialog.execute());
        QVERIFY(refusedStaysOpen);
        QCOMPARE(dialog.range().from, 5);
        QCOMPARE(dialog.range().to, 12);
        // the numbers go back to 1 at every opening, the date stays
        whenModal(&dialog, [&] {
            QCOMPARE(dialog.Disp0->value(), 1.0);
            QCOMPARE(dialog.DataA->date(), QDate(2027, 2, 1));
            dialog.BitBtn2->click();
        });
        QVERIFY(!dialog.execute());
    }

    // Two refusals in one opening, then an acceptance. The balloons are listed in the order they
    // must appear.
    void referateDialog() {
        ScriptedPrompts prompts;
        TAlegeCere dialog(prompts);
        QVERIFY(dialog.NumCerere->isChecked());
        prompts.expectBalloon("Numar incorect!", "Nr0");
        prompts.expectBalloon("Interval incorect!", "Cere0");
        whenModal(&dialog, [&] {
            dialog.Cere0->setValue(9);
            dialog.Cere1->setValue(3);
            dialog.NumNoua->setChecked(true);
            // Two things are wrong at this point: Nr0 has not been filled in and 9 to 3 is
            // inverted. The first balloon expected is the one on Nr0, so the new number is checked
            // before the interval.
            dialog.BitBtn1->click();
            dialog.Nr0->setValue(100);
            // With Nr0 at 100 only the interval is still wrong, so Enter in the last field brings
            // the second balloon and leaves the dialog open for the correction to 20.
            press(dialog.Cere1, Qt::Key_Return);
            dialog.Cere1->setValue(20);
            press(dialog.Cere1, Qt::Key_Return);
        });
        QVERIFY(dialog.execute());
        const ReferateRequest r = dialog.request();
        QCOMPARE(r.from, 9);
        QCOMPARE(r.to, 20);
        QVERIFY(r.newNumbers);
        QCOMPARE(r.firstNumber, 100);
    }

    // One application goes through the whole chain, and the steps depend on each other: the
    // numbering changes its 7 to 8, the decision prints that 8, and the inquiry has to be made
    // before it can be shown or deleted.
    void listActions() {
        ScriptedPrompts prompts;
        DecisionsFixture f(&prompts);
        const qint64 n = f.addApplication(app(1, "ANA", "APROBAT", "7"));
        f.writeTemplate("Stabilire.rtf", "[NR]|[NUME]");
        // The second paragraph carries a word that DemoDocumentsTest requires to be absent from
        // finished documents.
        f.writeTemplate("ModelAncheta2.rtf", "[NUME]\\par\r\n\\pard terminoiu");
        f.writeTemplate("Referat.rtf", "[NRREF]");
        QPushButton button;
        // The balloon is matched by the object name of the widget it points to, so the bare button
        // needs one.
        button.setObjectName("BitBtn5");

        // numbering with nothing shown
        prompts.expectBalloon("Nu aveti afisata nici o cerere!", "BitBtn5");
        TNrDispozF nrDispoz(f.ctx);
        // No whenModal is set up here: the call must return false before the dialog opens.
        QVERIFY(!documents::numberDecisions(f.ctx, nrDispoz, &button, false));
        // numbering given up still rereads the list, and logs nothing
        whenModal(&nrDispoz, [&] { nrDispoz.BitBtn2->click(); });
        QVERIFY(documents::numberDecisions(f.ctx, nrDispoz, &button, true));
        QCOMPARE(f.ctx.db->scalar("SELECT COUNT(*) FROM Log").toInt(), 0);
        prompts.expectMessage("Numerotare dispozitii", "\rDispozitiile au fost numerotate.");
        whenModal(&nrDispoz, [&] {
            nrDispoz.NumericEdit1->setValue(1);
            nrDispoz.NumericEdit2->setValue(1);
            nrDispoz.NumericEdit3->setValue(8);
            nrDispoz.BitBtn1->click();
        });
        QVERIFY(documents::numberDecisions(f.ctx, nrDispoz, &button, true));
        QCOMPARE(f.ctx.db->scalar("SELECT ACTIUNE FROM Log").toString(),
                 QStringLiteral("Numerotare Dispozitii."));

        // a decision: the range dialog, then the document on the desktop
        TListDispF listDisp(prompts, f.ctx.today());
        prompts.expectOpenInDesktop(f.ctx.folders.documents + "/Dispozitii_Stabilire_" +
                                    f.ctx.today().toString(QStringLiteral("dd-MM-yyyy")) + "_1.rtf");
        whenModal(&listDisp, [&] {
            // The dialog opens at 1 to 1, so the upper end has to be raised for number 8 to fall
            // inside the range. The second listing sets it again because every opening goes back
            // to 1.
            listDisp.Disp1->setValue(10);
            listDisp.BitBtn1->click();
        });
        documents::listDecisions(f.ctx, listDisp, DecisionStatus::Approved);
        QCOMPARE(DecisionsFixture::bodyLines(prompts.opened().last()), QStringList{"8|ANA"});
        // none of that status: the message, nothing opened
        prompts
            .expectMessage("Listare dispozitii",
                           "\rNu exista nici un numar de dipozitie in intervalul 1 - 10 !")
            .kind(kind::Error);
        whenModal(&listDisp, [&] {
            listDisp.Disp1->setValue(10);
            listDisp.BitBtn1->click();
        });
        documents::listDecisions(f.ctx, listDisp, DecisionStatus::Rejected);

        // the inquiry: none to show or delete, then added, shown and deleted after the question
        const QString inquiry = f.ctx.folders.data + QStringLiteral("/A%1.rtf").arg(n);
        prompts
            .expectMessage("Arata Ancheta",
                           "\rLa aceasta Cerere, nu aveti Ancheta!\rApasati mai intai butonul Adauga!")
            .kind(kind::Error);
        documents::showInquiry(f.ctx, n);
        prompts.expectMessage("Stergere Ancheta", "\rLa aceasta Cerere nu aveti Ancheta!").kind(kind::Error);
        documents::deleteInquiry(f.ctx, n);
        prompts.expectOpenInDesktop(inquiry);
        // This call makes the file from ModelAncheta2.rtf and opens it. The showInquiry after it
        // opens the same path, this time without an error.
        documents::showPaper(f.ctx, ApplicationPaper::Inquiry, n);
        prompts.expectOpenInDesktop(inquiry);
        documents::showInquiry(f.ctx, n);
        prompts.expectMessage("Stergere Ancheta", "Vreti sa stergeti ancheta?")
            .buttons(button::Yes | button::No)
            .kind(kind::Warning)
            .answer(result::No);
        // Answering No must leave the file in place; only the Yes further down removes it.
        documents::deleteInquiry(f.ctx, n);
        QVERIFY(QFile::exists(inquiry));
        prompts.expectMessage("Stergere Ancheta", "Vreti sa stergeti ancheta?").answer(result::Yes);
        documents::deleteInquiry(f.ctx, n);
        QVERIFY(!QFile::exists(inquiry));

        // a form whose template is gone
        prompts
            .expectMessage("Cerere/Ancheta", "\rNu exista modelul " + f.ctx.folders.data + "/ModCerere.rtf!")
            .kind(kind::Error);
        // ModCerere.rtf is not among the templates written at the top, so the message names the
        // path where it was looked for and no document is opened.
        documents::showPaper(f.ctx, ApplicationPaper::Form, n);

        // referate
        TAlegeCere alegeCere(prompts);
        // No path is given, so whichever file is opened is accepted and then read back through
        // prompts.opened().
        prompts.expectOpenInDesktop();
        whenModal(&alegeCere, [&] {
            alegeCere.Cere0->setValue(1);
            alegeCere.Cere1->setValue(5);
            alegeCere.BitBtn1->click();
        });
        documents::listReferate(f.ctx, alegeCere);
        // The range 1 to 5 holds a single application, so there is one line. NumCerere was left
        // selected, and the number printed equals the application's NR_CERE, 1.
        QCOMPARE(DecisionsFixture::bodyLines(prompts.opened().last()), QStringList{"1"});
    }
};

// QTEST_MAIN rather than the guiless form, because the dialogs are widgets and need a
// QApplication.
QTEST_MAIN(DecisionWindowsTest)
#include "DecisionWindowsTest.moc"
