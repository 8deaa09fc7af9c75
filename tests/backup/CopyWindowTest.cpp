// The copy window TForm21 driven as the clerk drives it, the saves at the end of the program with
// their questions and names, and working on a save file.

#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"

#include "Files.h"

#include "app/TForm3.h"
#include "backup/DataSetSave.h"
#include "backup/ExitSave.h"
#include "backup/Restore.h"
#include "backup/SaveFileMode.h"
#include "backup/ui/ExitSaves.h"
#include "backup/ui/TForm21.h"
#include "base/Progress.h"
#include "platform/SharedFile.h"
#include "store/CoreTables.h"
#include "store/OutputFile.h"
#include "store/dbf/DbfLocks.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace fx;
using fx::test::fileBytes;
using fx::test::ScriptedPrompts;
using fx::test::TestContext;
using fx::test::writeFile;

namespace {

// The names and sizes a save holds, in its order.
QStringList contents(const QString& save) {
    // A save is read through verifySave without being unpacked, so the helper needs no folder of
    // its own and can look at a save as often as a test likes.
    NullProgress p;
    const SaveReadOutcome r = verifySave(save, p);
    QStringList out;
    // Each entry becomes name=size, for example Cereri.dbf=600. An entry with a problem gets a
    // trailing "!", so a damaged one can't pass for a good one in a comparison with the plain
    // text.
    for (const SaveEntryReport& e : r.entries)
        out << e.name + QLatin1Char('=') + QString::number(e.size) + (e.problem.isEmpty() ? "" : "!");
    // Sorting makes the expected lists independent of the order in which the save stores its
    // entries.
    out.sort();
    return out;
}

// A data folder of a few small files, the tables among them with a production index.
struct Fixture {
    // The members are built in this order and destroyed in reverse: the context takes the folder's
    // path and a reference to the prompts, so both must be declared before it and outlive it.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TestContext t{dir.path(), prompts};
    AppContext& ctx = t.ctx;

    Fixture() {
        // Byte 28 of a dBASE header is the flag for a production index. It is set here so that the
        // tests can tell a table copied as it is from one prepared for a save, where the flag is
        // 0.
        QByteArray table(600, 'T');
        table[28] = 1;
        writeFile(ctx.folders.data + QStringLiteral("/Cereri.dbf"), table);
        // The index is there to be left out: the saves made from this folder hold Cereri.dbf and
        // Luni.lst, and no Cereri.mdx.
        writeFile(ctx.folders.data + QStringLiteral("/Cereri.mdx"), "index");
        // Seven characters and the newline give the 8 bytes that the tests expect as Luni.lst=8.
        writeFile(ctx.folders.data + QStringLiteral("/Luni.lst"), "11.2026\n");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Runs the window and presses one of its buttons once it shows; closes it when the button
    // left it open.
    bool press(TForm21& w, const char* button) {
        // The click is queued before execute() because execute() blocks in the window's event
        // loop, and the timer fires once that loop runs. All prompts that the button leads to must
        // therefore be scripted before press is called.
        QTimer::singleShot(0, &w, [&w, button] {
            // The text must be the objectName of a button in the window, since findChild gives a
            // null pointer for an unknown name. click() returns only when the button's whole
            // action is over, questions included.
            w.findChild<QPushButton*>(QString::fromLatin1(button))->click();
            if (w.isVisible()) w.reject();
        });
        // The result tells whether a restore was done: the tests get true after a finished
        // restore, and false after a save, a refusal or a plain close.
        return w.execute();
    }
};

// The leading carriage return belongs to the text and has to match as well.
const QString kSaved = QStringLiteral("\rSalvare incheiata cu succes !");

} // namespace

// Qt Test calls the private slots in the order of declaration, and a slot ending in _data supplies
// the rows for the slot of the same name. Every test builds its own temporary folder, so none
// depends on what another left behind.
class CopyWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savesWhereTheClerkSays();
    void refusesOrAsksBeforeSaving();
    void savesOnlyWhereADestinationMayBe_data();
    void savesOnlyWhereADestinationMayBe();
    void restoresOnlyAfterTheQuestion();
    void restoreUnderTheProgramsOwnTables();
    void remoteCopyButtonAndSaveFileMode();
    void automaticSaveNames();
    void exitSaves_data();
    void exitSaves();
    void opensASaveFile();
};

// A plain save from the button to the offer to send it. The prompts are scripted in the order the
// clerk meets them: the file name, the success message, then the question about the server.
void CopyWindowTest::savesWhereTheClerkSays() {
    Fixture f;
    TForm21 w(f.ctx, nullptr);
    QStringList sent;
    // The callback stands in for the remote copy and only records the file it is given, so the
    // test can show that Yes passes on the finished save under its full name.
    w.setRemoteCopy([&](const QString& file) { sent << file; });
    f.prompts.expectSaveFile(QStringLiteral("Unde salvam datele ?")).answer(f.path(QStringLiteral("copie")));
    f.prompts.expectMessage(QStringLiteral("Informatie"), kSaved).kind(kind::Information);
    f.prompts.expectMessage(kSendToServerTitle, kSendToServerQuestion)
        .kind(kind::Confirmation)
        .answer(result::Yes);
    QCOMPARE(f.press(w, "SaveBut"), false);
    const QString saved = f.path(QStringLiteral("copie.G21")); // the extension added
    QCOMPARE(sent, QStringList{saved});
    QCOMPARE(contents(saved), (QStringList{QStringLiteral("Cereri.dbf=600"), QStringLiteral("Luni.lst=8")}));
    NullProgress p;
    // The save is unpacked to look inside the table: the copy has byte 28 cleared, because its
    // index does not travel with it, while the clerk's own table must keep the flag at 1.
    unpackSave(saved, f.path(QStringLiteral("u")), p);
    QCOMPARE(fileBytes(f.path(QStringLiteral("u/Cereri.dbf"))).at(28), char(0));
    QCOMPARE(fileBytes(f.ctx.folders.data + QStringLiteral("/Cereri.dbf")).at(28), char(1));
}

// One window serves all four presses, so each of them also shows that the refusal, the No or the
// save before it left the window fit to be used again.
void CopyWindowTest::refusesOrAsksBeforeSaving() {
    Fixture f;
    TForm21 w(f.ctx, nullptr);
    // the data folder, in other letters
    f.prompts.expectSaveFile().answer(f.ctx.folders.data.toUpper() + QStringLiteral("/x.G21"));
    // The upper-case path is refused as the data folder, so the comparison of folders ignores the
    // case of letters even where the file system does not.
    f.prompts.expectMessage(QStringLiteral("Salvare date"), QStringLiteral("\rNu puteti salva aici!"))
        .kind(kind::Error);
    f.press(w, "SaveBut");

    // With No the old file must stay byte for byte, which also means that it is not opened for
    // writing before the question is answered.
    const QString existing = f.path(QStringLiteral("veche.G21"));
    writeFile(existing, "the save of last week");
    const QString question = QStringLiteral("\rVreti sa inlocuiti salvarea ") + existing + QLatin1Char('?');
    f.prompts.expectSaveFile().answer(existing);
    f.prompts.expectMessage(QStringLiteral("Atentionare"), question).kind(kind::Warning).answer(result::No);
    f.press(w, "SaveBut");
    QCOMPARE(fileBytes(existing), QByteArray("the save of last week"));

    f.prompts.expectSaveFile().answer(existing);
    f.prompts.expectMessage(QStringLiteral("Atentionare"), question).answer(result::Yes);
    f.prompts.expectMessage(QStringLiteral("Informatie"), kSaved);
    f.prompts.expectMessage(kSendToServerTitle, kSendToServerQuestion).answer(result::No);
    f.press(w, "SaveBut");
    QCOMPARE(contents(existing).size(), 2); // only the new save at that path
    // The new save must not leave a partial file beside it. Hidden files are listed too, so that a
    // name starting with a dot would not escape the check.
    QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden),
             QStringList());

    // only empty files: nothing written
    for (const QString& name : QDir(f.ctx.folders.data).entryList(QDir::Files))
        writeFile(f.ctx.folders.data + QLatin1Char('/') + name, {});
    f.prompts.expectSaveFile().answer(f.path(QStringLiteral("goala.G21")));
    // With every file at 0 bytes there is nothing to save. The clerk gets the error, and the
    // chosen name must not appear on disk even as an empty file.
    f.prompts.expectMessage(kSaveTitle, QStringLiteral("\rNu pot scrie pe harddisk!!")).kind(kind::Error);
    f.press(w, "SaveBut");
    QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("goala.G21"))));
}

// The rule of every destination: the words fornixa-cli save prints too, and nothing written.
void CopyWindowTest::savesOnlyWhereADestinationMayBe_data() {
    // The rows can't hold real paths, as the temporary folder is only known once the test has its
    // Fixture. The words in capitals are replaced there.
    QTest::addColumn<QString>("chosen"); // DATA: the data folder, LINK: a link to it
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a new save in the data folder") << "DATA/noua.G21" << kDataFolderDestination;
    QTest::newRow("the same through a link") << "LINK/noua.G21" << kDataFolderDestination;
    // A file of the data set has its own refusal, although it also lies in the data folder, so the
    // check for such files has to win over the one for the folder. No question about replacing the
    // existing table may come first.
    QTest::newRow("over a table") << "DATA/Cereri.dbf" << kDataSetDestination;
    QTest::newRow("over the journal") << "DATA/Fornixa.jnl" << kDataSetDestination;
    QTest::newRow("a pipe") << "PIPE" << kNotAFileDestination;
}

void CopyWindowTest::savesOnlyWhereADestinationMayBe() {
    QFETCH(QString, chosen);
    QFETCH(QString, refusal);
    Fixture f;
    // The link lies outside the data folder but leads to it, so comparing the paths as text would
    // let the save through.
    QVERIFY(QFile::link(f.ctx.folders.data, f.path(QStringLiteral("link"))));
    const QString pipe = f.path(QStringLiteral("pipe.G21"));
    // Opening a pipe for writing blocks while nobody reads it. The refusal therefore has to come
    // before the destination is opened, or the test would hang here.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    chosen.replace(QLatin1String("DATA"), f.ctx.folders.data)
        .replace(QLatin1String("LINK"), f.path(QStringLiteral("link")))
        .replace(QLatin1String("PIPE"), pipe);
    // The snapshot holds every file under the data folder with its bytes, so an added, changed or
    // missing file would show in the comparison at the end.
    const fx::test::Tree before = fx::test::tree(f.ctx.folders.data);
    TForm21 w(f.ctx, nullptr);
    f.prompts.expectSaveFile().answer(chosen);
    f.prompts.expectMessage(QStringLiteral("Salvare date"), refusal).kind(kind::Error);
    f.press(w, "SaveBut");
    f.prompts.verify();
    QCOMPARE(fx::test::tree(f.ctx.folders.data), before);
}

void CopyWindowTest::restoresOnlyAfterTheQuestion() {
    Fixture f;
    const QString save = f.path(QStringLiteral("s.G21"));
    {
        // The save to restore comes from another folder whose table is 900 bytes of 'N'. It
        // differs from the Fixture's 600 bytes in size and content, so the two can't be confused.
        NullProgress p;
        const QString other = f.path(QStringLiteral("other"));
        writeFile(other + QStringLiteral("/Cereri.dbf"), QByteArray(900, 'N'));
        QVERIFY(saveDataSet(other, f.ctx.folders.scratchRoot, save, p).written());
    }
    const QByteArray before = fileBytes(f.ctx.folders.data + QStringLiteral("/Cereri.dbf"));
    TForm21 w(f.ctx, nullptr);

    // With No the window must not go on to ask for a file: no open dialog is scripted here.
    f.prompts.expectMessage(kLoadTitle, kLoadQuestion).kind(kind::Warning).answer(result::No);
    QCOMPARE(f.press(w, "LoadBut"), false);

    const QString cut = f.path(QStringLiteral("cut.G21"));
    // Four bytes are missing at the end, so the save starts well and fails late. The table must
    // still be the old one afterwards, which means that nothing is replaced before the save has
    // proved whole.
    writeFile(cut, fileBytes(save).chopped(4));
    f.prompts.expectMessage(kLoadTitle, kLoadQuestion).answer(result::Yes);
    f.prompts.expectOpenFile(QStringLiteral("Indicati o salvare Fornixa")).answer(cut);
    f.prompts.expectMessage(kRestoreTitle, kRestoreFailedText).kind(kind::Error);
    QCOMPARE(f.press(w, "LoadBut"), false);
    QCOMPARE(fileBytes(f.ctx.folders.data + QStringLiteral("/Cereri.dbf")), before);

    f.prompts.expectMessage(kLoadTitle, kLoadQuestion).answer(result::Yes);
    f.prompts.expectOpenFile().answer(save);
    f.prompts.expectMessage(QStringLiteral("Informatie"), kRestoredText).kind(kind::Information);
    QCOMPARE(f.press(w, "LoadBut"), true);
    QByteArray restored(900, 'N');
    restored[28] = 0; // the save holds the table prepared
    QCOMPARE(fileBytes(f.ctx.folders.data + QStringLiteral("/Cereri.dbf")), restored);
    // The save has no Luni.lst, so the old one has to go: a restore replaces the data set and does
    // not merge the two.
    QVERIFY(!QFileInfo::exists(f.ctx.folders.data + QStringLiteral("/Luni.lst")));
    // The table that was replaced is kept in the folder given by dataBakFolder, with its original
    // bytes, index flag included.
    QCOMPARE(fileBytes(dataBakFolder(f.ctx.folders) + QStringLiteral("/Cereri.dbf")), before);
    // shown again, the window starts with no restore done
    f.prompts.expectMessage(kLoadTitle, kLoadQuestion).answer(result::No);
    QCOMPARE(f.press(w, "LoadBut"), false);
}

// The program's own connection holds the tables open; the restore lets them go and takes the
// data folder's tables again afterwards, while another program's open table refuses it.
void CopyWindowTest::restoreUnderTheProgramsOwnTables() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    // Real tables are needed here, empty but attached to the program's connection. The plain bytes
    // of the Fixture would not do as tables to open.
    TestContext t(dir.path(), prompts, {.tables = TestContext::Tables::Empty});
    AppContext& ctx = t.ctx;
    QVERIFY(ctx.db->isAttached(QStringLiteral("Cereri")));
    const QString save = dir.filePath(QStringLiteral("s.G21"));
    {
        // The save is made from a second set of core tables. Its Luni.lst tells whether the
        // restore took place, as the program's own data folder has no such file before it.
        const QString other = dir.filePath(QStringLiteral("other"));
        QDir().mkpath(other);
        ensureCoreTables(other);
        writeFile(other + QStringLiteral("/Luni.lst"), "12.2026\n");
        NullProgress p;
        QVERIFY(saveDataSet(other, ctx.folders.scratchRoot, save, p).written());
    }
    const QString oameni = ctx.folders.data + QStringLiteral("/Oameni.dbf");
    const QByteArray before = fileBytes(oameni);
    {
        // This handle plays the other program: it opens Oameni.dbf and marks itself as present.
        // The block ends before the second restore, so that the handle is gone and the table free
        // by then.
        platform::SharedFile elsewhere;
        QVERIFY(elsewhere.open(oameni, platform::SharedFile::Access::Read));
        QVERIFY(dbf::DbfLocks::holdPresence(elsewhere, false, 0));
        prompts.expectMessage(QStringLiteral("Fornixa"), QStringLiteral("este folosit acum de alt program"))
            .containing()
            .kind(kind::Error);
        // restoreFrom is called directly, without the window, so neither the question before a
        // restore nor the open dialog is scripted.
        QCOMPARE(TForm21::restoreFrom(ctx, nullptr, save), false);
        QVERIFY(!QFileInfo::exists(ctx.folders.data + QStringLiteral("/Luni.lst")));
        QCOMPARE(fileBytes(oameni), before);
        QVERIFY(ctx.db->isAttached(QStringLiteral("Oameni"))); // the program goes on with its tables
    }
    prompts.expectMessage(QStringLiteral("Informatie"), kRestoredText);
    // The same save now goes in, and the connection must have its tables attached again when the
    // call returns, since the program goes on using them.
    QCOMPARE(TForm21::restoreFrom(ctx, nullptr, save), true);
    QCOMPARE(fileBytes(ctx.folders.data + QStringLiteral("/Luni.lst")), QByteArray("12.2026\n"));
    QVERIFY(ctx.db->isAttached(QStringLiteral("Cereri")));
}

void CopyWindowTest::remoteCopyButtonAndSaveFileMode() {
    Fixture f;
    TForm21 w(f.ctx, nullptr);
    // Without a callback the button can only say that the function is not available. Once one is
    // set, the same button calls it and shows no message.
    f.prompts.expectMessage(QStringLiteral("Copie / Recupereaza date la Distanta"),
                            TForm3::notAvailableText());
    f.press(w, "ServBut");
    QStringList sent;
    w.setRemoteCopy([&](const QString& file) { sent << file; });
    f.press(w, "ServBut");
    // The button has no particular save to send, so the callback gets an empty name, unlike after
    // a save, where it gets the file's path.
    QCOMPARE(sent, QStringList{QString()});

    // The mode is switched on after the window was built, so the state of the buttons has to be
    // set when the window is shown and not only in its constructor.
    f.ctx.saveFileMode = true;
    QTimer::singleShot(0, &w, [&] {
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("LoadBut"))->isEnabled());
        w.reject();
    });
    w.execute();
}

void CopyWindowTest::automaticSaveNames() {
    QTemporaryDir dir;
    // The name is day, month and year followed by the first free number, so 15 March 2024 gives
    // 15032024_0 and, with that taken, 15032024_1.
    const QDate day(2024, 3, 15);
    const QString first = automaticSavePath(dir.path(), day);
    QCOMPARE(first, dir.filePath(QStringLiteral("15032024_0.G21")));
    writeFile(first, "x");
    QCOMPARE(automaticSavePath(dir.path(), day), dir.filePath(QStringLiteral("15032024_1.G21")));
    writeFile(dir.filePath(QStringLiteral("15032024_1.G21")), "x");
    QFile::remove(first);
    QCOMPARE(automaticSavePath(dir.path(), day), first); // a freed name is taken again
}

void CopyWindowTest::exitSaves_data() {
    QTest::addColumn<bool>("saveFileMode");
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("caleSalvari");
    // The list holds exactly the answers to the questions that may appear. An empty list means
    // that the clerk is asked nothing.
    QTest::addColumn<QList<int>>("answers"); // to "Salvare modificari", then "Salvare Automata"
    QTest::addColumn<QString>("target");     // relative to the test folder; empty: no save
    const int yes = result::Yes, no = result::No;
    QTest::newRow("automatic save") << false << false << "saves" << QList<int>{yes} << "saves/20112026_0.G21";
    QTest::newRow("automatic save declined") << false << false << "saves" << QList<int>{no} << "";
    QTest::newRow("no folder of saves") << false << false << "-" << QList<int>{} << "";
    QTest::newRow("network") << false << true << "saves" << QList<int>{} << "";
    // Writing back into the opened save settles the matter: the folder of saves is set, yet the
    // automatic save is not offered after a Yes.
    QTest::newRow("back into the save") << true << false << "saves" << QList<int>{yes} << "opened.G21";
    QTest::newRow("save declined, copy of today")
        << true << false << "saves" << QList<int>{no, yes} << "saves/20112026_0.G21";
    QTest::newRow("save declined, nothing else") << true << false << "-" << QList<int>{no} << "";
    // a save there would go into every later save: told as a failed save
    QTest::newRow("folder of saves is the data folder")
        << false << false << "prog/DATA" << QList<int>{yes} << "refused";
}

void CopyWindowTest::exitSaves() {
    QFETCH(bool, saveFileMode);
    QFETCH(bool, network);
    QFETCH(QString, caleSalvari);
    QFETCH(QList<int>, answers);
    QFETCH(QString, target);
    // "refused" is a mark for the test and no path. The clerk says Yes, but target() stays empty,
    // and run() must then tell of a failed save where other rows without a target stay silent.
    const bool refused = target == QLatin1String("refused");
    if (refused) target.clear();
    Fixture f;
    f.ctx.saveFileMode = saveFileMode;
    f.ctx.saveFile = f.path(QStringLiteral("opened.G21"));
    f.ctx.networkMode = network;
    // "-" means that no folder of saves is set and has to reach the settings unchanged. Other
    // values are turned into paths under the test folder.
    f.ctx.settings.caleSalvari = caleSalvari == QLatin1String("-") ? caleSalvari : f.path(caleSalvari);

    ExitSaves saves(f.ctx, nullptr);
    QStringList sent;
    saves.setRemoteCopy([&](const QString& file) { sent << file; });
    // The counter hands out the answers in order. With {no, yes} in save-file mode the first goes
    // to the changes and the second to the automatic save; with {yes} the list is used up and no
    // second question is expected.
    int question = 0;
    if (saveFileMode)
        f.prompts.expectMessage(kSaveChangesTitle, kSaveChangesQuestion)
            .kind(kind::Confirmation)
            .answer(answers[question++]);
    if (question < answers.size())
        f.prompts.expectMessage(kAutomaticSaveTitle, kAutomaticSaveQuestion)
            .kind(kind::Confirmation)
            .answer(answers[question++]);
    // ask() puts the questions and settles the target, and run() does the work later. ask()
    // returns true in every row, so declining a save does not hold up the end of the program.
    QVERIFY(saves.ask());
    QCOMPARE(saves.target(), target.isEmpty() ? QString() : f.path(target));
    if (!target.isEmpty())
        f.prompts.expectMessage(kSendToServerTitle, kSendToServerQuestion).answer(result::Yes);
    if (refused) f.prompts.expectMessage(kExitSaveFailedTitle, kExitSaveFailedText).kind(kind::Error);
    saves.run();
    QCOMPARE(QDir(f.ctx.folders.data).entryList({QStringLiteral("*.G21")}), QStringList());
    if (target.isEmpty()) {
        // The folder of saves need not exist when nothing is saved; if it does, it must be empty.
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("saves"))) ||
                QDir(f.path(QStringLiteral("saves"))).isEmpty());
        return;
    }
    QCOMPARE(contents(f.path(target)),
             (QStringList{QStringLiteral("Cereri.dbf=600"), QStringLiteral("Luni.lst=8")}));
    QCOMPARE(sent, QStringList{f.path(target)});

    // a save that fails is told, and nothing is offered to send
    for (const QString& name : QDir(f.ctx.folders.data).entryList(QDir::Files))
        QFile::remove(f.ctx.folders.data + QLatin1Char('/') + name);
    f.prompts.expectMessage(kExitSaveFailedTitle, kExitSaveFailedText).kind(kind::Error);
    // run() is called again without ask(), so it uses the target settled before. The data folder
    // is empty by now, and with no question about the server scripted, a failed save must not
    // offer one.
    saves.run();
}

void CopyWindowTest::opensASaveFile() {
    Fixture f;
    const QString save = f.path(QStringLiteral("lucru.G21"));
    NullProgress p;
    QVERIFY(saveDataSet(f.ctx.folders.data, f.ctx.folders.scratchRoot, save, p).written());
    // openSaveFile changes the current folder of the whole process. It is put back later so that
    // the process does not stay inside a temporary folder that is about to be removed.
    const QString cwd = QDir::currentPath();
    // The scratch folder is noted before the call, because openSaveFile rewrites the folders of
    // the context and the expected paths are built from the old value.
    const QString scratch = f.ctx.folders.scratchRoot;
    QVERIFY(openSaveFile(f.ctx, save, p));
    // The save is unpacked into the numbered folder SAV0, which takes the place of the program
    // folder, with its Data as both data folder and local data folder. The clerk's real data is
    // out of reach from then on.
    QCOMPARE(f.ctx.folders.program, scratch + QStringLiteral("/SAV0"));
    QCOMPARE(f.ctx.folders.data, scratch + QStringLiteral("/SAV0/Data"));
    QCOMPARE(f.ctx.folders.localData, f.ctx.folders.data);
    QCOMPARE(QDir::currentPath(), f.ctx.folders.program);
    QCOMPARE(QDir(f.ctx.folders.data).entryList(QDir::Files),
             (QStringList{QStringLiteral("Cereri.dbf"), QStringLiteral("Luni.lst")}));
    f.ctx.files.writeDataText(QStringLiteral("VARIABILE"), QStringLiteral("PROBA"), QStringLiteral("1"));
    QVERIFY(QFileInfo::exists(f.ctx.folders.data + QStringLiteral("/Fornixa.set"))); // the settings follow
    QDir::setCurrent(cwd);

    // a damaged save opens with what could be unpacked
    QByteArray bytes = fileBytes(save);
    // Two missing bytes damage only the end of the save, so one of its two files can still be
    // unpacked. openSaveFile must return true all the same.
    writeFile(save, bytes.chopped(2));
    // A fresh context is needed, as the folders of the first now point into its scratch folder.
    // The save itself still lies in the first Fixture's folder, which lives to the end of the
    // test.
    Fixture g;
    QVERIFY(openSaveFile(g.ctx, save, p));
    QCOMPARE(QDir(g.ctx.folders.data).entryList(QDir::Files).size(), 1);
    QDir::setCurrent(cwd);
}

// The macro supplies main() with the application object that the widgets need. The moc file has to
// be included after it because the test class is declared in a source file and not in a header.
QTEST_MAIN(CopyWindowTest)
#include "CopyWindowTest.moc"
