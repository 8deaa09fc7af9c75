// Qt's own dialogs and menus that the program opens, walked as a clerk meets them, with the
// program's translation installed as its start installs it: the file dialogs (to open and to save,
// with their list of files, its right-click menus and the message of a file that is not there),
// the folder dialog, the date pickers with their calendars, the right-click menus of the text and
// number fields, the input box. No English word of a list is seen anywhere, and every text Qt asked
// for in the walk has a translation.

#include "app/widgets/DateField.h"
#include "app/widgets/QtTranslation.h"
#include "app/widgets/RealPrompts.h"
#include "app/widgets/TErori.h"
#include "app/widgets/TNumericF.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace fx;

namespace {

// What a clerk would read as English in these dialogs.
const QStringList kEnglish = {"Look in",
                              "File name",
                              "Files of type",
                              "Cancel",
                              "Open",
                              "Save",
                              "Save As",
                              "Choose",
                              "Undo",
                              "Redo",
                              "Cut",
                              "Copy",
                              "Paste",
                              "Delete",
                              "Select All",
                              "Back",
                              "Forward",
                              "Parent Directory",
                              "Directory",
                              "Folder",
                              "New Folder",
                              "Create",
                              "List View",
                              "Detail View",
                              "Name",
                              "Size",
                              "Type",
                              "Kind",
                              "Date Modified",
                              "Modified",
                              "Computer",
                              "Recent Places",
                              "Show",
                              "hidden",
                              "Rename",
                              "Remove",
                              "Step up",
                              "Step down",
                              "bytes",
                              "KB",
                              "MB",
                              "KiB",
                              "File",
                              "Files",
                              "Drive",
                              "Sidebar",
                              "Enter a value",
                              "not found",
                              "Please",
                              "Yes",
                              "No",
                              "Close",
                              "OK ",
                              "Today",
                              "AM",
                              "PM",
                              "January",
                              "February",
                              "March",
                              "April",
                              "May",
                              "June",
                              "July",
                              "August",
                              "September",
                              "October",
                              "November",
                              "December",
                              "Jan",
                              "Feb",
                              "Mar",
                              "Apr",
                              "Jun",
                              "Jul",
                              "Aug",
                              "Sep",
                              "Oct",
                              "Nov",
                              "Dec",
                              "Monday",
                              "Tuesday",
                              "Wednesday",
                              "Thursday",
                              "Friday",
                              "Saturday",
                              "Sunday",
                              "Mon",
                              "Tue",
                              "Wed",
                              "Thu",
                              "Fri",
                              "Sat",
                              "Sun",
                              "Left",
                              "Right",
                              "Up",
                              "Down",
                              "Scroll",
                              "Page",
                              "Worksheet",
                              "document",
                              "text"};

// Every text a widget and what it holds show: captions, labels, buttons and their tips, menus,
// lists and their headers.
QStringList textsOf(QWidget* w) {
    // findChildren() goes down through all levels and takes hidden widgets too, so texts not yet
    // on screen are checked as well. Empty texts stay in the list: they match no English word, and
    // the weekday check in datePickers() counts on the gaps they leave.
    QStringList t;
    if (!w) return t;
    t << w->windowTitle() << w->toolTip();
    // An action without a tip of its own gives its text as the tip, so such an entry comes twice;
    // englishIn() drops repeated findings.
    const auto addMenu = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions)
            t << a->text() << a->toolTip();
    };
    addMenu(w->actions());
    for (QLabel* l : w->findChildren<QLabel*>())
        t << l->text();
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        t << b->text() << b->toolTip();
        // The menu is reached through its button, which finds it even when it is not a child of
        // the widget being read.
        if (auto* tb = qobject_cast<QToolButton*>(b); tb && tb->menu()) addMenu(tb->menu()->actions());
    }
    // Reads the entries behind the closed list too, not just the current one.
    for (QComboBox* c : w->findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i)
            t << c->itemText(i);
    for (QLineEdit* e : w->findChildren<QLineEdit*>())
        t << e->placeholderText();
    for (QMenu* m : w->findChildren<QMenu*>())
        addMenu(m->actions());
    for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* m = v->model();
        if (!m) continue;
        // In a file dialog the model reaches beyond the folder shown; counting from the view's
        // root keeps the reading to that folder.
        const QModelIndex root = v->rootIndex();
        for (int c = 0; c < m->columnCount(root); ++c)
            t << m->headerData(c, Qt::Horizontal).toString();
        // Stops at 50 rows so that a long list stays cheap; the test's own folder has four
        // entries. A cell gives its text and then its tip, which is empty when there is none.
        for (int r = 0; r < m->rowCount(root) && r < 50; ++r)
            for (int c = 0; c < m->columnCount(root); ++c)
                t << m->index(r, c, root).data().toString()
                  << m->index(r, c, root).data(Qt::ToolTipRole).toString();
    }
    return t;
}

// Gives one line for each word found, such as: Cut in "Cut". An empty result means that no word of
// the list was seen.
QStringList englishIn(const QStringList& texts) {
    QStringList found;
    for (QString text : texts) {
        // The mark of a shortcut key can stand inside a word: "Cu&t" would not match "Cut".
        text.remove(QLatin1Char('&'));
        for (const QString& word : kEnglish) {
            // The word must stand between characters other than A-Z and a-z, or at an end of the
            // text, and case counts. So "Directory" is not found in "Director", "No" not in "Nou",
            // and "Mar" not in "mar.". The entry "OK " carries a space, which lets a plain "OK"
            // button pass. Digits and accented letters count as the end of a word.
            const QRegularExpression re(QStringLiteral("(^|[^A-Za-z])") + QRegularExpression::escape(word) +
                                        QStringLiteral("($|[^A-Za-z])"));
            if (re.match(text).hasMatch()) found << word + QStringLiteral(" in \"") + text + QLatin1Char('"');
        }
    }
    found.removeDuplicates();
    return found;
}

// What Qt asked for and the program's translation did not give (installed first, it is asked last).
class Untranslated : public QTranslator {
public:
    // mutable because translate() is const in QTranslator, yet has to record here. A set, since Qt
    // asks for the same text many times.
    mutable QSet<QString> asked;
    // A QTranslator with no file loaded calls itself empty, and installTranslator() reports
    // failure for an empty one. This one has no file but must count as a working translator.
    bool isEmpty() const override { return false; }
    // Records a request as "context / source", with " / comment" added when there is one;
    // everythingAskedIsTranslated() picks out contexts by that beginning.
    QString translate(const char* context, const char* source, const char* comment, int) const override {
        asked.insert(QString::fromUtf8(context) + QStringLiteral(" / ") + QString::fromUtf8(source) +
                     (comment && *comment ? QStringLiteral(" / ") + QString::fromUtf8(comment) : QString()));
        // A null string tells Qt that there is no translation here, so the source text is shown
        // and englishIn() can still meet it on screen.
        return {};
    }
};

// The texts of the menu a right click opens on w (or that emitting its request opens).
QStringList contextMenuOf(QWidget* w, bool byRequest = false) {
    QStringList texts;
    // Set before the menu is asked for: a menu run with exec() returns only once it is closed, so
    // its texts have to be read, and the menu closed, from inside its own event loop.
    QTimer::singleShot(50, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                texts << a->text();
            menu->close();
        }
    });
    // A widget with the policy Qt::CustomContextMenu answers a right click by emitting this
    // signal, so emitting it directly has the same effect. Other widgets get the event itself,
    // with its position both in the widget and on the screen.
    if (byRequest) {
        emit w->customContextMenuRequested(QPoint(2, 2));
    } else {
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(4, 4), w->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(w, &e);
    }
    return texts;
}

} // namespace

// The order of the slots matters: Qt Test runs them as declared, and the last one judges what Qt
// asked for during the walks before it. Run alone, it would have next to nothing to look at. A new
// walk therefore belongs before everythingAskedIsTranslated().
class StandardDialogsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A member, so that it stays installed through all the slots and gathers over the whole walk;
    // init() does not clear it.
    Untranslated m_untranslated;
    // The texts met in the current test function or row, emptied by init() so that a finding is
    // reported where it was seen.
    QStringList m_seen;

    void see(const QStringList& texts) { m_seen += texts; }
    // Ten rounds of about 20 ms, some 200 ms in all. One pass over the events is not enough,
    // because the file dialog's model reads the folder in another thread and delivers its rows
    // later.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QTest::qWait(20);
        }
    }

private Q_SLOTS:
    void init() { m_seen.clear(); }

    void initTestCase() {
        // Qt asks the translator installed last first. In the opposite order this one would record
        // the texts that do have a translation too.
        QApplication::instance()->installTranslator(&m_untranslated);
        installQtTranslation(*QApplication::instance());
        m_untranslated.asked.clear(); // what was asked before the program's translation came
        // The subfolder Arhiva gives the lists an entry of the type "Director", also in the folder
        // dialog, where files are not what is chosen.
        QDir(m_dir.path()).mkpath(QStringLiteral("Documente/Arhiva"));
        for (const char* name : {"Documente/Situatie_Plati_14-12-2026_1.xls",
                                 "Documente/Referate_14-12-2026_1.rtf", "Documente/lista"}) {
            QFile f(m_dir.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 2000 bytes is the size that the file dialogs must later show as "2.0 KO".
            f.write(QByteArray(2000, 'x'));
        }
    }

    void fileDialogs_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("to open a file") << int(FileDialogKind::Open);
        QTest::newRow("to save a file") << int(FileDialogKind::Save);
        QTest::newRow("to choose a folder") << int(FileDialogKind::Folder);
    }
    void fileDialogs() {
        QFETCH(int, kind);
        const auto d =
            RealPrompts::fileDialog(nullptr, FileDialogKind(kind), QStringLiteral("Alegeti fisierul"),
                                    m_dir.filePath(QStringLiteral("Documente")),
                                    QStringLiteral("Fisiere Excel (*.xls);;Toate fisierele (*)"));
        // The view mode and the children searched below belong to QFileDialog, so the walk needs
        // Qt's own widgets; a native dialog of the desktop would offer no children to read.
        auto* files = static_cast<QFileDialog*>(d.get());
        // The detail view brings the columns for size, type and date, which are checked at the
        // end.
        files->setViewMode(QFileDialog::Detail);
        // show() returns at once, where exec() would hold the test until somebody closed the
        // dialog.
        d->show();
        settle();
        see(textsOf(d.get()));
        // The dialog holds a list view and a detail view and shows one at a time; the hidden one
        // is passed over, as a clerk could not right-click it.
        for (QAbstractItemView* v : d->findChildren<QAbstractItemView*>())
            if (v->isVisible() && v->contextMenuPolicy() == Qt::CustomContextMenu)
                see(contextMenuOf(v, true));
        // The header of the columns has a menu apart from that of the rows.
        for (QTreeView* t : d->findChildren<QTreeView*>())
            if (t->isVisible() && t->header()->contextMenuPolicy() == Qt::CustomContextMenu)
                see(contextMenuOf(t->header(), true));
        for (QLineEdit* e : d->findChildren<QLineEdit*>())
            if (e->isVisible()) see(contextMenuOf(e));
        if (FileDialogKind(kind) == FileDialogKind::Open) {
            // a name typed that is not there: the dialog's own message
            QStringList message;
            // Set before accept(), which does not return while the message is open. The active
            // modal widget is compared with the dialog itself, so that the dialog is not taken for
            // its own message and closed.
            QTimer::singleShot(100, [&] {
                if (QWidget* box = QApplication::activeModalWidget(); box && box != d.get()) {
                    message = textsOf(box);
                    box->close();
                }
            });
            // "fileNameEdit" is the name Qt gives the field inside its dialog; the other line
            // edits found there may belong to something else.
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("nu_exista.xls"));
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object. The direct connection runs it here and now, which means that message is
            // filled by the next line.
            QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
            QVERIFY2(!message.isEmpty(), "no message for a file that is not there");
            see(message);
        }
        const QStringList english = englishIn(m_seen);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));
        // the columns the program writes itself
        const QString seen = m_seen.join(QLatin1Char('|'));
        // The folder dialog is left out because the type and size of a file are not expected in
        // it.
        if (FileDialogKind(kind) != FileDialogKind::Folder) {
            QVERIFY2(seen.contains(QStringLiteral("Fisier XLS")), qPrintable(seen));
            QVERIFY(seen.contains(QStringLiteral("2.0 KO")));
        }
        QVERIFY(seen.contains(QStringLiteral("Director")));
        // The files and the subfolder were made at the start of this run, so their date of change
        // is today's.
        QVERIFY(seen.contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    }

    // The date pickers: the calendar in Romanian, the date still dd.MM.yyyy, the number fields'
    // point unchanged.
    void datePickers() {
        DateField date;
        date.setDate(QDate(2026, 12, 14));
        date.show();
        settle();
        QCOMPARE(date.text(), QStringLiteral("14.12.2026"));
        // The calendar is shown and read by itself, without a click on the field's arrow.
        QCalendarWidget* calendar = date.calendarWidget();
        calendar->show();
        settle();
        const QStringList texts = textsOf(calendar);
        see(texts);
        const QString all = texts.join(QLatin1Char('|'));
        QVERIFY2(all.contains(QStringLiteral("decembrie")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("ianuarie")), qPrintable(all)); // the month menu
        // This is the row of weekdays as textsOf() reads it: a day's text, then its empty tip,
        // joined by "|", which gives the doubled bars. The order also proves that the week begins
        // on Monday.
        QVERIFY2(all.contains(QStringLiteral("|lun.||mar.||mie.||joi||vin.||s\u00e2m.||dum.|")),
                 qPrintable(all));
        see(contextMenuOf(&date));
        TNumericF amount(QStringLiteral("Suma"), 7, 2, nullptr);
        amount.setValue(12.5);
        // The value is not filled up to "12.50" either, although the field was made with 2 as its
        // last number.
        QCOMPARE(amount.text(), QStringLiteral("12.5")); // a point, never a comma
        const QStringList english = englishIn(m_seen);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));
    }

    // The right-click menus of the text fields, and the input box.
    void textFieldsAndInputBox() {
        QLineEdit line;
        line.setText(QStringLiteral("POPESCU"));
        line.show();
        QPlainTextEdit text;
        text.setPlainText(QStringLiteral("O sugestie"));
        text.show();
        settle();
        see(contextMenuOf(&line));
        // A click on a scrolling text field lands on its viewport, which passes the event on to
        // the field, so the viewport is the one to ask.
        see(contextMenuOf(text.viewport()));
        QStringList box;
        // Set before inputBox(), which returns only once its box is closed. Without the close() at
        // the end the test would wait there for a person.
        QTimer::singleShot(100, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                box = textsOf(w);
                if (auto* e = w->findChild<QLineEdit*>()) see(contextMenuOf(e));
                w->close();
            }
        });
        TErori messages;
        RealPrompts prompts(messages);
        prompts.inputBox(QStringLiteral("Transmitere salvare"), QStringLiteral("Parola"), QString());
        // An empty list means that no modal box was open when the timer ran; the check for English
        // words would then pass without having read anything.
        QVERIFY(!box.isEmpty());
        see(box);
        const QStringList english = englishIn(m_seen);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));
    }

    // Every text Qt asked for along the walk has its translation.
    void everythingAskedIsTranslated() {
        QStringList asked;
        for (const QString& a : std::as_const(m_untranslated.asked))
            // the texts of file errors: the program shows the system's reasons in its own words
            if (!a.startsWith(QStringLiteral("QIODevice / "))) asked << a;
        // A set has no fixed order; sorting makes the report of a failure the same from run to
        // run. The texts are listed together, so one run shows them all.
        asked.sort();
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('\n'))));
    }
};

// The widgets need a QApplication, which QTEST_MAIN creates before the test object.
QTEST_MAIN(StandardDialogsTest)
#include "StandardDialogsTest.moc"
