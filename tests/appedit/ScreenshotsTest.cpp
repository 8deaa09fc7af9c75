// Renders the add/modify window and its two dialogs with the made-up commune's data to PNG files
// for a look at them: set FORNIXA_SCREENSHOTS to a folder (tools/appedit-shots does). Without it
// every case is skipped.

#include "Desk.h"
#include "app/ScreenshotTour.h"
#include "app/widgets/TCNPEdit.h"
#include "app/widgets/TNumericF.h"
#include "register/ui/TAddCerereF.h"
#include "support/DialogDriver.h"

#include <QPushButton>

#include "register/ui/TAddMembru.h"
#include "register/ui/TSelSupliment.h"

#include <QDir>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

using namespace fx;
using namespace fx::test;

namespace {

// Opens the windows on demo data, brings each into a chosen state and saves a picture while it is
// showing. Before each case init skips it when no folder is set, and otherwise creates the folder
// that save writes into. The cases on stored applications take their row from richApplication, and
// the dialogs are reached through the main window, which therefore has to exist first.
QString outFolder() {
    return qEnvironmentVariable("FORNIXA_SCREENSHOTS");
}

// A failed QVERIFY here marks the test as failed but returns only from this helper, so the calling
// script goes on.
void save(QWidget& w, const QString& name) {
    QVERIFY(ScreenshotTour::picture(w).save(outFolder() + u'/' + name + QStringLiteral(".png")));
}

// An application of the demo month with members and both supplements.
qint64 richApplication(Desk& d) {
    // Without an ORDER BY any matching application may come back, so callers must not rely on a
    // particular one. It has SUMAE above 0, a filled FURNG and at least four rows in Oameni.
    return d.ctx.db
        ->scalar(QStringLiteral(
                     "SELECT c.NRCRT FROM Cereri c WHERE c.LUNACRT = ? AND c.SUMAE > 0 AND c.FURNG <> '' "
                     "AND (SELECT COUNT(*) FROM Oameni o WHERE o.NRCRT = c.NRCRT) >= 4 LIMIT 1"),
                 {d.ctx.workingMonthCode()})
        .toLongLong();
}

} // namespace

class ScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        if (outFolder().isEmpty()) QSKIP("FORNIXA_SCREENSHOTS is not set");
        QDir().mkpath(outFolder());
    }

    void addingWithEarlierApplicant() {
        Desk d(QString(), true);
        // The typed code belongs to a stored application, so the look-up shows its note. Its text
        // depends on the application found, hence the loose match.
        d.prompts.expectBalloon(QString(), QStringLiteral("CNPSol")).containing();
        const qint64 n = richApplication(d);
        QVERIFY(n > 0);
        const QString cnp =
            d.ctx.db->scalar(QStringLiteral("SELECT CNP FROM Cereri WHERE NRCRT = ?"), {n}).toString();
        TAddCerereF w(d.ctx);
        drive(
            w, [&] { return w.addApplication(); },
            [&] {
                // Ticked before the code is typed, so that the recount is already on when the
                // look-up brings the household over.
                tick(w, "Actualizare", true);
                QTest::keyClicks(part(w, "CNPSol"), cnp);
                // Keeps the window within a screen 1366 pixels wide.
                QVERIFY(w.width() <= 1366 && w.height() <= 740);
                save(w, QStringLiteral("TAddCerereF-adding"));
            });
    }

    void modifyingRejected() {
        Desk d(QString(), true);
        const qint64 n = richApplication(d);
        // The row is changed before the window opens because modifyApplication shows what is
        // stored.
        d.ctx.db->exec(
            QStringLiteral("UPDATE Cereri SET STATUT = 'RESPINS', MOTIVR = 'Venituri peste limita legala', "
                           "STCIV = 'UC', SITSCOL = 'G' WHERE NRCRT = ?"),
            {n});
        TAddCerereF w(d.ctx);
        drive(
            w, [&] { return w.modifyApplication(n); },
            [&] { save(w, QStringLiteral("TAddCerereF-modifying")); });
        // The second opening starts again from the stored RESPINS row. The switch to APROBAT
        // happens only on screen and shows the layout without the reason.
        drive(
            w, [&] { return w.modifyApplication(n); },
            [&] {
                part<QComboBox>(w, "StatutD")->setCurrentText(QStringLiteral("APROBAT"));
                save(w, QStringLiteral("TAddCerereF-approved"));
            });
    }

    void memberDialog() {
        Desk d(QString(), true);
        TAddCerereF w(d.ctx);
        TAddMembru& m = w.memberDialog();
        m.setMember(member(QStringLiteral("ŞTEFĂNESCU MĂRIUCA"), cnpBorn(2011, 4, 9, 3, false), 0, "copil"));
        // The picture has to be arranged before ask opens the dialog.
        whenOpened(m, [&] { save(m, QStringLiteral("TAddMembru")); });
        m.ask(QStringLiteral("Modificare membru"), 1);
    }

    void supplementDialog_data() {
        QTest::addColumn<bool>("electricity");
        QTest::newRow("electricity") << true;
        QTest::newRow("thermal") << false;
    }
    // The flag selects the kind, the supplier, the caption and the file suffix together, so the
    // two rows write separate pictures and neither replaces the other.
    void supplementDialog() {
        QFETCH(bool, electricity);
        Desk d(QString(), true);
        TAddCerereF w(d.ctx);
        TSelSupliment& s = w.supplementDialog();
        s.prepare(electricity ? SupplementKind::Electricity : SupplementKind::Thermal);
        s.setValues(
            {QStringLiteral("POPESCU ION"), cnpBorn(1970, 3, 4),
             electricity ? QStringLiteral("ENEL ENERGIE SA") : QStringLiteral("TERMOFICARE LOCALĂ SA"),
             QStringLiteral("1002003004"), QStringLiteral("RO005E123456789")},
            electricity);
        whenOpened(s, [&] {
            save(s, electricity ? QStringLiteral("TSelSupliment-E") : QStringLiteral("TSelSupliment-T"));
        });
        s.showWith(electricity ? QStringLiteral("Supliment Electrica") : QStringLiteral("Supliment Termica"));
    }
};

// Widgets need a full QApplication, which QTEST_MAIN creates.
QTEST_MAIN(ScreenshotsTest)
#include "ScreenshotsTest.moc"
