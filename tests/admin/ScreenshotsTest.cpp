// Renders the administration window and the month windows to PNG files for a look at them: set
// FORNIXA_SCREENSHOTS to a folder (tools/admin-shots does). Without it every case is skipped.

#include "app/ScreenshotTour.h"
#include "app/TForm4.h"
#include "register/ui/TAdaugaF.h"
#include "register/ui/TAddLuna.h"
#include "register/ui/TPerioadaF.h"
#include "register/ui/TSelLuna.h"
#include "store/CoreTables.h"
#include "store/DataSetGenerator.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"

#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace fx;

namespace {

QString outFolder() {
    return qEnvironmentVariable("FORNIXA_SCREENSHOTS");
}

// A QVERIFY that fails in here returns only from this helper: the case is marked as failed, but
// its remaining pictures are still taken.
void save(QWidget& w, const char* name) {
    w.adjustSize();
    w.show();
    QVERIFY(ScreenshotTour::picture(w).save(outFolder() + u'/' + QString::fromLatin1(name) +
                                            QStringLiteral(".png")));
}

} // namespace

class ScreenshotsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Declared before the context that is handed it, so it is destroyed after it; the same holds
    // for dir.
    test::ScriptedPrompts prompts;
    std::unique_ptr<test::TestContext> t;

private Q_SLOTS:
    void initTestCase() {
        // A skip in initTestCase keeps Qt Test from running the cases, so none of them meets the
        // null context.
        if (outFolder().isEmpty()) QSKIP("FORNIXA_SCREENSHOTS is not set");
        QDir().mkpath(outFolder());
        qputenv("FORNIXA_SAVE_ROOTS", dir.path().toLocal8Bit());
        DataSetGenerator::writeDemo(dir.filePath(QStringLiteral("prog/Data")));
        t = std::make_unique<test::TestContext>(dir.path(), prompts);
        // These machine values are written through the open context, then reopen() follows so that
        // the windows start from them.
        t->ctx.files.writeMachineText(QStringLiteral("SERVER"),
                                      QStringLiteral("//SERVER-PRIMARIE/Fornixa/Data"));
        t->ctx.files.writeMachineText(QStringLiteral("CALESALVARI"), QStringLiteral("D:/Salvari_Date"));
        t->reopen();
    }

    void administration() {
        TForm4 w(t->ctx);
        save(w, "TForm4");
        auto* menu = w.findChild<QMenu*>(QStringLiteral("ModeleMenu"));
        // The menu is never popped up, so it is given its size here before being grabbed; the
        // submenu below likewise.
        menu->adjustSize();
        QVERIFY(menu->grab().save(outFolder() + QStringLiteral("/TForm4-ModeleB.png")));
        QMenu* cerere = menu->actions().first()->menu();
        cerere->adjustSize();
        QVERIFY(cerere->grab().save(outFolder() + QStringLiteral("/TForm4-ModeleB-Cerere.png")));
        // 768 less 40 and 30 leaves at most 698 pixels of height for the window itself.
        QVERIFY2(w.width() <= 1366 && w.height() + 30 <= 768 - 40,
                 qPrintable(QStringLiteral("%1 x %2").arg(w.width()).arg(w.height())));
    }

    void workingPeriod() {
        TPerioadaF w(t->ctx);
        auto* list = w.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        // The months are put in by hand, so the picture does not depend on the months in the demo
        // data.
        list->addItems({QStringLiteral("12.2026"), QStringLiteral("11.2026")});
        save(w, "TPerioadaF");
    }

    void choosers() {
        TAdaugaF add(t->ctx);
        save(add, "TAdaugaF");
        TAddLuna other(t->ctx);
        // The timer is set before choose(), which blocks: the picture is taken from inside its
        // event loop, and reject() then lets it return.
        QTimer::singleShot(0, &other, [&] {
            save(other, "TAddLuna");
            other.reject();
        });
        other.choose(QStringLiteral("Adaugare cereri din luna"));
        TSelLuna season(t->ctx);
        save(season, "TSelLuna");
    }
};

QTEST_MAIN(ScreenshotsTest)
#include "ScreenshotsTest.moc"
