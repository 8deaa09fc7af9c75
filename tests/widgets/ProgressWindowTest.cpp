/*
 * Checks the progress window TContor, first directly and then through ContorProgress, which offers
 * it as a Progress. Showing it disables and remembers the active window, and hiding it enables
 * that window again and forgets it. Cases that check this therefore wait until a real window is
 * active before the first show. The position is held between 0 and the maximum and appears as a
 * percentage.
 */
#include "app/widgets/ContorProgress.h"
#include "app/widgets/TContor.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>

using namespace fx;

namespace {

// A window of the program with two fields, the second one focused, active.
struct Window {
    // Declared before the fields because their initialisers use it as parent. It also deletes
    // them.
    QWidget w;
    QLineEdit* first = new QLineEdit(&w);
    QLineEdit* second = new QLineEdit(&w);
    Window() {
        auto* l = new QVBoxLayout(&w);
        l->addWidget(first);
        l->addWidget(second);
        w.setGeometry(200, 150, 400, 300);
        w.show();
        w.activateWindow();
        // The second field, not the first, has the focus, so getting it back later cannot be
        // mistaken for a default choice.
        second->setFocus();
    }
};

QString barText(TContor& c) {
    return c.findChild<QProgressBar*>(QStringLiteral("Bar"))->text();
}

} // namespace

class ProgressWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showDisablesTheActiveWindowAndHideGivesItBack() {
        Window win;
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        QCOMPARE(QApplication::focusWidget(), win.second);

        TContor c;
        QCOMPARE(c.size(), QSize(332, 65));
        QVERIFY(c.windowFlags() & Qt::FramelessWindowHint);
        c.setText(QStringLiteral("Recalculez cererile..."));
        c.setMaximum(4);
        c.showProgress();
        QVERIFY(c.isVisible());
        QCOMPARE(c.rememberedWindow(), &win.w);
        QVERIFY(!win.w.isEnabled());
        QCOMPARE(win.w.cursor().shape(), Qt::WaitCursor);
        QCOMPARE(c.findChild<QLabel*>(QStringLiteral("Descr"))->text(),
                 QStringLiteral("Recalculez cererile..."));
        // Rounding the centres of odd and even sizes may shift them slightly, hence the 2 pixels
        // of tolerance.
        QVERIFY((c.frameGeometry().center() - win.w.frameGeometry().center()).manhattanLength() <= 2);

        c.hideProgress();
        QVERIFY(!c.isVisible());
        QVERIFY(win.w.isEnabled());
        QCOMPARE(win.w.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(c.rememberedWindow(), nullptr);
        // Focus returns only once the window system has made the window active again, so this
        // check is retried.
        QTRY_COMPARE(QApplication::focusWidget(), win.second);
    }

    void secondShowRestartsTheBarButKeepsTheFirstWindow() {
        Window win;
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        TContor c;
        c.setMaximum(10);
        c.showProgress();
        c.step();
        c.step();
        QCOMPARE(c.position(), 2);
        // Shown again while already visible: the position restarts, but the remembered window must
        // not be replaced, or win.w would stay disabled after hiding.
        c.showProgress();
        QCOMPARE(c.position(), 0);
        QCOMPARE(c.rememberedWindow(), &win.w);
        c.hideProgress();
        QVERIFY(win.w.isEnabled());
        // hiding again changes nothing
        win.w.setEnabled(false);
        c.hideProgress();
        QVERIFY(!win.w.isEnabled());
    }

    void stepStopsAtTheMaximumAndShowsAPercentage() {
        TContor c;
        c.setMaximum(4);
        c.showProgress();
        QCOMPARE(barText(c), QStringLiteral("0%"));
        c.step();
        QCOMPARE(barText(c), QStringLiteral("25%"));
        // Seven steps in all against a maximum of 4; the surplus ones must leave the position at
        // 4.
        for (int i = 0; i < 6; ++i)
            c.step();
        QCOMPARE(c.position(), 4);
        QCOMPARE(barText(c), QStringLiteral("100%"));
        // nothing to do is 0 %, not a busy bar
        c.setMaximum(0);
        c.showProgress();
        c.step();
        QCOMPARE(c.position(), 0);
        QCOMPARE(barText(c), QStringLiteral("0%"));
        c.hideProgress();
    }

    void contorProgressMapsTheLogicsCalls() {
        Window win;
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        TContor c;
        {
            ContorProgress p(c);
            // Calls go through the base class, the way code that knows only Progress makes them.
            Progress& progress = p;
            progress.begin(QStringLiteral("Export ANPIS..."), 3);
            QVERIFY(c.isVisible());
            QCOMPARE(c.text(), QStringLiteral("Export ANPIS..."));
            QCOMPARE(c.maximum(), 3);
            progress.step();
            progress.setPosition(3);
            // The position is already 3 of 3, so this step changes nothing.
            progress.step();
            QCOMPARE(c.position(), 3);
            progress.setText(QStringLiteral("Scriu fisierul..."));
            QCOMPARE(c.text(), QStringLiteral("Scriu fisierul..."));
            progress.end();
            QVERIFY(!c.isVisible());
            QVERIFY(win.w.isEnabled());
        }
        {
            // an operation that leaves early (an exception) still gives the window back
            ContorProgress p(c);
            p.begin(QStringLiteral("Salvez..."), 10);
            // end() is deliberately not called; the destructor of p, at the close of this scope,
            // must hide the window and enable win.w.
            QVERIFY(!win.w.isEnabled());
        }
        QVERIFY(!c.isVisible());
        QVERIFY(win.w.isEnabled());
    }
};

QTEST_MAIN(ProgressWindowTest)
#include "ProgressWindowTest.moc"
