// The working-period window and the month choosers, driven as the clerk does over a small data
// set of two months.

#include "register/ui/TPerioadaF.h"
#include "app/widgets/TNumericF.h"
#include "base/Months.h"
#include "period/WindowSteps.h"
#include "register/MonthList.h"
#include "register/ui/TAdaugaF.h"
#include "register/ui/TAddLuna.h"
#include "register/ui/TSelLuna.h"
#include "store/CoreTables.h"
#include "store/dbf/DbfTable.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace fx;
using fx::test::ScriptedPrompts;
using namespace fx::test::steps;

namespace {

// The year matters: the new-month dialog starts from the clock's year, 2026 in these tests, so
// choosing "11" there meets this very month.
const QString k11 = QStringLiteral("11.2026");
const QString k12 = QStringLiteral("12.2026");

// A data folder with the months 12.2026 and 11.2026 on the list, two applications with two
// members each in every month, and 12.2026 as the working month.
struct Fixture {
    // Folder and prompts are declared before the context that uses them. Members are destroyed in
    // reverse order, so both still exist while the context is taken down.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<test::TestContext> t;
    QStringList shown; // what LunaLucru was told

    // The order of the steps counts: tables and list file are complete on disk before the context
    // is made over them, and the working month is set last.
    explicit Fixture(const QStringList& months = {k12, k11}, const QString& working = k12) {
        // This is the place below the root where the context looks for its data; data() gives the
        // same folder once the context exists.
        const QString data = dir.filePath(QStringLiteral("prog/Data"));
        QDir().mkpath(data);
        ensureCoreTables(data);
        dbf::DbfTable c =
            dbf::DbfTable::open(data + QStringLiteral("/Cereri.dbf"), dbf::DbfTable::Mode::ReadWrite);
        dbf::DbfTable o =
            dbf::DbfTable::open(data + QStringLiteral("/Oameni.dbf"), dbf::DbfTable::Mode::ReadWrite);
        // Both counters run on across the months. With 12.2026 and 11.2026, applications 1 and 2
        // belong to December and 3 and 4 to November, with members 1 to 8.
        qint64 nrcrt = 0, nrom = 0;
        for (const QString& m : months)
            for (int i = 0; i < 2; ++i) {
                c.append(QVariantMap{{QStringLiteral("NRCRT"), ++nrcrt},
                                     {QStringLiteral("LUNACRT"), monthCode(m)}});
                for (int k = 0; k < 2; ++k)
                    o.append(QVariantMap{{QStringLiteral("NROM"), ++nrom}, {QStringLiteral("NRCRT"), nrcrt}});
            }
        // Without closing them here, the tables would stay open until the end of the constructor,
        // while the context already works on the same files.
        c.close();
        o.close();
        writeMonthList(data, months);
        t = std::make_unique<test::TestContext>(dir.path(), prompts);
        ctx().setWorkingMonth(working);
        // Connected only after the starting month is set, so that shown holds just the changes
        // made by the test itself. The function keeps a pointer to this fixture, which must
        // therefore stay where it was built.
        ctx().onWorkingMonthChanged = [this](const QString& m) { shown << m; };
    }
    AppContext& ctx() { return t->ctx; }
    QString data() { return ctx().folders.data; }
    // Reads the text from the data-set file, not the month the context holds in memory, so a test
    // can tell whether a change was really stored.
    QString storedWorkingMonth() {
        return ctx().files.readDataText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"));
    }
    // Applications carry the month as a number, so the text is turned into its code before it is
    // compared.
    int rowsOf(const QString& month) {
        return ctx()
            .db->scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = ?"), {monthCode(month)})
            .toInt();
    }
    // Counts the whole table whatever the month, so members left behind by a deleted application
    // would show up here.
    int members() { return ctx().db->scalar(QStringLiteral("SELECT COUNT(*) FROM Oameni")).toInt(); }
};

// Keeps the order of the combo box, which the tests compare with the order of the list file.
QStringList itemsOf(QComboBox* combo) {
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

// Only the first question names the month. A test must fill in %1 with the selected month, which
// proves that the window asks about the right one.
const QString kFirstQuestion = QStringLiteral("Doriti sa sterg luna %1\rcu toate cererile aferente?");
const QString kSecondQuestion =
    QStringLiteral("Daca aveti cereri pe luna aceasta,\rLE STERG DE TOT DE TOT !!!\rStergem totusi ?");

} // namespace

// The windows are modal, so each test sets up the prompts and the clerk's steps before opening
// one, and checks the results after it has closed.
class TPerioadaFTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnTheWorkingMonth_data() {
        QTest::addColumn<QString>("working");
        QTest::addColumn<QString>("selected");
        QTest::newRow("on the list") << k11 << k11;
        // A working month missing from the list is not added to it: the window opens with no
        // selection, just as with no working month.
        QTest::newRow("not on the list") << QStringLiteral("05.2026") << QString();
        QTest::newRow("none") << QString() << QString();
    }
    void opensOnTheWorkingMonth() {
        QFETCH(QString, working);
        QFETCH(QString, selected);
        Fixture f({k12, k11}, working);
        QStringList items;
        // The start value can't come from the window, so steps that never ran are told apart from
        // a combo box that is truly empty.
        QString current = QStringLiteral("?");
        // Values are copied out while the window is showing, since it no longer exists after this
        // call.
        inPeriodWindow(f.ctx(), [&](QWidget* w) {
            items = itemsOf(child<QComboBox>(w, "ComboBox1"));
            current = child<QComboBox>(w, "ComboBox1")->currentText();
        });
        QCOMPARE(items, (QStringList{k12, k11}));
        QCOMPARE(current, selected);
    }

    void addDuplicateChangesNothing() {
        Fixture f;
        // The message is scripted beforehand because it comes up while the window is running;
        // verify() afterwards shows that it did.
        f.prompts.expectBalloon(QStringLiteral("Luna aleasa exista deja!"), QStringLiteral("ComboBox1"));
        QStringList items;
        inPeriodWindow(f.ctx(), [&](QWidget* w) {
            addMonthThrough(w, QStringLiteral("11")); // 11.2026, the year of the clock
            items = itemsOf(child<QComboBox>(w, "ComboBox1"));
        });
        f.prompts.verify();
        QCOMPARE(items, (QStringList{k12, k11}));
        QCOMPARE(f.storedWorkingMonth(), k12);
        // Even a repeated notice of the same working month would fail here, as the list of notices
        // must be empty.
        QVERIFY(f.shown.isEmpty());
    }

    // The new month is the working month at once; giving up keeps it so, with the list file as it
    // was; saving writes the list with the new month on top.
    void addThenCloseOrSave_data() {
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("Renunta si inchide") << "BitBtn4" << QByteArray("12.2026\r\n11.2026\r\n");
        QTest::newRow("Escape") << "escape" << QByteArray("12.2026\r\n11.2026\r\n");
        QTest::newRow("Memoreaza si inchide") << "BitBtn5" << QByteArray("01.2026\r\n12.2026\r\n11.2026\r\n");
    }
    // The rows differ in the way the window is closed and in the list file that is left. The
    // working month is the same in all three, because adding has already set it.
    void addThenCloseOrSave() {
        QFETCH(QString, closeWith);
        QFETCH(QByteArray, list);
        Fixture f;
        QStringList items;
        inPeriodWindow(f.ctx(), [&](QWidget* w) {
            addMonthThrough(w, QStringLiteral("01"));
            items = itemsOf(child<QComboBox>(w, "ComboBox1"));
            QCOMPARE(child<QComboBox>(w, "ComboBox1")->currentText(), QStringLiteral("01.2026"));
            // The key goes to the combo box, as if the clerk were still in it, so Escape must also
            // close the window from there.
            if (closeWith == QLatin1String("escape"))
                QTest::keyClick(child<QComboBox>(w, "ComboBox1"), Qt::Key_Escape);
            else
                child<QPushButton>(w, closeWith.toLatin1().constData())->click();
        });
        QCOMPARE(items, (QStringList{QStringLiteral("01.2026"), k12, k11}));
        // The new month is checked in three places: the data-set file, the context in memory and
        // the notice sent to the display.
        QCOMPARE(f.storedWorkingMonth(), QStringLiteral("01.2026"));
        QCOMPARE(f.ctx().workingMonth(), QStringLiteral("01.2026"));
        // Only the last notice is compared, so saving may repeat the one already sent by adding.
        QCOMPARE(f.shown.last(), QStringLiteral("01.2026"));
        QFile file(monthListPath(f.data()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), list);
    }

    void saveMakesTheSelectionTheWorkingMonth() {
        Fixture f;
        inPeriodWindow(f.ctx(), [&](QWidget* w) {
            child<QComboBox>(w, "ComboBox1")->setCurrentText(k11);
            child<QPushButton>(w, "BitBtn5")->click();
        });
        QCOMPARE(f.storedWorkingMonth(), k11);
        // Compares the whole list: the display is told exactly once, by the save. Changing the
        // selection sends nothing.
        QCOMPARE(f.shown, QStringList{k11});
    }

    void deleteTheOnlyMonth() {
        // The only month on the list is also the working month, so deleting it has to leave the
        // program without any.
        Fixture f({k11}, k11);
        f.prompts.expectMessage(QStringLiteral("Stergere luna"), kFirstQuestion.arg(k11))
            .buttons(button::Yes | button::No)
            .kind(kind::Warning)
            .answer(result::Yes);
        f.prompts.expectMessage(QStringLiteral("Stergere luna"), kSecondQuestion)
            .kind(kind::Warning)
            .answer(result::Yes);
        // Belongs to the second click on the same button: with an empty list it must neither ask
        // the two questions nor delete anything.
        f.prompts.expectBalloon(QStringLiteral("Nu mai aveti ce sterge!"), QStringLiteral("BitBtn2"));
        inPeriodWindow(f.ctx(), [&](QWidget* w) {
            child<QPushButton>(w, "BitBtn2")->click();
            // The window shows the result at once, without being opened again.
            QCOMPARE(child<QComboBox>(w, "ComboBox1")->count(), 0);
            child<QPushButton>(w, "BitBtn2")->click(); // nothing left
        });
        f.prompts.verify();
        QVERIFY(!QFile::exists(monthListPath(f.data())));
        QVERIFY(f.storedWorkingMonth().isEmpty());
        // One notice with an empty text: the display has to be told that there is no working month
        // any more.
        QCOMPARE(f.shown, QStringList{QString()});
        QCOMPARE(f.rowsOf(k11), 0);
        QCOMPARE(f.members(), 0);
    }

    // The selected month goes even when it is not the working month; the first month left
    // becomes the working month.
    void deleteAMonthThatIsNotTheWorkingOne() {
        const QString k10 = QStringLiteral("10.2026");
        // The working month is last on the list and is not the one deleted. It still gives way to
        // 12.2026, the first month left, so keeping it would fail the test.
        Fixture f({k12, k11, k10}, k10);
        f.prompts.expectMessage(QStringLiteral("Stergere luna"), kFirstQuestion.arg(k11)).answer(result::Yes);
        f.prompts.expectMessage(QStringLiteral("Stergere luna"), kSecondQuestion).answer(result::Yes);
        QStringList items;
        QString selected;
        inPeriodWindow(f.ctx(), [&](QWidget* w) {
            child<QComboBox>(w, "ComboBox1")->setCurrentText(k11);
            child<QPushButton>(w, "BitBtn2")->click();
            items = itemsOf(child<QComboBox>(w, "ComboBox1"));
            selected = child<QComboBox>(w, "ComboBox1")->currentText();
            // This is the button that gives up and closes. The deletion stays all the same: the
            // list file, the tables and the working month are already changed when it is pressed.
            child<QPushButton>(w, "BitBtn4")->click();
        });
        f.prompts.verify();
        QCOMPARE(items, (QStringList{k12, k10}));
        QCOMPARE(selected, k12);
        QCOMPARE(f.storedWorkingMonth(), k12);
        QCOMPARE(readMonthList(f.data()), (QStringList{k12, k10}));
        QCOMPARE(f.rowsOf(k11), 0);
        QCOMPARE(f.rowsOf(k12), 2);
        QCOMPARE(f.rowsOf(k10), 2);
        // Three months with two applications of two members make 12; the deleted month takes 4 of
        // them.
        QCOMPARE(f.members(), 8);
    }

    void deleteAnsweredNo_data() {
        QTest::addColumn<bool>("yesToTheFirst");
        QTest::newRow("first question") << false;
        QTest::newRow("second question") << true;
    }
    // A "no" to either question must stop the deletion before the list, the tables or the working
    // month are touched.
    void deleteAnsweredNo() {
        QFETCH(bool, yesToTheFirst);
        Fixture f;
        f.prompts.expectMessage(QStringLiteral("Stergere luna"), kFirstQuestion.arg(k12))
            .answer(yesToTheFirst ? result::Yes : result::No);
        // The second question is scripted only after a "yes" to the first; after a "no" it must
        // not appear at all.
        if (yesToTheFirst)
            f.prompts.expectMessage(QStringLiteral("Stergere luna"), kSecondQuestion).answer(result::No);
        inPeriodWindow(f.ctx(), [&](QWidget* w) { child<QPushButton>(w, "BitBtn2")->click(); });
        f.prompts.verify();
        QCOMPARE(readMonthList(f.data()), (QStringList{k12, k11}));
        QCOMPARE(f.rowsOf(k12), 2);
        QCOMPARE(f.storedWorkingMonth(), k12);
    }

    // the imports ask for the other register's save; giving up changes nothing
    void importAsksForTheSave() {
        Fixture f;
        f.prompts.expectOpenFile(QStringLiteral("Alegeti o Salvare L416")).cancel();
        f.prompts.expectOpenFile(QStringLiteral("Alegeti o Salvare ASF")).cancel();
        // Both imports are tried in one window, so giving up the first file choice has to leave
        // the window open and usable for the second.
        inPeriodWindow(f.ctx(), [&](QWidget* w) {
            child<QAction>(w, "ImportVMG")->trigger();
            child<QAction>(w, "ImportASF")->trigger();
        });
        f.prompts.verify();
    }

    // The year of the new-month dialog: 2006 up to the year after the current one (2026 here).
    void newMonthYear_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("result");
        QTest::newRow("current year") << 2026 << "03.2026";
        QTest::newRow("next year") << 2027 << "03.2027";
        QTest::newRow("2006") << 2006 << "03.2006";
        QTest::newRow("2005") << 2005 << "";
        QTest::newRow("two years on") << 2028 << "";
    }
    void newMonthYear() {
        QFETCH(int, year);
        QFETCH(QString, result);
        Fixture f;
        TAdaugaF d(f.ctx());
        // An empty result stands for a refusal: the balloon at the year field is expected, and
        // ask() must return an empty text.
        if (result.isEmpty())
            f.prompts.expectBalloon(QStringLiteral("Anul este scris gresit!"), QStringLiteral("AnulE"));
        int shownYear = 0;
        // Set up before ask(), which doesn't return until the dialog has closed.
        whenShown("TAdaugaF", [&](QWidget* w) {
            auto* anul = child<TNumericF>(w, "AnulE");
            shownYear = int(anul->value());
            // The field takes no typing, but setValue still puts any number in. That is how the
            // test reaches the check behind the button with years such as 2005.
            QVERIFY(anul->isReadOnly());
            child<QComboBox>(w, "ComboBox1")->setCurrentText(QStringLiteral("03"));
            anul->setValue(year);
            child<QPushButton>(w, "BitBtn1")->click();
            // After a refused year the dialog is still open and would keep ask() waiting; after an
            // accepted one there is nothing left to close.
            closeIfOpen(w);
        });
        QCOMPARE(d.ask(), result);
        f.prompts.verify();
        QCOMPARE(shownYear, 2026);
    }

    // The chooser of another month: the list without the working month, read again each time.
    void otherMonthChooser() {
        Fixture f({QStringLiteral("01.2027"), k12, k11}, k12);
        // One chooser serves both calls below, so the second shows that the list is read again and
        // not kept from the first.
        TAddLuna chooser(f.ctx());
        QStringList items;
        whenShown("TAddLuna", [&](QWidget* w) {
            items = itemsOf(child<QComboBox>(w, "ComboBox1"));
            QCOMPARE(w->windowTitle(), QStringLiteral("Adaugare cereri din luna"));
            child<QComboBox>(w, "ComboBox1")->setCurrentText(k11);
            QTest::keyClick(child<QComboBox>(w, "ComboBox1"), Qt::Key_Return); // as "&Am ales luna"
            closeIfOpen(w);
        });
        QVERIFY(chooser.choose(QStringLiteral("Adaugare cereri din luna")));
        // The working month 12.2026 is left out, and the other two keep their order from the list
        // file.
        QCOMPARE(items, (QStringList{QStringLiteral("01.2027"), k11}));
        QCOMPARE(chooser.month(), k11);

        // only the working month on the list: nothing to choose
        writeMonthList(f.data(), {k12});
        f.prompts.expectBalloon(QStringLiteral("Alegeti mai intai o luna!"), QStringLiteral("ComboBox1"));
        whenShown("TAddLuna", [&](QWidget* w) {
            child<QPushButton>(w, "BitBtn1")->click();
            closeIfOpen(w);
        });
        // Same chooser, other title. With nothing to choose the button only shows the balloon, and
        // closing the window then counts as giving up.
        QVERIFY(!chooser.choose(QStringLiteral("Sterge cereri din luna")));
        f.prompts.verify();
    }

    // A year of 0 means that the row leaves the year field as it is. The last row sets 1999
    // without asking for the year, and it is accepted because the bounds apply only when the year
    // is asked.
    void paymentMonthChooser_data() {
        QTest::addColumn<bool>("askYear");
        QTest::addColumn<bool>("wholeYear");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("month"); // number for the season, name for the whole year
        QTest::newRow("Noiembrie") << false << false << 0 << 0 << true << "11";
        QTest::newRow("Decembrie") << false << false << 1 << 0 << true << "12";
        QTest::newRow("Ianuarie") << false << false << 2 << 0 << true << "01";
        QTest::newRow("Februarie") << false << false << 3 << 0 << true << "02";
        QTest::newRow("Martie") << false << false << 4 << 0 << true << "03";
        QTest::newRow("whole year, Iulie") << false << true << 6 << 0 << true << "Iulie";
        QTest::newRow("year 2010") << true << false << 0 << 2010 << true << "11";
        QTest::newRow("year 2026") << true << true << 11 << 2026 << true << "Decembrie";
        QTest::newRow("year 2009") << true << false << 0 << 2009 << false << "";
        QTest::newRow("next year") << true << false << 0 << 2027 << false << "";
        QTest::newRow("year not asked: not checked") << false << false << 0 << 1999 << true << "11";
    }
    void paymentMonthChooser() {
        QFETCH(bool, askYear);
        QFETCH(bool, wholeYear);
        QFETCH(int, index);
        QFETCH(int, year);
        QFETCH(bool, chosen);
        QFETCH(QString, month);
        Fixture f;
        TSelLuna d(f.ctx());
        // The year has a usable value before the window is ever shown, so a caller that doesn't
        // ask for it gets the current one.
        QCOMPARE(d.year(), 2026); // the current year when the window is made
        if (!chosen) f.prompts.expectBalloon(QStringLiteral("An incorect!"), QStringLiteral("AnulE"));
        // Starts as the opposite of what is expected, so the comparison at the end fails if the
        // window never appeared.
        bool yearShown = !askYear;
        whenShown("TSelLuna", [&](QWidget* w) {
            yearShown = child<TNumericF>(w, "AnulE")->isVisible();
            // Two combo boxes serve the two kinds of choice, and the index counts in the one used:
            // 0 is Noiembrie in the season list, while 6 is Iulie in the list of the whole year.
            child<QComboBox>(w, wholeYear ? "Luna12" : "PlLuna")->setCurrentIndex(index);
            if (year) child<TNumericF>(w, "AnulE")->setValue(year);
            child<QPushButton>(w, "BitBtn1")->click();
            closeIfOpen(w);
        });
        QCOMPARE(d.choose(askYear, wholeYear), chosen);
        f.prompts.verify();
        QCOMPARE(yearShown, askYear);
        // The season gives a month number and the whole year a month name. After a refusal the
        // month is not looked at.
        if (chosen) QCOMPARE(wholeYear ? d.monthName() : d.monthNumber(), month);
    }
};

// The windows are widgets, so this test needs a full QApplication, unlike the one for the month
// list.
QTEST_MAIN(TPerioadaFTest)
#include "TPerioadaFTest.moc"
