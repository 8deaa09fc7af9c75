// Renders the shared windows to PNG files for a look at them: set FORNIXA_SCREENSHOTS to a folder
// (tools/widget-shots does). Without it every case is skipped.

#include "app/ScreenshotTour.h"
#include "app/widgets/BalloonHint.h"
#include "app/widgets/TContor.h"
#include "app/widgets/TErori.h"
#include "base/Prompts.h"

#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace fx;

namespace {

QString outFolder() {
    // Unset and empty look the same here, and both lead to skipping.
    return qEnvironmentVariable("FORNIXA_SCREENSHOTS");
}

} // namespace

// The pictures are not compared with anything; a case fails only when a window does not appear or
// a file cannot be saved.
class ScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // QTest calls init() before each case and each data row, and a skip here keeps that one
        // from running.
        if (outFolder().isEmpty()) QSKIP("FORNIXA_SCREENSHOTS is not set");
        // mkpath() creates missing parent folders too and succeeds when the folder already exists.
        QDir().mkpath(outFolder());
    }

    void messageDialog_data() {
        QTest::addColumn<int>("kindOfMessage");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("warning")
            << 0 << 3 << "Raport AJPIS"
            << "\rDirectorul /home/primaria/Rapoarte/GAZ_AJPIS exista deja!\rIl inlocuim?";
        QTest::newRow("error")
            << 1 << 4 << "Conectare server"
            << "Baza de date //server/date/Fornixa\rNU este accesibila sau este incompleta!\r"
               "Verificati conexiunea si baza si reporniti programul!";
        QTest::newRow("information") << 2 << 4 << "Modificare Numar luni"
                                     << "Recalcularea s-a incheiat cu succes!";
        QTest::newRow("confirmation")
            << 3 << 3 << "CNP existent"
            << "Exista deja acest titular in luna aceasta!\rIntroducem totusi cererea asa?";
        QTest::newRow("four-buttons") << 3 << 15 << "Salvare"
                                      << "\rSalvam modificarile?";
    }
    void messageDialog() {
        QFETCH(int, kindOfMessage);
        QFETCH(int, buttons);
        QFETCH(QString, title);
        QFETCH(QString, text);
        TErori d;
        d.prepare(title, text, buttons, kindOfMessage);
        // The row's tag becomes part of the file name, as in TErori-four-buttons.png, so tags must
        // be unique and valid in a file name.
        QVERIFY(ScreenshotTour::picture(d).save(
            outFolder() +
            QStringLiteral("/TErori-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
    }

    void progressWindow() {
        TContor c;
        c.setText(QStringLiteral("Recalculez cererile..."));
        c.setMaximum(10);
        c.setPosition(4);
        // grab() draws the window without showing it, at 4 of 10 steps.
        QVERIFY(c.grab().save(outFolder() + QStringLiteral("/TContor.png")));
    }

    void balloon() {
        QWidget form;
        auto* layout = new QFormLayout(&form);
        auto* cnp = new QLineEdit(QStringLiteral("27011160652"), &form);
        cnp->setObjectName(QStringLiteral("CNPSol"));
        layout->addRow(QStringLiteral("Nume"), new QLineEdit(QStringLiteral("Popescu Ion"), &form));
        layout->addRow(QStringLiteral("CNP"), cnp);
        layout->addRow(QStringLiteral("Adresa"), new QLineEdit(&form));
        form.resize(360, 220);
        form.move(100, 100);
        form.show();
        // The balloon is placed relative to the field, so the form must be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        BalloonHint* b = BalloonHint::showAt(QStringLiteral("CNP-ul solicitantului nu este corect!"), cnp);
        QVERIFY(QTest::qWaitForWindowExposed(b));
        QTest::qWait(300); // the fade-in
        // Both rectangles are in screen coordinates. Subtracting the corner of their union gives
        // image coordinates: with a corner at (100, 100), a balloon at (150, 180) is drawn at (50,
        // 80).
        const QRect both = form.frameGeometry().united(b->geometry());
        QImage img(both.size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and the two windows do not cover the whole area.
        img.fill(Qt::white);
        QPainter p(&img);
        p.drawImage(form.geometry().topLeft() - both.topLeft(), form.grab().toImage());
        p.drawImage(b->geometry().topLeft() - both.topLeft(), b->grab().toImage());
        // The painter has to release the image before it is saved and copied.
        p.end();
        QVERIFY(img.save(outFolder() + QStringLiteral("/Balloon.png")));
        // the tail, four times as large
        const QPoint tip = b->tailTip() - both.topLeft();
        // Cuts 120 by 60 pixels, starting 30 left of and 20 above the tip, and enlarges them to
        // 480 by 240. Parts beyond the picture's edge come out transparent.
        QVERIFY(img.copy(tip.x() - 30, tip.y() - 20, 120, 60)
                    .scaled(480, 240)
                    .save(outFolder() + QStringLiteral("/Balloon-tail.png")));
        // Closed while the form and the field it points at still exist.
        b->close();
    }
};

QTEST_MAIN(ScreenshotsTest)
#include "ScreenshotsTest.moc"
