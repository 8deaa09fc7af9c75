// Every window of the program on a real X server (Xvfb, no window manager) the size of the town
// hall's smallest screens, 1024 x 768: the caption the desktop shows is the window's own, exactly;
// the window lies on the screen, and no button or field is cut off by it or by its window. The
// windows are those of the screenshot tour, so a window registered there is checked here too.

#include "app/Program.h"
#include "store/DataSetGenerator.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;

namespace {

// The caption the X server holds for the window (_NET_WM_NAME, as xprop prints it).
QString desktopCaption(QWidget& w) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(w.winId()), QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(5000)) return QStringLiteral("(xprop did not answer)");
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    static const QRegularExpression value(QStringLiteral("^_NET_WM_NAME\\(UTF8_STRING\\) = \"(.*)\"$"));
    const auto m = value.match(out);
    if (!m.hasMatch()) return QStringLiteral("(no caption: ") + out + u')';
    QString caption = m.captured(1);
    caption.replace(QStringLiteral("\\\""), QStringLiteral("\""))
        .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return caption;
}

// The part of the control that its window shows: its rectangle cut by every widget above it.
QRect shownPart(QWidget* c, QWidget& window) {
    QRect r(c->mapTo(&window, QPoint(0, 0)), c->size());
    for (QWidget* p = c->parentWidget(); p; p = p->parentWidget()) {
        r &= QRect(p == &window ? QPoint(0, 0) : p->mapTo(&window, QPoint(0, 0)), p->size());
        if (p == &window) break;
    }
    return r;
}

bool insideAScrollArea(QWidget* c, QWidget& window) {
    for (QWidget* p = c->parentWidget(); p && p != &window; p = p->parentWidget())
        if (qobject_cast<QAbstractScrollArea*>(p)) return true;
    return false;
}

// The columns of a table whose shown rows hold a text wider than the column (the clerk reads
// "OPR..." for a name): "header (needs N of M pixels)". A table wider than its view scrolls, and
// its columns count; a column the program hides does not.
QStringList cutColumns(QTableView& table) {
    QStringList cut;
    const QAbstractItemModel* model = table.model();
    if (!model || model->rowCount() == 0) return cut;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (table.isColumnHidden(c) || table.columnWidth(c) == 0) continue;
        // the widest cell of the rows shown, as the table's own delegate sizes it
        const int needs = static_cast<QAbstractItemView&>(table).sizeHintForColumn(c);
        if (needs > table.columnWidth(c))
            cut << QStringLiteral("%1 (needs %2 of %3 pixels)")
                       .arg(model->headerData(c, Qt::Horizontal).toString())
                       .arg(needs)
                       .arg(table.columnWidth(c));
    }
    return cut;
}

} // namespace

class DesktopWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyWindowFitsAndShowsItsOwnCaption() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(
            screen.width() <= 1024 && screen.height() <= 768,
            qPrintable(QStringLiteral("the screen is %1 x %2").arg(screen.width()).arg(screen.height())));

        QTemporaryDir dir;
        qputenv("FORNIXA_SAVE_ROOTS", dir.filePath(QStringLiteral("drives")).toLocal8Bit());
        test::ScriptedPrompts unused; // the program puts its own prompts in
        test::TestContext t(dir.path(), unused, {.tables = test::TestContext::Tables::Demo});
        t.ctx.dataStore().writeMissingTemplates();
        Program::setUpApplication();
        Program program(t.ctx, t.ctx.folders.program, t.ctx.folders.program + QStringLiteral("/fornixa"), {});

        QStringList faults;
        int windows = 0;
        program.visitWindows([&](const QString& name, QWidget& w) {
            ++windows;
            // a borderless window (the progress window) shows no caption
            const bool captioned = w.isWindow() &&
                                   !(w.windowType() == Qt::Popup || w.windowType() == Qt::ToolTip) &&
                                   !(w.windowFlags() & Qt::FramelessWindowHint);
            if (captioned) {
                const QString caption = desktopCaption(w);
                if (caption != w.windowTitle())
                    faults << QStringLiteral("%1: the desktop shows \"%2\" for \"%3\"")
                                  .arg(name, caption, w.windowTitle());
            }
            // the least the window can be must leave room for a title bar and a task bar too
            constexpr int kTitleAndTaskBar = 32 + 40;
            const QSize least = w.minimumSizeHint();
            if (captioned &&
                (least.width() > screen.width() || least.height() > screen.height() - kTitleAndTaskBar))
                faults << QStringLiteral("%1: needs at least %2 x %3, more than a 1024 x 768 desktop gives")
                              .arg(name)
                              .arg(least.width())
                              .arg(least.height());
            const QRect frame = w.frameGeometry();
            // the windows that open in the middle of the screen, whichever window they belong to
            static const QStringList centred{QStringLiteral("TForm1"),   QStringLiteral("TForm5"),
                                             QStringLiteral("TLogView"), QStringLiteral("TForm21"),
                                             QStringLiteral("TNetF"),    QStringLiteral("TErori")};
            if (centred.contains(name.section(u'-', 0, 0)) &&
                (frame.center() - screen.center()).manhattanLength() > 40)
                faults << QStringLiteral("%1: at %2,%3, not in the middle of the screen")
                              .arg(name)
                              .arg(frame.x())
                              .arg(frame.y());
            if (!screen.contains(frame))
                faults << QStringLiteral("%1: %2 x %3 at %4,%5 leaves the %6 x %7 screen")
                              .arg(name)
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(screen.width())
                              .arg(screen.height());
            for (QTableView* t : w.findChildren<QTableView*>()) {
                if (t->window() != &w || !t->isVisibleTo(&w)) continue;
                for (const QString& column : cutColumns(*t))
                    faults << QStringLiteral("%1: %2 cuts its texts in column %3")
                                  .arg(name, t->objectName(), column);
            }
            for (QWidget* c : w.findChildren<QWidget*>()) {
                if (c->window() != &w || !c->isVisibleTo(&w) || insideAScrollArea(c, w)) continue;
                if (!qobject_cast<QAbstractButton*>(c) && !qobject_cast<QLineEdit*>(c) &&
                    !qobject_cast<QComboBox*>(c) && !qobject_cast<QAbstractSpinBox*>(c))
                    continue;
                if (qobject_cast<QLineEdit*>(c) && (qobject_cast<QComboBox*>(c->parentWidget()) ||
                                                    qobject_cast<QAbstractSpinBox*>(c->parentWidget())))
                    continue; // the edit inside a drop-down or a date field
                const QRect shown = shownPart(c, w);
                const QRect onScreen(w.mapToGlobal(shown.topLeft()), shown.size());
                if (shown.size() != c->size() || !screen.contains(onScreen))
                    faults << QStringLiteral("%1: %2 \"%3\" is cut off (%4 x %5 of %6 x %7 shown)")
                                  .arg(name, c->objectName(),
                                       qobject_cast<QAbstractButton*>(c)
                                           ? qobject_cast<QAbstractButton*>(c)->text()
                                           : QString())
                                  .arg(onScreen.intersected(screen).width())
                                  .arg(onScreen.intersected(screen).height())
                                  .arg(c->width())
                                  .arg(c->height());
            }
        });
        QVERIFY(windows > 10);
        for (const QString& f : std::as_const(faults))
            qWarning("%s", qPrintable(f)); // the whole list: the failure message below is cut short
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QStringLiteral("%1 faults, the first: ").arg(faults.size()) + faults.value(0)));
    }
};

QTEST_MAIN(DesktopWindowsTest)
#include "DesktopWindowsTest.moc"
