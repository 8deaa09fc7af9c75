// The administration window opened from the main window: the county shows or hides the BACAU
// report at once, closing drops what was not saved, and a new server folder ends the program
// without the exit questions.

#include "app/TForm3.h"
#include "app/TForm4.h"
#include "store/CoreTables.h"
#include "store/dbf/DbfTable.h"
#include "support/DialogDriver.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace fx;

namespace {

// Runs the step once the administration window is the modal window, then closes it.
void whenAdministrationShows(std::function<void(TForm4*)> step) {
    // The cast is unchecked, so the name "TForm4" must match only a TForm4 widget. The step is
    // copied into the callback because it runs later, after this function has returned.
    test::whenShown("TForm4", [step](QWidget* w) {
        step(static_cast<TForm4*>(w));
        test::closeIfOpen(w);
    });
}

// Members are destroyed in reverse order: admin first, then form, then the context both were built
// on, and the folder last.
struct Shell {
    QTemporaryDir dir;
    test::ScriptedPrompts prompts;
    std::unique_ptr<test::TestContext> t;
    std::unique_ptr<TForm3> form;
    std::unique_ptr<TForm4> admin;

    Shell() {
        // The variable is process-wide, so each Shell points it at its own folder before the
        // context is built.
        qputenv("FORNIXA_SAVE_ROOTS", dir.path().toLocal8Bit());
        QDir().mkpath(dir.filePath(QStringLiteral("prog/Data")));
        ensureCoreTables(dir.filePath(QStringLiteral("prog/Data")));
        t = std::make_unique<test::TestContext>(dir.path(), prompts);
        form = std::make_unique<TForm3>(t->ctx);
        admin = std::make_unique<TForm4>(t->ctx, form.get());
        form->setAdministrationWindow(admin.get());
        form->unlock();
    }
    QAction* bacauItem() {
        return form->popupMenu1()->findChild<QAction*>(QStringLiteral("RaportAJPISBACAU1"));
    }
};

} // namespace

class FromMainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countyShowsTheBacauReportAtOnce() {
        Shell s;
        QVERIFY(!s.bacauItem()->isVisible());
        // Both flags start at the opposite of the expected value, so a step that never ran fails
        // the checks below.
        bool whileBacau = false, whileArad = true;
        whenAdministrationShows([&](TForm4* w) {
            auto* county = w->findChild<QComboBox*>(QStringLiteral("JudetC"));
            county->setCurrentText(QStringLiteral("BACAU"));
            whileBacau = s.bacauItem()->isVisible();
            county->setCurrentText(QStringLiteral("ARAD"));
            whileArad = s.bacauItem()->isVisible();
            // BACAU is chosen again so that the window closes with the item showing; left at ARAD,
            // the hidden item checked afterwards would prove nothing.
            county->setCurrentText(QStringLiteral("BACAU"));
            QTest::keyClick(county, Qt::Key_Escape); // not saved
        });
        s.form->openAdministration();
        QVERIFY(whileBacau);
        QVERIFY(!whileArad);
        QVERIFY(!s.bacauItem()->isVisible()); // the county chosen was never saved
        QCOMPARE(s.t->ctx.settings.judet, SettingsRecord::kNoCounty);
    }

    void newServerFolderEndsTheProgram() {
        Shell s;
        const QString server = s.dir.filePath(QStringLiteral("server"));
        QDir().mkpath(server);
        for (const QString& table :
             {QStringLiteral("Cereri"), QStringLiteral("Oameni"), QStringLiteral("Log")})
            dbf::DbfTable::create(server + u'/' + table + QStringLiteral(".dbf"), coreTableFields(table));
        s.form->show();
        // The answers are scripted before the window opens, since the click on the button asks for
        // them; verify() comes after it has closed.
        s.prompts.expectFolder().answer(server);
        s.prompts.expectMessage(QStringLiteral("Conectat la server"), {}).containing();
        whenAdministrationShows(
            [](TForm4* w) { w->findChild<QPushButton*>(QStringLiteral("ModiCaleB"))->click(); });
        s.form->openAdministration();
        s.prompts.verify();
        QVERIFY(!s.form->isVisible());
        // isHidden() asks about the button's own state. isVisible() would be false anyway here,
        // because its window is no longer visible.
        QVERIFY(s.form->findChild<QWidget*>(QStringLiteral("MBut1"))->isHidden()); // no exit questions
    }
};

QTEST_MAIN(FromMainWindowTest)
#include "FromMainWindowTest.moc"
