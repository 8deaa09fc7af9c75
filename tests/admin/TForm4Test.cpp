// The administration window driven as the clerk does, its messages through the scripted Prompts:
// the save with its refusals, the two folders, the templates, the recalculation and the password.

#include "app/TForm4.h"
#include "app/widgets/TNumericF.h"
#include "base/Months.h"
#include "register/InputChecks.h"
#include "store/CoreTables.h"
#include "store/Password.h"
#include "store/ProgramFolders.h"
#include "store/Templates.h"
#include "store/dbf/DbfTable.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;
using fx::test::ScriptedPrompts;

namespace {

// A program folder with empty core tables, its own machine folder and save drive.
struct Fixture {
    // The order of the members matters: they are destroyed from the last to the first, so the
    // context goes before the prompts it was given and the folder is removed at the end.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<test::TestContext> t;

    Fixture() {
        // The variable is set before the context is built and points below this fixture's own
        // temporary folder, so no real drive takes part. It is process-wide; cleanup() takes it
        // away after each case.
        qputenv("FORNIXA_SAVE_ROOTS", dir.filePath(QStringLiteral("drive")).toLocal8Bit());
        QDir().mkpath(dir.filePath(QStringLiteral("drive")));
        QDir().mkpath(dir.filePath(QStringLiteral("prog/Data")));
        // The tables are made before the context is built over the same root, so it starts with a
        // complete, empty data folder.
        ensureCoreTables(dir.filePath(QStringLiteral("prog/Data")));
        t = std::make_unique<test::TestContext>(dir.path(), prompts);
    }
    AppContext& ctx() { return t->ctx; }
    // Read from the context at each call, so a case that replaces folders.data gets the new folder
    // from here too.
    QString data() { return ctx().folders.data; }
    // Reads the SETARI value back through the files rather than from ctx().settings, so a case can
    // tell what was really stored from what is only in memory. The cases count an empty answer as
    // not stored.
    QString setting(const char* key) {
        return ctx().files.readDataText(QStringLiteral("SETARI"), QString::fromLatin1(key));
    }
    // The machine values, such as SERVER and CALESALVARI, are read by key alone, apart from the
    // SETARI section of the data folder.
    QString machine(const char* key) { return ctx().files.readMachineText(QString::fromLatin1(key)); }
    // a folder of its own under the fixture, made with the tables named
    QString folderWith(const QString& name, const QStringList& tables) {
        // Leaving a table out of the list is how serverFolder gets a folder that must be refused.
        // The fields come from coreTableFields, so the tables have the program's own structure.
        const QString f = dir.filePath(name);
        QDir().mkpath(f);
        for (const QString& table : tables)
            dbf::DbfTable::create(f + QLatin1Char('/') + table + QStringLiteral(".dbf"),
                                  coreTableFields(table));
        return f;
    }
};

// A missing control ends the whole run through qFatal. QVERIFY cannot be used here, because it
// returns without a value and this function must return a pointer; going on would mean using a
// null one.
template <class W> W* child(QWidget& w, const char* name) {
    W* c = w.findChild<W*>(QString::fromLatin1(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

// click() runs the button's handler before it returns, with all the prompts that handler raises.
// The expected prompts must therefore be set up before this call and verified after it.
void click(QWidget& w, const char* button) {
    child<QPushButton>(w, button)->click();
}

// A file that cannot be opened gives a text of its own instead of empty bytes, so a comparison
// that fails tells a missing file from an empty one.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The refusal rows build on this code: 13548147 differs from it only in the last digit, so that
// row tests the control digit and nothing else.
const QString kValidCode = QStringLiteral("13548146");

} // namespace

// Each case builds its own Fixture and window, so the cases share no files and no settings and can
// run in any order. The usual course is to set up the expected prompts, press the control, verify
// the prompts, then look at the stored values and at the window.
class TForm4Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // If the code were not valid, the save cases would fail for a reason that has nothing to do
    // with the window. A failure here stops the run before any of them.
    void initTestCase() { QVERIFY(isFiscalCode(kValidCode)); }
    // Runs after each case and after each data row, when the Fixture local to the case is already
    // destroyed.
    void cleanup() { qunsetenv("FORNIXA_SAVE_ROOTS"); }

    // Every control other parts find by name is there, the numeric ones with their limits.
    void controlsByName() {
        Fixture f;
        TForm4 w(f.ctx());
        QCOMPARE(w.windowTitle(), QStringLiteral("Administrare program"));
        // Looked up as plain QWidget, so this loop proves the names only; child() asks for the
        // exact type where a case uses the control.
        for (const char* name :
             {"UAT",        "Localit",     "ComboBox1", "CodFiscal", "JudetC",    "JudAbr",
              "CodJud",     "Edit7",       "SecretarN", "ContabilN", "IntocmitN", "DirectorN",
              "CaleServer", "CaleSalvari", "ModiCaleB", "DelCaleB",  "ModiSaveB", "DelSaveB",
              "ModeleB",    "Edit2",       "Edit3",     "RecalcB",   "MemoBut"})
            QVERIFY2(w.findChild<QWidget*>(QString::fromLatin1(name)), name);
        // With the loop below this makes 27 names: these five, then Lim1 to Lim11 and Cu1 to Cu11.
        QStringList numeric{QStringLiteral("IndL"), QStringLiteral("IndG"), QStringLiteral("IndT"),
                            QStringLiteral("IndE"), QStringLiteral("IndE2")};
        for (int i = 1; i <= 11; ++i)
            numeric << QStringLiteral("Lim%1").arg(i) << QStringLiteral("Cu%1").arg(i);
        for (const QString& name : numeric) {
            auto* e = w.findChild<TNumericF*>(name);
            QVERIFY2(e, qPrintable(name));
            QCOMPARE(e->maskInt(), 4);
            QCOMPARE(e->maskZec(), 0);
        }
        // The captions stop at 10 while the limits go to 11. A caption repeats the limit of the
        // same number, as saveStoresTheRecord shows with Lim1 and Cap1.
        for (int i = 1; i <= 10; ++i)
            QVERIFY(w.findChild<QLabel*>(QStringLiteral("Cap%1").arg(i)));
        // The names come from the window's own table of templates, so a template added there is
        // checked here without a change to this case.
        for (const TForm4::Template& t : TForm4::templates()) {
            QVERIFY2(w.findChild<QAction*>(t.editName), qPrintable(t.editName));
            QVERIFY2(w.findChild<QAction*>(t.resetName), qPrintable(t.resetName));
        }
        QCOMPARE(child<QLineEdit>(w, "Edit2")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(w, "Localit")->maxLength(), 32);
        QCOMPARE(child<QLineEdit>(w, "CodFiscal")->maxLength(), 16);
    }

    // The window, its title bar and a task bar fit a 1366 x 768 screen.
    void fitsTheSmallestScreen() {
        Fixture f;
        TForm4 w(f.ctx());
        // The size hint is taken without showing the window, so the result does not depend on the
        // screen the test runs on.
        const QSize size = w.sizeHint();
        // With 30 pixels for the title bar and 40 for the task bar, the window may be at most 698
        // high. The real size is printed when the check fails.
        QVERIFY2(size.width() <= 1366 && size.height() + 30 + 40 <= 768,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    }

    // The first failing check decides, with its balloon at its field; nothing is saved and the
    // window stays open.
    void saveRefusalsInOrder_data() {
        QTest::addColumn<QString>("localit");
        // The index in the JudetC list, where -1 means that no county is chosen.
        QTest::addColumn<int>("county");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("balloon");
        QTest::addColumn<QString>("control");
        // All three fields are wrong here and only the name is reported, which fixes its check as
        // the first one.
        QTest::newRow("everything missing") << "" << -1 << ""
                                            << "Nu ati completat numele UAT!"
                                            << "Localit";
        // The text is not empty as typed, but nothing is left of it once blanks and quotes are
        // taken away. County and code are good, so only the name can be the cause.
        QTest::newRow("name of blanks and quotes")
            << " \"  \" " << 3 << kValidCode << "Nu ati completat numele UAT!"
            << "Localit";
        // The code "x" would be refused as well; the county balloon proves that the county is
        // checked before the code.
        QTest::newRow("no county") << "PADURENI" << -1 << "x"
                                   << "Nu ati ales Judetul!"
                                   << "JudetC";
        // Blanks alone count as a code not written, with a message different from that of a wrong
        // code.
        QTest::newRow("no fiscal code") << "PADURENI" << 3 << "   "
                                        << "Nu ati scris Codul Fiscal!"
                                        << "CodFiscal";
        QTest::newRow("wrong control digit") << "PADURENI" << 3 << "13548147"
                                             << "Cod Fiscal incorect!"
                                             << "CodFiscal";
        // Something is written, so the code is not missing, but it holds no digits to check and is
        // refused as incorrect.
        QTest::newRow("letters only") << "PADURENI" << 3 << "RO"
                                      << "Cod Fiscal incorect!"
                                      << "CodFiscal";
    }
    void saveRefusalsInOrder() {
        QFETCH(QString, localit);
        QFETCH(int, county);
        QFETCH(QString, code);
        QFETCH(QString, balloon);
        QFETCH(QString, control);
        Fixture f;
        TForm4 w(f.ctx());
        w.show();
        // The fields are set directly, not typed, so the text reaches the save exactly as the row
        // gives it, blanks and quotes included.
        child<QLineEdit>(w, "Localit")->setText(localit);
        child<QComboBox>(w, "JudetC")->setCurrentIndex(county);
        child<QLineEdit>(w, "CodFiscal")->setText(code);
        f.prompts.expectBalloon(balloon, control);
        click(w, "MemoBut");
        f.prompts.verify();
        QVERIFY(w.isVisible());
        // One value from the fields above and one from the table of limits: a refused save must
        // not leave a part of the record behind. Both are empty in a new fixture.
        QVERIFY(f.setting("PRIMARIA").isEmpty());
        QVERIFY(f.setting("Lim1").isEmpty());
    }

    // What the clerk typed reaches the settings file and the record: the name in capitals and
    // cleaned, the fiscal code with its letters, the county code from the county, the table.
    void saveStoresTheRecord() {
        Fixture f;
        TForm4 w(f.ctx());
        // Records the signal with its bool argument. takeLast() below also removes the entry it
        // reads, so each check looks at the signal of the latest change of county.
        QSignalSpy county(&w, &TForm4::countyChanged);
        w.show();
        // in the letters the tables and documents hold: a comma-below letter as its cedilla twin,
        // a letter of no code page of theirs not taken
        child<QLineEdit>(w, "Localit")->insert(QStringLiteral("ș"));
        // insert() is validated as typing is, while setText() would pass by the validator and let
        // the letter in.
        child<QLineEdit>(w, "Localit")->insert(QStringLiteral("ж"));
        QCOMPARE(child<QLineEdit>(w, "Localit")->text(), QStringLiteral("Ş"));
        child<QLineEdit>(w, "Localit")->clear();
        // Real key presses show that capitals are made while typing. The extra blanks stay in the
        // field and go only at the save.
        QTest::keyClicks(child<QLineEdit>(w, "Localit"), QStringLiteral("  padureni   de sus "));
        QCOMPARE(child<QLineEdit>(w, "Localit")->text(), QStringLiteral("  PADURENI   DE SUS "));
        child<QLineEdit>(w, "CodFiscal")->setText(QStringLiteral("  RO 1354 8146 "));
        child<QComboBox>(w, "JudetC")->setCurrentIndex(3); // BACAU
        QCOMPARE(county.takeLast().at(0).toBool(), true);
        // The code comes with the choice of the county: index 3 gives "04", and index 1 further
        // down is stored as "02".
        QCOMPARE(child<QLineEdit>(w, "CodJud")->text(), QStringLiteral("04"));
        // Emptied by hand so that the "02" found after the save can only come from the county
        // chosen next, not from an old text in the field.
        child<QLineEdit>(w, "CodJud")->clear();
        child<QComboBox>(w, "JudetC")->setCurrentIndex(1); // ARAD
        QCOMPARE(county.takeLast().at(0).toBool(), false);
        QCOMPARE(child<QComboBox>(w, "JudAbr")->currentText(), QStringLiteral("AR"));
        // The double blank is there to be reduced to one: "ION  POP" is stored under PRIMAR as
        // "ION POP".
        child<QLineEdit>(w, "Edit7")->setText(QStringLiteral("ION  POP"));
        auto* lim1 = child<TNumericF>(w, "Lim1");
        // Without the selection the typed digits would be added to the number already in the field
        // instead of replacing it.
        lim1->selectAll();
        QTest::keyClicks(lim1, QStringLiteral("210"));
        // The caption follows the limit as it is typed, before any save.
        QCOMPARE(child<QLabel>(w, "Cap1")->text(), QStringLiteral("210"));
        child<TNumericF>(w, "Cu11")->setText(QStringLiteral("30"));
        child<TNumericF>(w, "IndE2")->setText(QStringLiteral("80"));

        click(w, "MemoBut");
        // An accepted save closes the window, and the result tells the caller that the record was
        // stored.
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(f.setting("PRIMARIA"), QStringLiteral("PADURENI DE SUS"));
        // Only the outer blanks are removed: "  RO 1354 8146 " keeps its letters and the blanks
        // inside.
        QCOMPARE(f.setting("SIRUES"), QStringLiteral("RO 1354 8146"));
        QCOMPARE(f.setting("JUDET"), QStringLiteral("ARAD"));
        QCOMPARE(f.setting("CODJUD"), QStringLiteral("02"));
        QCOMPARE(f.setting("PRIMAR"), QStringLiteral("ION POP"));
        // The arrays count from 0 and the controls from 1, so Lim1 is lim[0] and Cu11 is cu[10].
        QCOMPARE(f.ctx().settings.lim[0], 210.0);
        QCOMPARE(f.ctx().settings.cu[10], 30.0);
        QCOMPARE(f.ctx().settings.indE2, 80);
        // The record in memory must equal one read afresh from the files. This covers the fields
        // not named above, and catches a value that was kept in memory but not written.
        QCOMPARE(f.ctx().settings, SettingsRecord::load(f.ctx().files));
        // the window shows the saved record again for its next opening
        QCOMPARE(child<QLineEdit>(w, "Localit")->text(), QStringLiteral("PADURENI DE SUS"));
    }

    // Escape closes without saving; the edits are gone at the next opening.
    void escapeDropsTheEdits() {
        Fixture f;
        f.ctx().files.writeDataText(QStringLiteral("SETARI"), QStringLiteral("PRIMARIA"),
                                    QStringLiteral("PADURENI"));
        // The value was written behind the context's back, so the record is loaded again before
        // the window is built from it.
        f.ctx().settings = SettingsRecord::load(f.ctx().files);
        TForm4 w(f.ctx());
        w.show();
        child<QLineEdit>(w, "Localit")->setText(QStringLiteral("ALTA"));
        child<TNumericF>(w, "Cu1")->setText(QStringLiteral("999"));
        // The key goes to the edit field that has just been changed, so this also proves that the
        // field does not keep Escape for itself.
        QTest::keyClick(child<QLineEdit>(w, "Localit"), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(f.setting("PRIMARIA"), QStringLiteral("PADURENI"));
        // The same window object is looked at after closing: its fields must already hold the
        // stored values again, since it can be opened once more.
        QCOMPARE(child<QLineEdit>(w, "Localit")->text(), QStringLiteral("PADURENI"));
        // No Cu1 was written to the settings, so 250 is the value the record gives when the
        // setting is missing.
        QCOMPARE(child<TNumericF>(w, "Cu1")->text(), QStringLiteral("250"));
        QCOMPARE(f.ctx().settings.localit, QStringLiteral("PADURENI"));
    }

    void enterMovesToTheNextField() {
        Fixture f;
        TForm4 w(f.ctx());
        w.show();
        w.activateWindow();
        // Focus exists only in the active window, and activation can come late from the window
        // system. Without the wait focusWidget() could still be null.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* localit = child<QLineEdit>(w, "Localit");
        localit->setFocus();
        QTest::keyClick(localit, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child<QComboBox>(w, "ComboBox1"));
        // Enter is sent to whatever holds the focus, so the path is followed step by step:
        // Localit, ComboBox1, CodFiscal.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "CodFiscal"));
        // A second path, through the password fields. It ends with the focus on MemoBut, which
        // must be reached but not pressed.
        auto* edit2 = child<QLineEdit>(w, "Edit2");
        edit2->setFocus();
        QTest::keyClick(edit2, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "Edit3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child<QPushButton>(w, "MemoBut"));
        QVERIFY(w.isVisible()); // no button was pressed on the way
    }

    void serverFolder_data() {
        // The rows hold key words instead of paths, because the folders exist only once the
        // Fixture of the row is built.
        QTest::addColumn<QString>("choice"); // "local", "LOCAL", "local/", "two tables", "cancel", "server/"
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("ends");
        QTest::newRow("the local data folder") << "local"
                                               << "Selectare Cale salvari" << false;
        QTest::newRow("the local data folder in capitals") << "LOCAL"
                                                           << "Selectare Cale salvari" << false;
        QTest::newRow("the local data folder with a separator") << "local/"
                                                                << "Selectare Cale salvari" << false;
        QTest::newRow("no Log.dbf") << "two tables"
                                    << "Conectare server" << false;
        QTest::newRow("cancelled") << "cancel"
                                   << "" << false;
        QTest::newRow("the three tables") << "server/"
                                          << "Conectat la server" << true;
    }
    void serverFolder() {
        QFETCH(QString, choice);
        QFETCH(QString, title);
        QFETCH(bool, ends);
        Fixture f;
        // The accepted folder has all three tables, while the partial one lacks only Log, so the
        // refusal can come from that table alone.
        const QString server = f.folderWith(QStringLiteral("server"), {"Cereri", "Oameni", "Log"});
        const QString partial = f.folderWith(QStringLiteral("partial"), {"Cereri", "Oameni"});
        QString chosen;
        if (choice == QLatin1String("local")) chosen = f.data();
        // The local folder must be recognised whatever the case of its letters, and with a
        // separator at its end in the next row.
        if (choice == QLatin1String("LOCAL")) chosen = f.data().toUpper();
        if (choice == QLatin1String("local/")) chosen = f.data() + QLatin1Char('/');
        if (choice == QLatin1String("two tables")) chosen = partial;
        if (choice == QLatin1String("server/")) chosen = server + QLatin1Char('/');
        TForm4 w(f.ctx());
        w.show();
        // Only the "cancel" row leaves chosen empty. It expects no message at all, just the folder
        // question given up.
        if (chosen.isEmpty())
            f.prompts.expectFolder(QStringLiteral("Indicati baza de date din retea")).cancel();
        else
            f.prompts.expectFolder(QStringLiteral("Indicati baza de date din retea")).answer(chosen);
        // The comparison tells capitals from small letters, so "LOCAL" needs its own test beside
        // the prefix, which covers "local" and "local/".
        if (choice.startsWith(QLatin1String("local")) || choice == QLatin1String("LOCAL"))
            f.prompts.expectMessage(title, QStringLiteral("Nu puteti salva aici!")).kind(kind::Error);
        // The message names the folder exactly as it was chosen, so the path is put into the
        // expected text.
        if (choice == QLatin1String("two tables"))
            f.prompts
                .expectMessage(title, QStringLiteral("Baza de date ") + partial +
                                          QStringLiteral("\rNU este corecta!\rVerificati ce-ati ales!"))
                .kind(kind::Error);
        if (ends)
            f.prompts
                .expectMessage(title,
                               QStringLiteral("Conectarea la server a reusit!\rPorniti programul din nou !"))
                .kind(kind::Information);
        click(w, "ModiCaleB");
        f.prompts.verify();
        // A new server takes effect only at the next start, so success closes the window and asks
        // for the program to end. After a refusal or a cancel the window stays open and the
        // program goes on.
        QCOMPARE(w.programMustEnd(), ends);
        QCOMPARE(w.isVisible(), !ends);
        // The path is chosen with a separator at its end and must be stored without it. In the
        // other rows nothing is stored and the label shows "-".
        QCOMPARE(f.machine("SERVER"), ends ? server : QString());
        QCOMPARE(child<QLabel>(w, "CaleServer")->text(), ends ? server : QStringLiteral("-"));
    }

    void serverFolderRemoved() {
        Fixture f;
        {
            // The first window lives in a block of its own: it is built without a server and is
            // gone before the setting is written, so the second window starts from the new record.
            TForm4 w(f.ctx());
            w.show();
            f.prompts.expectBalloon(QStringLiteral("Nu aveti ce sterge."), QStringLiteral("CaleServer"));
            click(w, "DelCaleB");
            f.prompts.verify();
        }
        // Written directly and not through the window, so the folder does not have to exist for
        // the disconnection to be tested.
        f.ctx().files.writeMachineText(QStringLiteral("SERVER"), QStringLiteral("/srv/fornixa"));
        f.ctx().settings = SettingsRecord::load(f.ctx().files);
        TForm4 w(f.ctx());
        w.show();
        const QString question = QStringLiteral("Doriti sa va deconectati de la server?");
        // First the answer No: the path must stay and the program must not be told to end.
        f.prompts.expectMessage(QStringLiteral("Stergere cale server"), question).answer(result::No);
        click(w, "DelCaleB");
        QCOMPARE(f.machine("SERVER"), QStringLiteral("/srv/fornixa"));
        QVERIFY(!w.programMustEnd());
        // With Yes two prompts follow each other, the question and then the notice that the
        // program must be started again.
        f.prompts.expectMessage(QStringLiteral("Stergere cale server"), question).answer(result::Yes);
        f.prompts.expectMessage(
            QStringLiteral("Deconectat de la server"),
            QStringLiteral("Sunteti deconectat de la server!\rPorniti programul din nou !"));
        click(w, "DelCaleB");
        f.prompts.verify();
        // The removed server path reads back as empty, unlike the save path, which is stored as
        // "-" when it is switched off.
        QVERIFY(f.machine("SERVER").isEmpty());
        QVERIFY(w.programMustEnd());
        QVERIFY(!w.isVisible());
    }

    void autoSaveFolder() {
        Fixture f;
        const QString target = f.dir.filePath(QStringLiteral("saves"));
        QDir().mkpath(target);
        QFile clerks(target + QStringLiteral("/test.txt")); // a file of the clerk's, never touched
        // The result of write() is the number of bytes, 5 for "notes"; the content is compared
        // again once the folder has been accepted.
        QVERIFY(clerks.open(QIODevice::WriteOnly) && clerks.write("notes") == 5);
        clerks.close();
        // The parent of this path is an ordinary file, made on the next line, so the folder cannot
        // be created or written by any user, whatever their rights.
        const QString blocked = f.dir.filePath(QStringLiteral("drive/file.txt")) + QStringLiteral("/saves");
        QFile(f.dir.filePath(QStringLiteral("drive/file.txt"))).open(QIODevice::WriteOnly);

        TForm4 w(f.ctx());
        w.show();
        f.prompts.expectFolder(QStringLiteral("Indicati calea salvarilor automate")).answer(blocked);
        f.prompts.expectMessage(QStringLiteral("Stabilire cale salvari"),
                                QStringLiteral("Nu pot scrie in ") + blocked +
                                    QStringLiteral(" !\rAlegeti alta cale, unde sa pot scrie!"));
        click(w, "ModiSaveB");
        // the data folder itself: the saves would go into every later save
        f.prompts.expectFolder().answer(f.ctx().folders.data);
        f.prompts
            .expectMessage(QStringLiteral("Selectare Cale salvari"), QStringLiteral("Nu puteti salva aici!"))
            .kind(kind::Error);
        click(w, "ModiSaveB");
        // The separator at the end is dropped: the message, the machine value and the record in
        // memory all hold the path without it.
        f.prompts.expectFolder().answer(target + QLatin1Char('/'));
        f.prompts.expectMessage(QStringLiteral("Salvari automate"),
                                QStringLiteral("Calea pentru Salvari Automate este acum \r") + target + u'.');
        click(w, "ModiSaveB");
        f.prompts.verify();
        QCOMPARE(f.machine("CALESALVARI"), target);
        QCOMPARE(f.ctx().settings.caleSalvari, target);
        // Whatever the window does to find out whether it can write there, no file of its own may
        // stay behind beside the clerk's.
        QCOMPARE(QDir(target).entryList(QDir::Files), QStringList{QStringLiteral("test.txt")});
        QCOMPARE(fileBytes(target + QStringLiteral("/test.txt")), QByteArray("notes"));

        f.prompts
            .expectMessage(QStringLiteral("Stergere cale salvari"),
                           QStringLiteral("Doriti sa dezactivati salvarea automata?"))
            .answer(result::Yes);
        f.prompts.expectMessage(QStringLiteral("Salvare Automata"),
                                QStringLiteral("Salvarea automata a fost dezactivata!"));
        click(w, "DelSaveB");
        // The second press finds nothing to switch off and gives a balloon instead of the
        // question, as DelCaleB does without a server.
        f.prompts.expectBalloon(QStringLiteral("Salvarea automata este deja dezactivata."),
                                QStringLiteral("CaleSalvari"));
        click(w, "DelSaveB");
        f.prompts.verify();
        QCOMPARE(f.machine("CALESALVARI"), QStringLiteral("-"));

        // working on a server folder, automatic saves are the server's business
        f.ctx().folders.data = f.folderWith(QStringLiteral("server"), {"Cereri", "Oameni", "Log"});
        f.prompts
            .expectMessage(QStringLiteral("Salvare Automata"),
                           QStringLiteral("Numai Serverul poate salva automat!"))
            .kind(kind::Error);
        click(w, "ModiSaveB");
        f.prompts.verify();
    }

    void editTemplate() {
        Fixture f;
        // The window is not shown: the menu actions are triggered directly and work without it
        // being visible.
        TForm4 w(f.ctx());
        f.prompts
            .expectMessage(
                QStringLiteral("Modificare formulare"),
                QStringLiteral("Dupa modificare, apasati SAVE!\rNu modificati textul dintre "
                               "parantezele patrate!\rParantezele patrate vor fi inlocuite cu valori "
                               "la listare!"))
            .kind(kind::Warning);
        // The request to open the file goes to the scripted prompts, so no word processor is
        // started during the test.
        f.prompts.expectOpenInDesktop(f.data() + QStringLiteral("/Referat.rtf"));
        child<QAction>(w, "EditReferat")->trigger();
        f.prompts.verify();
        QVERIFY(QFile::exists(f.data() + QStringLiteral("/Referat.rtf"))); // written when it was missing
    }

    // A template open in another program (its office lock file beside it) is not restored; once
    // closed it is, with the program's original.
    void restoreTemplate() {
        Fixture f;
        const QString path = f.data() + QStringLiteral("/Referat.rtf");
        const QString lock = f.data() + QStringLiteral("/.~lock.Referat.rtf#");
        QFile file(path);
        // A text that surely differs from the program's model, so the later comparisons can tell
        // whether the file was replaced.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{\\rtf1 clerk's own}") > 0);
        file.close();
        // The lock file stays empty: its presence under this name, built from the name of the
        // template, is what marks the template as open.
        QFile lockFile(lock);
        QVERIFY(lockFile.open(QIODevice::WriteOnly));
        lockFile.close();
        const QString question = QStringLiteral(
            "Doriti readucerea modelului de Referat la forma initiala?\r( Acesta trebuie sa fie inchis! )");

        TForm4 w(f.ctx());
        // The clerk is asked first and the lock is looked at only after a Yes, so both prompts are
        // expected, in this order.
        f.prompts.expectMessage(QStringLiteral("Refacere model"), question).answer(result::Yes);
        f.prompts
            .expectMessage(
                QStringLiteral("Initializare model"),
                QStringLiteral("\rModelul de Referat este deschis!\rInchideti-l si mai incercati odata!"))
            .kind(kind::Error);
        child<QAction>(w, "RefaReferat")->trigger();
        f.prompts.verify();
        QCOMPARE(fileBytes(path), QByteArray("{\\rtf1 clerk's own}"));

        QVERIFY(QFile::remove(lock));
        // The lock is gone now, so No is the only reason left for the file to stay as it is.
        f.prompts.expectMessage(QStringLiteral("Refacere model"), question).answer(result::No);
        child<QAction>(w, "RefaReferat")->trigger();
        QCOMPARE(fileBytes(path), QByteArray("{\\rtf1 clerk's own}"));
        f.prompts.expectMessage(QStringLiteral("Refacere model"), question).answer(result::Yes);
        f.prompts
            .expectMessage(QStringLiteral("Refacere Model"),
                           QStringLiteral("\rModelul de Referat a fost refacut!"))
            .kind(kind::Information);
        child<QAction>(w, "RefaReferat")->trigger();
        f.prompts.verify();
        // The restored file must equal the model carried in the program byte for byte.
        QCOMPARE(fileBytes(path), resourceBytes(QStringLiteral("REFERAT"), QStringLiteral("MODEL")));
    }

    // A template the program does not carry: the clerk's copy is all there is and stays.
    void restoreWithoutOriginalKeepsTheCopy() {
        // Points into the list that templates() gives, so that list must outlive the loop. It
        // stays null when each template has its original.
        const TForm4::Template* missing = nullptr;
        for (const TForm4::Template& t : TForm4::templates())
            for (const TemplateFile& carried : dataFolderTemplates())
                if (!missing && carried.fileName == t.fileName && !hasResource(carried.type, carried.name))
                    missing = &t;
        // There is nothing to test when no original is missing, so the case is skipped rather than
        // passed.
        if (!missing) QSKIP("the program carries every template");
        Fixture f;
        const QString path = f.data() + QLatin1Char('/') + missing->fileName;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("clerk's") == 7);
        file.close();
        TForm4 w(f.ctx());
        // The error comes at once, without the question of restoreTemplate, as there is nothing
        // the clerk could agree to.
        f.prompts
            .expectMessage(QStringLiteral("Refacere model"),
                           QStringLiteral("\rProgramul nu are modelul initial de ") + missing->name +
                               QStringLiteral("!\rModelul actual ramane neschimbat."))
            .kind(kind::Error);
        child<QAction>(w, missing->resetName.toLatin1().constData())->trigger();
        f.prompts.verify();
        QCOMPARE(fileBytes(path), QByteArray("clerk's"));
    }

    // The recalculation saves what the window holds first, without the checks of the save, and
    // works with it.
    void recalculationUsesTheWindowsTable() {
        Fixture f;
        {
            // The block closes the table before the window works on the same file, so the row is
            // written out and the file is free.
            dbf::DbfTable t =
                dbf::DbfTable::open(f.data() + QStringLiteral("/Cereri.dbf"), dbf::DbfTable::Mode::ReadWrite);
            // One approved request for 11.2026, with 4 members, an income of 1200 and 5 months. It
            // has no CUANTUM or TOTAL yet; those are for the recalculation to fill in.
            t.append(QVariantMap{{QStringLiteral("NRCRT"), 1},
                                 {QStringLiteral("LUNACRT"), monthCode("11.2026")},
                                 {QStringLiteral("STATUT"), QStringLiteral("APROBAT")},
                                 {QStringLiteral("NR_MEMBRI"), 4},
                                 {QStringLiteral("TVENIT"), 1200},
                                 {QStringLiteral("NR_LUNI"), 5},
                                 {QStringLiteral("CUAJUT"), QStringLiteral("X")}});
        }
        TForm4 w(f.ctx());
        w.show();
        // Typed but never saved with MemoBut, and the name and fiscal code are left empty, so an
        // ordinary save would be refused here.
        child<TNumericF>(w, "Cu2")->setText(QStringLiteral("230"));
        f.prompts
            .expectMessage(QStringLiteral("Recalculare cereri"),
                           QStringLiteral("Alegeti mai intai o luna de la butonul Perioada!"))
            .kind(kind::Error);
        click(w, "RecalcB");
        f.prompts.verify();
        // The recalculation was refused for want of a month, yet the table is already stored: the
        // save comes before the check of the month.
        QCOMPARE(f.setting("Cu2"), QStringLiteral("230"));

        // The same month as the LUNACRT of the row, so that the row belongs to the month being
        // recalculated.
        f.ctx().setWorkingMonth(QStringLiteral("11.2026"));
        f.prompts
            .expectMessage(QStringLiteral("Recalculare cereri"),
                           QStringLiteral("\rRecalcularea s-a incheiat cu succes!"))
            .kind(kind::Information);
        click(w, "RecalcB");
        f.prompts.verify();
        // Unlike the save with MemoBut, the recalculation leaves the window open.
        QVERIFY(w.isVisible());
        const auto row = f.ctx().db->query(QStringLiteral("SELECT CUANTUM, TOTAL FROM Cereri")).rows.value(0);
        // The amount is the 230 typed in Cu2, and the total is that amount for 5 months: 230 x 5 =
        // 1150.
        QCOMPARE(row, (QVariantList{230.0, 1150.0}));
        // The Log table was empty at the start, so the first entry found is the one left by this
        // recalculation.
        QCOMPARE(f.ctx().db->scalar(QStringLiteral("SELECT ACTIUNE FROM Log")).toString(),
                 QStringLiteral("Recalculare cereri."));
    }

    void passwordChange() {
        Fixture f;
        TForm4 w(f.ctx());
        w.show();
        auto* edit2 = child<QLineEdit>(w, "Edit2");
        auto* edit3 = child<QLineEdit>(w, "Edit3");
        edit2->setText(QStringLiteral("Parola1"));
        // The two texts differ only in the case of the first letter, which must be enough for a
        // refusal.
        edit3->setText(QStringLiteral("parola1"));
        f.prompts
            .expectMessage(QStringLiteral("Eroare la completare"),
                           QStringLiteral("Nu ati scris parola noua la fel in cele doua casute !"))
            .kind(kind::Error);
        click(w, "SchimbaB");
        // After the refusal no password is stored at all.
        QVERIFY(f.ctx().files.readDataText(QStringLiteral("INIT"), QStringLiteral("WIN")).isEmpty());
        // Only the second field is corrected. The refusal must have left the first one as it was,
        // or the two would not match now.
        edit3->setText(QStringLiteral("Parola1"));
        f.prompts.expectMessage(QStringLiteral("Confirmare"),
                                QStringLiteral("\rParola a fost schimbata cu succes!"));
        click(w, "SchimbaB");
        f.prompts.verify();
        // Both fields are emptied after the change, so the new password does not stay in the
        // window.
        QVERIFY(edit2->text().isEmpty() && edit3->text().isEmpty());
        // The stored value is tested through password::check and not compared with the typed text,
        // so the case does not depend on the form in which it is kept.
        QVERIFY(password::check(QStringLiteral("Parola1"),
                                f.ctx().files.readDataText(QStringLiteral("INIT"), QStringLiteral("WIN"))));
    }
};

QTEST_MAIN(TForm4Test)
#include "TForm4Test.moc"
