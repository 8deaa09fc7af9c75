/*
 * Drives the TErori message dialog through its child widgets, found by object name, and compares
 * what they show and return with literal values. In the table-driven cases a _data slot adds the
 * rows and the slot of the same name runs once per row. Cases about layout and look call prepare()
 * and read the dialog without running it. Cases about answers call showMessage(), which returns
 * only when the dialog is done, so the click or key has to be handed to whenModal() beforehand.
 * The last case reaches the same dialog through RealPrompts.
 */
#include "support/DialogDriver.h"

#include "app/widgets/RealPrompts.h"
#include "app/widgets/TErori.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

using namespace fx;
using fx::test::whenModal;

// Columns of a QTest table are stored by meta-type, and the expected button positions are a
// QList<int>.
Q_DECLARE_METATYPE(QList<int>)

namespace {

QPushButton* buttonNamed(TErori& d, const char* name) {
    // The names used in these tests must equal the object names set inside TErori; an unknown name
    // gives null.
    return d.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Left positions of the visible buttons, in dialog coordinates, in their order on screen.
QList<int> visibleButtonLefts(TErori& d, QStringList* names) {
    QList<int> lefts;
    // The list fixes the expected order and nothing is sorted by position, so two swapped buttons
    // yield lefts that no longer ascend and the comparison fails.
    for (const char* n : {"BtnDa", "BtnNu", "BtnRenunt", "BtnOK"}) {
        QPushButton* b = buttonNamed(d, n);
        // isHidden() tells whether this button itself was hidden. isVisible() would be false for
        // every button here, because the dialog has not been shown when the layout is read.
        if (b->isHidden()) continue;
        // mapTo() adds up the offsets of any containers in between, so the result stays comparable
        // with the dialog's width.
        lefts << b->mapTo(&d, QPoint(0, 0)).x();
        *names << QString::fromLatin1(n);
    }
    return lefts;
}

// Allows 4 steps of difference per channel, since a pixel at the edge of a blend need not equal
// the end colour exactly. A green of 0xD1 passes for 0xD5, 0xD0 does not. Alpha is not compared.
bool near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= 4 && qAbs(a.green() - b.green()) <= 4 && qAbs(a.blue() - b.blue()) <= 4;
}

} // namespace

class MessageDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buttonsAreLaidOutByTheGapRule_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("lefts");
        QTest::addColumn<int>("gap");
        // The gaps in these rows fit (342 - 73 * n) / (n + 1) rounded down, for n buttons 73 wide:
        // 269 / 2 gives 134, 196 / 3 gives 65, 123 / 4 gives 30 and 50 / 5 gives 10. The 342 is
        // not the dialog's width of 339, which would give 133 for a single button. Each further
        // button starts one gap plus 73 after the previous one, as in 65 + 138 = 203.
        QTest::newRow("OK alone is centred") << button::Ok << QStringList{"BtnOK"} << QList<int>{134} << 134;
        QTest::newRow("Da and Nu") << (button::Yes | button::No) << QStringList{"BtnDa", "BtnNu"}
                                   << QList<int>{65, 203} << 65;
        // 15 asks for all four buttons. The step is 83, so the last one ends at 259 + 73 = 332,
        // which leaves 7 on the right against 10 on the left.
        QTest::newRow("all four, fixed order") << 15 << QStringList{"BtnDa", "BtnNu", "BtnRenunt", "BtnOK"}
                                               << QList<int>{10, 93, 176, 259} << 10;
        QTest::newRow("three, fraction dropped")
            << (button::No | button::Cancel | button::Ok) << QStringList{"BtnNu", "BtnRenunt", "BtnOK"}
            << QList<int>{30, 133, 236} << 30;
        // The flags only say which buttons appear. Their place on screen is fixed, so Renunt stays
        // left of OK.
        QTest::newRow("OK and Renunt: Renunt first")
            << (button::Ok | button::Cancel) << QStringList{"BtnRenunt", "BtnOK"} << QList<int>{65, 203}
            << 65;
        QTest::newRow("Da alone") << button::Yes << QStringList{"BtnDa"} << QList<int>{134} << 134;
    }
    void buttonsAreLaidOutByTheGapRule() {
        QFETCH(int, buttons);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, lefts);
        QFETCH(int, gap);
        TErori d;
        QCOMPARE(d.size(), QSize(339, 171));
        // prepare() returns the number of buttons it shows, the same number buttonGap() takes.
        QCOMPARE(d.prepare(QStringLiteral("T"), QStringLiteral("x"), buttons, kind::Information),
                 int(names.size()));
        QCOMPARE(TErori::buttonGap(int(names.size())), gap);
        QStringList shown;
        // This call also fills shown, so it has to come before the names are compared.
        QCOMPARE(visibleButtonLefts(d, &shown), lefts);
        QCOMPARE(shown, names);
        for (const QString& n : names) {
            QPushButton* b = d.findChild<QPushButton*>(n);
            QCOMPARE(b->width(), 73);
            // The lower edge of the button must stay inside the dialog's height, or it would be
            // cut off.
            QVERIFY(b->mapTo(&d, QPoint(b->width(), b->height())).y() <= 171);
        }
    }

    void captionsColoursAndIconsByKind_data() {
        QTest::addColumn<int>("kindOfMessage");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("from");
        QTest::addColumn<QColor>("to");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("beeps");
        // Kinds are plain numbers here, so renumbering the kind constants does not silently move
        // these expectations along.
        QTest::newRow("warning") << 0 << "Atentie !" << QColor(0xB7B18A) << QColor(0x383623)
                                 << int(QStyle::SP_MessageBoxWarning) << false;
        QTest::newRow("error") << 1 << "Eroare" << QColor(0xFFD5D5) << QColor(0xFF0000)
                               << int(QStyle::SP_MessageBoxCritical) << true;
        QTest::newRow("information") << 2 << "Informatie" << QColor(0xE1DEFA) << QColor(0x0000BB)
                                     << int(QStyle::SP_MessageBoxInformation) << false;
        QTest::newRow("confirmation") << 3 << "Confirmare" << QColor(0x81A2D3) << QColor(0x365F9C)
                                      << int(QStyle::SP_MessageBoxQuestion) << false;
        // Anything outside 0 to 3, above or below, gets the caption, colours, icon and beep of an
        // error.
        QTest::newRow("any other value is an error") << 7 << "Eroare" << QColor(0xFFD5D5) << QColor(0xFF0000)
                                                     << int(QStyle::SP_MessageBoxCritical) << true;
        QTest::newRow("negative is an error") << -1 << "Eroare" << QColor(0xFFD5D5) << QColor(0xFF0000)
                                              << int(QStyle::SP_MessageBoxCritical) << true;
    }
    void captionsColoursAndIconsByKind() {
        QFETCH(int, kindOfMessage);
        QFETCH(QString, caption);
        QFETCH(QColor, from);
        QFETCH(QColor, to);
        QFETCH(int, icon);
        QFETCH(bool, beeps);
        TErori d;
        // The spy must be attached before prepare(), because the signal is expected during that
        // call.
        QSignalSpy beeped(&d, &TErori::beeped);
        d.prepare(QStringLiteral("Titlu"), QStringLiteral("Text"), button::Ok, kindOfMessage);
        QCOMPARE(d.windowTitle(), caption);
        QCOMPARE(beeped.count(), beeps ? 1 : 0);
        // the colours on screen are the RGB values given, in both bands
        for (const char* band : {"BandaSus", "BandaJos"}) {
            QWidget* w = d.findChild<QWidget*>(QString::fromLatin1(band));
            QVERIFY(w);
            // grab() renders the band without the dialog being on screen. The middle row is then
            // sampled at its first and last pixel, where the two end colours are expected.
            const QImage img = w->grab().toImage();
            const int y = img.height() / 2;
            QVERIFY2(near(img.pixelColor(0, y), from), qPrintable(img.pixelColor(0, y).name()));
            QVERIFY2(near(img.pixelColor(img.width() - 1, y), to),
                     qPrintable(img.pixelColor(img.width() - 1, y).name()));
        }
        const QImage shown = d.findChild<QLabel*>(QStringLiteral("Icoana"))->pixmap().toImage();
        // The expected icon comes from the dialog's own style at 32 by 32, so the test holds under
        // whichever style is running.
        const QImage expected =
            d.style()->standardIcon(QStyle::StandardPixmap(icon), nullptr, &d).pixmap(32, 32).toImage();
        // Both images are brought to one format, so that only their pixels decide and not how each
        // pixmap was stored.
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
                 expected.convertToFormat(QImage::Format_ARGB32));
    }

    void titleBoldAndCarriageReturnsBreakLines() {
        TErori d;
        // Every carriage return becomes one line feed, the leading one included, so the message
        // keeps its empty first line.
        d.prepare(QStringLiteral("Raport AJPIS"), QStringLiteral("\rDirectorul X exista deja!\rIl inlocuim?"),
                  button::Yes | button::No, kind::Warning);
        auto* title = d.findChild<QLabel*>(QStringLiteral("Titlu"));
        QCOMPARE(title->text(), QStringLiteral("Raport AJPIS"));
        QVERIFY(title->font().bold());
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("Mesaj"))->text(),
                 QStringLiteral("\nDirectorul X exista deja!\nIl inlocuim?"));
    }

    void everyCallSetsTheWholeStateAnew() {
        TErori d;
        // The first call shows all four buttons in the error look, so anything the second call
        // failed to reset would be seen below.
        d.prepare(QStringLiteral("Intai"), QStringLiteral("a"), 15, kind::Error);
        d.prepare(QStringLiteral("Apoi"), QStringLiteral("b"), button::Ok, kind::Information);
        QCOMPARE(d.windowTitle(), QStringLiteral("Informatie"));
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("Titlu"))->text(), QStringLiteral("Apoi"));
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("Mesaj"))->text(), QStringLiteral("b"));
        QStringList shown;
        QCOMPARE(visibleButtonLefts(d, &shown), QList<int>{134});
        QCOMPARE(shown, QStringList{QStringLiteral("BtnOK")});
        const QImage band = d.findChild<QWidget*>(QStringLiteral("BandaSus"))->grab().toImage();
        // The error band starts with red 0xFF against 0xE1 here, a difference of 30, far beyond
        // what near() accepts.
        QVERIFY(near(band.pixelColor(0, 5), QColor(0xE1DEFA)));
    }

    void pressedButtonGivesItsResult_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        // Results are numbered separately from the button flags: OK is requested with 4 and
        // answered with 1.
        QTest::newRow("Da") << 3 << "BtnDa" << 6;
        QTest::newRow("Nu") << 3 << "BtnNu" << 7;
        QTest::newRow("OK") << 4 << "BtnOK" << 1;
        QTest::newRow("Renunt") << 15 << "BtnRenunt" << 2;
    }
    void pressedButtonGivesItsResult() {
        QFETCH(int, buttons);
        QFETCH(QString, press);
        QFETCH(int, result);
        TErori d;
        whenModal(&d, [&] { QTest::mouseClick(d.findChild<QPushButton*>(press), Qt::LeftButton); });
        QCOMPARE(d.showMessage(QStringLiteral("T"), QStringLiteral("x"), buttons, kind::Confirmation),
                 result);
        QVERIFY(!d.isVisible());
    }

    void escapeAndTheCloseBoxGiveTwo() {
        TErori d;
        // The key goes to whichever widget has the focus, as real typing would, and must still end
        // the dialog.
        whenModal(&d, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
        // Only Da and Nu are offered, yet leaving without a choice gives 2, the same result as
        // Renunt.
        QCOMPARE(d.showMessage(QStringLiteral("T"), QStringLiteral("Stergem?"), 3, kind::Confirmation), 2);
        whenModal(&d, [&] { d.close(); });
        QCOMPARE(d.showMessage(QStringLiteral("T"), QStringLiteral("Stergem?"), 3, kind::Confirmation), 2);
        // the same object answers the next message normally
        whenModal(&d, [&] { buttonNamed(d, "BtnDa")->click(); });
        QCOMPARE(d.showMessage(QStringLiteral("T"), QStringLiteral("Stergem?"), 3, kind::Confirmation), 6);
    }

    void noButtonsGiveTwoWithoutShowing() {
        TErori d;
        bool shown = false;
        whenModal(
            &d,
            [&] {
                // Not expected to run. Should the dialog open after all, done(1) closes it, so the
                // case fails on its checks instead of waiting for an answer.
                shown = true;
                d.done(1);
            },
            1000);
        QCOMPARE(d.showMessage(QStringLiteral("T"), QStringLiteral("x"), 0, kind::Information), 2);
        QVERIFY(!shown);
        QVERIFY(!d.isVisible());
    }

    void realPromptsAskThroughTheDialog() {
        TErori d;
        // prompts works on the dialog it is given, so d is declared first and outlives it.
        RealPrompts prompts(d);
        whenModal(&d, [&] {
            QCOMPARE(d.windowTitle(), QStringLiteral("Confirmare"));
            buttonNamed(d, "BtnDa")->click();
        });
        // ask() turns the dialog's result into a yes or no: Da gives true, and Escape, checked
        // next, gives false.
        QVERIFY(prompts.ask(QStringLiteral("CNP existent"), QStringLiteral("Introducem totusi?")));
        whenModal(&d, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
        QVERIFY(!prompts.ask(QStringLiteral("CNP existent"), QStringLiteral("Introducem totusi?")));
    }
};

QTEST_MAIN(MessageDialogTest)
#include "MessageDialogTest.moc"
