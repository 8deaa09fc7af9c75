// The reporting-period dialog: its controls, the proposal, Enter, and the refused range.

#include "support/ScriptedPrompts.h"

#include "reports/ui/TPerSelect.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace fx;

class TPerSelectTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesARange() {
        test::ScriptedPrompts prompts;
        TPerSelect dlg(prompts, nullptr, QDate(2024, 2, 10));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Rapoarte"));
        auto* d0 = dlg.findChild<QDateEdit*>(QStringLiteral("Data0"));
        auto* d1 = dlg.findChild<QDateEdit*>(QStringLiteral("Data1"));
        auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        auto* cancel = dlg.findChild<QPushButton*>(QStringLiteral("BitBtn2"));
        QVERIFY(d0 && d1 && ok && cancel);
        QCOMPARE(ok->text(), QStringLiteral("&Am ales"));
        QCOMPARE(cancel->text(), QStringLiteral("&Renunt"));
        QStringList labels;
        for (auto* l : dlg.findChildren<QLabel*>())
            labels << l->text();
        QVERIFY(labels.contains(QStringLiteral("Perioada raportata")));
        QVERIFY(labels.contains(QStringLiteral("de la")) && labels.contains(QStringLiteral("pana la")));
        // For 10 February 2024 the dialog proposes 1 November of the previous year to 31 March, so
        // the range crosses the turn of the year and ends after the reference day.
        QCOMPARE(d0->date(), QDate(2023, 11, 1));
        QCOMPARE(d1->date(), QDate(2024, 3, 31));

        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        d0->setFocus();
        QTest::keyClick(d0, Qt::Key_Return);
        // The keyboard focus may go to a child of the date edit, such as its line edit, so either
        // one counts as arrival.
        QCOMPARE(QApplication::focusWidget() == d1 || d1->isAncestorOf(QApplication::focusWidget()), true);

        d1->setDate(QDate(2023, 10, 31));
        // mouseClick runs the button's handler before it returns, so the expected balloon has to
        // be registered first. The end date is now one day before the start, the narrowest wrong
        // range.
        prompts.expectBalloon(QStringLiteral("Perioada incorecta!"), QStringLiteral("Data1"));
        QTest::mouseClick(ok, Qt::LeftButton);
        prompts.verify();
        QCOMPARE(prompts.balloons().size(), 1);
        QCOMPARE(prompts.balloons().first().widget, d1);
        QVERIFY(dlg.isVisible());

        // Start and end on the same day are a valid one-day range: the check must refuse only an
        // end before the start.
        d1->setDate(QDate(2023, 11, 1));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.to(), QDate(2023, 11, 1));
    }

    void escapeCloses() {
        test::ScriptedPrompts prompts;
        TPerSelect dlg(prompts);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
};

// The dialog's widgets and focus need a QApplication, which this macro creates.
QTEST_MAIN(TPerSelectTest)
#include "TPerSelectTest.moc"
