/*
 * Shows balloon hints on real widgets and checks where they point, what they say, how they wrap
 * and how long they live. BalloonHint::current() is state shared by all the tests, so cleanup()
 * closes whatever balloon one of them leaves behind. Balloons that should be gone are watched
 * through QPointer, which turns null once the object is deleted.
 */
#include "app/widgets/BalloonHint.h"
#include "app/widgets/RealPrompts.h"
#include "app/widgets/TErori.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

using namespace fx;

class BalloonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() {
        if (BalloonHint::current()) BalloonHint::current()->close();
        // Turns the event loop once, so that a deletion put off by close() happens before the next
        // test starts.
        QTest::qWait(0);
    }

    void pointsAtTheControlAndSaysProblema_data() {
        QTest::addColumn<QPoint>("windowAt");
        QTest::newRow("room below") << QPoint(100, 100);
        QTest::newRow("at the screen's bottom") << QPoint(100, 0); // placed at the bottom below
        QTest::newRow("at the screen's right") << QPoint(0, 100);
    }
    void pointsAtTheControlAndSaysProblema() {
        QFETCH(QPoint, windowAt);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget w;
        auto* edit = new QLineEdit(&w);
        edit->setObjectName(QStringLiteral("CNPSol"));
        edit->setGeometry(20, 20, 150, 24);
        w.resize(200, 70);
        QPoint at = windowAt;
        // The edge rows can only be placed once the screen is known. The window is 70 high and 200
        // wide, so about 10 pixels stay free beneath or beside it, too few for the balloon.
        if (QTest::currentDataTag() == QByteArray("at the screen's bottom")) at.setY(screen.bottom() - 80);
        if (QTest::currentDataTag() == QByteArray("at the screen's right")) at.setX(screen.right() - 210);
        w.move(at);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // The TErori belongs to w, which deletes it; prompts is declared after w and so goes
        // first.
        RealPrompts prompts(*new TErori(&w));
        prompts.balloon(QStringLiteral("CNP-ul nu este corect!"), edit);
        BalloonHint* b = BalloonHint::current();
        QVERIFY(b);
        QVERIFY(b->isVisible());
        QCOMPARE(b->control(), edit);
        QCOMPARE(b->tailTip(), edit->mapToGlobal(QPoint(10, 10)));
        QCOMPARE(b->findChild<QLabel*>(QStringLiteral("BalloonTitle"))->text(), QStringLiteral("Problema !"));
        QCOMPARE(b->findChild<QLabel*>(QStringLiteral("BalloonText"))->text(),
                 QStringLiteral("CNP-ul nu este corect!"));
        QVERIFY(b->width() >= 300 && b->width() <= 340);
        QVERIFY2(screen.contains(b->geometry()), "the balloon stays on the screen");
    }

    void longTextWrapsInThePanel() {
        QLineEdit edit;
        edit.show();
        BalloonHint* b =
            BalloonHint::showAt(QStringLiteral("Completati la Administrare denumirea UAT, judetul, "
                                               "codul fiscal si numele primarului inainte de raport!"),
                                &edit);
        auto* text = b->findChild<QLabel*>(QStringLiteral("BalloonText"));
        QCOMPARE(text->width(), 300);
        // More than two line heights, less 2 pixels of slack, shows that the text was wrapped and
        // not cut to one line.
        QVERIFY(text->height() > 2 * text->fontMetrics().height() - 2);
        QVERIFY(b->geometry().contains(text->mapToGlobal(QPoint(0, text->height() - 1))));
    }

    void aNewBalloonReplacesTheOldOne() {
        QLineEdit a, b;
        a.show();
        b.show();
        QPointer<BalloonHint> first = BalloonHint::showAt(QStringLiteral("Unu"), &a);
        QPointer<BalloonHint> second = BalloonHint::showAt(QStringLiteral("Doi"), &b);
        // The old balloon may be deleted later from the event loop, so its end is waited for.
        QTRY_VERIFY(first.isNull());
        QVERIFY(second && second->isVisible());
        QCOMPARE(BalloonHint::current(), second.data());
    }

    void closesByItselfAfterFiveSeconds() {
        QLineEdit edit;
        edit.show();
        QPointer<BalloonHint> b = BalloonHint::showAt(QStringLiteral("Luna aleasa exista deja!"), &edit);
        // Still there after 4.5 seconds and gone within 1.5 more: the margins allow for a slow
        // machine around the five seconds.
        QTest::qWait(4500);
        QVERIFY(b && b->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(b.isNull(), 1500);
    }
};

QTEST_MAIN(BalloonTest)
#include "BalloonTest.moc"
