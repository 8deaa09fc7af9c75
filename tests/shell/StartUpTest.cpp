// The start-up sequence on real folders: what an empty program folder gets, network mode, the
// hand-over to a new version, the command line, a failure on the way, the update agent's values.

#include "ShellFixture.h"

#include "backup/DataSetSave.h"
#include "backup/SaveFileMode.h"
#include "base/Progress.h"
#include "platform/SharedFile.h"
#include "store/CoreTables.h"
#include "store/DataSetGenerator.h"
#include "store/DataSetSwap.h"
#include "store/IniFile.h"
#include "store/ProgramConstants.h"
#include "store/ProgramFolders.h"
#include "store/SettingsFiles.h"
#include "store/Templates.h"
#include "store/WeeklyPack.h"
#include "store/dbf/DbfTable.h"
#include "support/ChildProcess.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

using namespace fx;
using namespace fx::test;

namespace {

// Section of the local set that holds both the hand-over mark and the LASTPACK number, so the
// hand-over and weekly pack tests write to the same section.
const QString kConst = QStringLiteral("CONST");
// Key of the hand-over mark. The tests store DA once a new version has been started and NU once
// that mark is reset; an absent key reads back as empty text.
const QString kLansat = QStringLiteral("Lansat");

// A failed QVERIFY returns from this helper alone: the failure is recorded, but the calling test
// runs on. The macro's bare return is also why the helper has to stay void. An existing file is
// replaced, since WriteOnly truncates it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A save "Lucru.G21" of the demonstration data set, written into folder first.
QString demoSave(const ProgramFolder& pf, const QString& folder) {
    // The demonstration set stays in the caller's folder after the save is made, so a test can
    // compare what it reads through the save with the tables and settings it came from.
    DataSetGenerator::writeDemo(folder);
    NullProgress p;
    const QString save = pf.tmp.filePath(QStringLiteral("Lucru.G21"));
    // The function returns a value, so QVERIFY with its bare return would not compile here. A
    // missing save stops the whole test program instead, as the tests that need it would have
    // nothing to open.
    if (!saveDataSet(folder, pf.tmp.filePath(QStringLiteral("Temp")), save, p).written()) qFatal("no save");
    return save;
}

// The options of a start with the save on its command line, opened as the program opens it.
StartUpOptions workingOn(const ProgramFolder& pf, const QString& save) {
    StartUpOptions o = pf.options({save});
    // The lambda captures nothing and makes its own progress object, so the options may be copied
    // or moved into StartUp and outlive this function.
    o.openSave = [](AppContext& ctx, const QString& file) {
        NullProgress progress;
        return openSaveFile(ctx, file, progress);
    };
    return o;
}

// Stays on the program's own Data folder even when a run works on a server or on a save, because
// the version and the hand-over mark are looked for here.
QString localSet(const ProgramFolder& pf) {
    return pf.path(QStringLiteral("Data/Fornixa.set"));
}

} // namespace

// Each test builds a ProgramFolder, puts files or settings in it, then runs StartUp on a fresh
// AppContext and looks at the outcome, the context and the folders on disk. The ProgramFolder is
// declared first so that it is destroyed last: the temporary folder must outlive the contexts that
// have tables open in it. Tests that inspect the StartUp object or call finish() build it
// themselves; the others use the fixture's start(). With _data slots, the test body runs once for
// each row.
class StartUpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failed one. The
    // ProgramFolder destructor takes back the machine folder override but leaves this variable
    // set, so without this the next code to read it could be led to a deleted folder.
    void cleanup() { qunsetenv("FORNIXA_SAVE_ROOTS"); }

    void emptyProgramFolderGetsEverything() {
        ProgramFolder pf;
        AppContext ctx;
        ScriptedPrompts prompts;
        ctx.prompts = &prompts;
        // Built by hand and not through pf.start(), because the recorded steps and finish() are
        // checked below.
        StartUp start(ctx, pf.options());
        RecordingView view;
        QCOMPARE(start.run(view), StartUp::Outcome::ShowMainWindow);
        // The whole list is compared, so a step that is added, dropped or shown in another order
        // fails here.
        QCOMPARE(view.steps,
                 QStringList({QStringLiteral("Incarcare date"), QStringLiteral("Verific baza de date ...")}));

        // With no server and no save, the data folder and the local data folder must be the same
        // one; the network test shows them apart.
        QCOMPARE(ctx.folders.program, pf.program);
        QCOMPARE(ctx.folders.data, pf.path(QStringLiteral("Data")));
        QCOMPARE(ctx.folders.localData, ctx.folders.data);
        QCOMPARE(ctx.folders.privateDir, pf.path(QStringLiteral("TMP0")));
        QVERIFY(QFileInfo(pf.path(QStringLiteral("Temp"))).isDir());
        QCOMPARE(ctx.operatorText, platform::computerName() + QStringLiteral(" - ") + platform::userName());

        // The same three tables decide in networkMode whether a server folder counts as complete.
        for (const QString& table :
             {QStringLiteral("Cereri"), QStringLiteral("Oameni"), QStringLiteral("Log")}) {
            QVERIFY2(QFileInfo::exists(pf.path(QStringLiteral("Data/") + table + QStringLiteral(".dbf"))),
                     qPrintable(table));
            // the tables are ready for SQL on the run's connection
            QCOMPARE(ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), 0);
        }
        // Counts the templates really checked, as the loop passes over those without a resource.
        int templates = 0;
        for (const TemplateFile& t : dataFolderTemplates()) {
            if (!hasResource(t.type, t.name)) continue; // carried by a later version
            QVERIFY2(QFileInfo::exists(pf.path(QStringLiteral("Data/") + t.fileName)),
                     qPrintable(t.fileName));
            ++templates;
        }
        // Without this lower bound the loop would also pass if no resource were found at all,
        // having checked nothing.
        QVERIFY(templates >= 8);
        QVERIFY(QFileInfo::exists(pf.path(QStringLiteral("ico1.ico"))));

        // written at every start
        const IniFile machine(pf.machine + QStringLiteral("/GMT.dII"));
        QCOMPARE(machine.readText(QStringLiteral("93"), QStringLiteral("CALE")), pf.program);
        // The version is written out as text and not taken from the constants, so raising it means
        // changing this test, texts() and the rows of updateAgentArguments_data.
        QCOMPARE(machine.readText(QStringLiteral("93"), QStringLiteral("VER")), QStringLiteral("1.0061"));
        QCOMPARE(IniFile(localSet(pf)).readText(QStringLiteral("93"), QStringLiteral("VER")),
                 QStringLiteral("1.0061"));
        // the counters start at 1 over the empty tables
        QCOMPARE(IniFile(localSet(pf)).readText(QStringLiteral("INDEX"), QStringLiteral("NRCRT")),
                 QStringLiteral("1"));

        // a data set without SETARI: every default, only the save folder found on the drives
        SettingsRecord defaults;
        // The one setting that depends on the folder of the run: the fixture names pf.drives in
        // FORNIXA_SAVE_ROOTS, and the start finds the save folder below it. With it filled in, the
        // record can be compared as a whole.
        defaults.caleSalvari = pf.drives + QStringLiteral("/Salvari_Date");
        // Compared on its own first because QCOMPARE prints both paths on a mismatch, while the
        // QVERIFY on the whole record says just that it was false.
        QCOMPARE(ctx.settings.caleSalvari, defaults.caleSalvari);
        QVERIFY(ctx.settings == defaults);
        QCOMPARE(workModeText(ctx), QStringLiteral("Lucru local."));
        QVERIFY(!ctx.networkMode && !ctx.saveFileMode);

        // Has to come after the check that Temp exists: finish() removes Temp and must leave the
        // tables in Data.
        start.finish();
        QVERIFY(!QFileInfo::exists(pf.path(QStringLiteral("Temp"))));
        QVERIFY(QFileInfo::exists(pf.path(QStringLiteral("Data/Cereri.dbf"))));
    }

    void secondStartKeepsWhatIsThere() {
        ProgramFolder pf;
        {
            // The inner block ends the first context, and with it its hold on the tables, before
            // the second start opens the same folder.
            AppContext ctx;
            ScriptedPrompts prompts;
            pf.start(ctx, prompts);
            // Puts one row in Log. The count of 1 at the end shows both that the second start kept
            // the table and that neither start logs a row of its own.
            ctx.writeAction(QStringLiteral("Pornire program"));
        }
        // Written between the two starts, over the file the first one left. If the second start
        // copied its template again, the text read back below would differ.
        writeFile(pf.path(QStringLiteral("Data/Referat.rtf")), "{\\rtf1 my own}");
        AppContext ctx;
        ScriptedPrompts prompts;
        pf.start(ctx, prompts);
        QFile referat(pf.path(QStringLiteral("Data/Referat.rtf")));
        QVERIFY(referat.open(QIODevice::ReadOnly));
        QCOMPARE(referat.readAll(), QByteArray("{\\rtf1 my own}"));
        QCOMPARE(ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Log")).toInt(), 1);
    }

    // Each row makes some tables in a server folder and sets SERVER; network says whether the run
    // must work there. Network mode needs the folder and all three tables, whatever the letter
    // case of their names.
    void networkMode_data() {
        QTest::addColumn<QStringList>("serverTables"); // files made in the server folder
        QTest::addColumn<QString>("server");           // SERVER: "S" = the server folder
        QTest::addColumn<bool>("network");
        QTest::newRow("complete") << QStringList{"Cereri.dbf", "Oameni.dbf", "Log.dbf"} << "S" << true;
        QTest::newRow("other letter case")
            << QStringList{"CERERI.DBF", "oameni.dbf", "Log.DBF"} << "S" << true;
        // One table short is enough to refuse the server: the run goes local, with a message.
        QTest::newRow("no Log") << QStringList{"Cereri.dbf", "Oameni.dbf"} << "S" << false;
        // The server folder itself is made, but SERVER points to a folder below it that is not
        // there.
        QTest::newRow("no folder") << QStringList{} << "S/missing" << false;
        QTest::newRow("none set") << QStringList{"Cereri.dbf", "Oameni.dbf", "Log.dbf"} << "" << false;
        // A dash counts like an empty value: local work without a message, although the tables are
        // all present.
        QTest::newRow("dash") << QStringList{"Cereri.dbf", "Oameni.dbf", "Log.dbf"} << "-" << false;
    }
    void networkMode() {
        QFETCH(QStringList, serverTables);
        QFETCH(QString, server);
        QFETCH(bool, network);
        ProgramFolder pf;
        const QString serverFolder = pf.tmp.filePath(QStringLiteral("server"));
        QDir().mkpath(serverFolder);
        for (const QString& file : serverTables) {
            // The part before the first dot, in the row's own letter case: "CERERI.DBF" asks for
            // the fields of "CERERI".
            const QString base = file.section(u'.', 0, 0);
            dbf::DbfTable::create(serverFolder + QLatin1Char('/') + file, coreTableFields(base));
        }
        // The replacement is case-sensitive and leaves the text it inserts alone: "S/missing"
        // becomes <tmp>/server/missing, while "" and "-" stay as they are.
        server.replace(QLatin1Char('S'), serverFolder);
        SettingsFiles(pf.machine, serverFolder, pf.program)
            .writeMachineText(QStringLiteral("SERVER"), server);

        AppContext ctx;
        ScriptedPrompts prompts;
        // True for "no Log" and "no folder", where a server was asked for and could not be used.
        // For "" and "-" no message is scripted, as nobody asked for a server.
        const bool refused = !network && !server.isEmpty() && server != QLatin1String("-");
        if (refused)
            prompts
                .expectMessage(QStringLiteral("Conectare server"),
                               QStringLiteral("Baza de date ") + server +
                                   QStringLiteral("\rNU este accesibila sau este incompleta!\r"
                                                  "Verificati conexiunea si baza si reporniti programul!"))
                .kind(kind::Error)
                .buttons(button::Ok);
        // The expected message must be scripted before this call, since the prompts are answered
        // while the start runs.
        pf.start(ctx, prompts);

        QCOMPARE(ctx.networkMode, network);
        QCOMPARE(ctx.folders.localData, pf.path(QStringLiteral("Data")));
        // A refused server falls back to the local folder for data; localData stays local in both
        // cases.
        QCOMPARE(ctx.folders.data, network ? serverFolder : ctx.folders.localData);
        QCOMPARE(workModeText(ctx), network ? QStringLiteral("Lucru in retea: ") + serverFolder
                                            : QStringLiteral("Lucru local."));
        if (network) {
            QCOMPARE(ctx.settings.caleServer, serverFolder);
            // the shared data set carries the counters and the settings; the local one its version
            QVERIFY(QFileInfo::exists(serverFolder + QStringLiteral("/Fornixa.set")));
        }
        // the local data set is made and checked only when it is the one used
        QCOMPARE(QFileInfo::exists(pf.path(QStringLiteral("Data/Cereri.dbf"))), !network);
    }

    // Each row combines the new version's file, its signature, the stored mark and whether the
    // start works, then gives the result with the mark and the file that must remain. The mark
    // tells a file still to be started from one already handed over.
    void handOver_data() {
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<qint64>("signedVersion"); // 0: no valid signature
        QTest::addColumn<bool>("startWorks");
        QTest::addColumn<QString>("lansat");
        QTest::addColumn<int>("expected"); // HandOver
        QTest::addColumn<QString>("lansatAfter");
        QTest::addColumn<bool>("fileAfter");
        using H = HandOver;
        // Relative to the running version, so the rows hold when that is raised. One above is the
        // smallest version that may be started; the running version itself is already refused.
        const qint64 kNewer = program::kVersion + 1;
        // An unsigned file is removed without being started, and the mark keeps its value, as this
        // row and the next show for an empty one and for DA.
        QTest::newRow("unsigned, first")
            << true << qint64(0) << true << "" << int(H::Unsigned) << "" << false;
        QTest::newRow("unsigned, after DA")
            << true << qint64(0) << true << "DA" << int(H::Unsigned) << "DA" << false;
        QTest::newRow("signed, empty") << true << kNewer << true << "" << int(H::Started) << "DA" << true;
        QTest::newRow("signed, NU") << true << kNewer << true << "NU" << int(H::Started) << "DA" << true;
        // When the start fails, the file stays and the mark remains NU. A later start can then try
        // again, which a DA would prevent.
        QTest::newRow("signed, start fails")
            << true << kNewer << false << "NU" << int(H::NotStarted) << "NU" << true;
        // DA with the file still there means it was handed over before: it is removed and not
        // started a second time, even though its version is newer.
        QTest::newRow("signed, handed over")
            << true << kNewer << true << "DA" << int(H::Removed) << "DA" << false;
        // an older build signed once, offered again as a newer one, never runs
        QTest::newRow("signed, same version")
            << true << program::kVersion << true << "NU" << int(H::NotNewer) << "NU" << false;
        QTest::newRow("signed, older version")
            << true << program::kVersion - 1 << true << "" << int(H::NotNewer) << "" << false;
        // the new version's own first start finds its file with its own version: only removed
        QTest::newRow("signed, same version, handed over")
            << true << program::kVersion << true << "DA" << int(H::Removed) << "DA" << false;
        // A DA left without a file is put back to NU, so that the next file to arrive is not taken
        // for one already handed over.
        QTest::newRow("gone, DA") << false << qint64(0) << true << "DA" << int(H::Reset) << "NU" << false;
        QTest::newRow("gone, NU") << false << qint64(0) << true << "NU" << int(H::None) << "NU" << false;
        QTest::newRow("never") << false << qint64(0) << true << "" << int(H::None) << "" << false;
    }
    void handOver() {
        QFETCH(bool, fileThere);
        QFETCH(qint64, signedVersion);
        QFETCH(bool, startWorks);
        QFETCH(QString, lansat);
        QFETCH(int, expected);
        QFETCH(QString, lansatAfter);
        QFETCH(bool, fileAfter);
        ProgramFolder pf;
        const QString newVersion = pf.path(platform::newVersionFileName());
        if (fileThere) writeFile(newVersion, "new version");
        QDir().mkpath(pf.path(QStringLiteral("Data")));
        // For an empty value nothing is written, so those rows start without the key and also
        // cover the case where the set file does not exist yet.
        if (!lansat.isEmpty()) QVERIFY(IniFile(localSet(pf)).writeText(kConst, kLansat, lansat));

        StartUpOptions o = pf.options();
        // Stands in for the signature check. It accepts the exact bytes written above, so a
        // version comes back just when the start passed on the file's real content; signedVersion
        // 0 gives no version.
        o.signedUpdateVersion = [&](const QByteArray& bytes, const QList<QByteArray>&) {
            return signedVersion && bytes == "new version" ? std::optional<qint64>(signedVersion)
                                                           : std::nullopt;
        };
        QStringList started;
        // Records path, arguments and folder in one flat list, so a second call or an extra
        // argument would make the list longer and fail the comparison below.
        o.startNewVersion = [&](const platform::HeldProgram& program, const QStringList& args,
                                const QString& folder) {
            started << program.path() << args << folder;
            return startWorks;
        };
        AppContext ctx;
        ScriptedPrompts prompts;
        ctx.prompts = &prompts;
        StartUp start(ctx, o);
        RecordingView view;
        const StartUp::Outcome outcome = start.run(view);

        // The enum travels through the data table as an int, so both sides are compared as ints.
        QCOMPARE(int(start.lastHandOver()), expected);
        QCOMPARE(IniFile(localSet(pf)).readText(kConst, kLansat), lansatAfter);
        QCOMPARE(QFileInfo::exists(newVersion), fileAfter);
        if (expected == int(HandOver::Started)) {
            QCOMPARE(outcome, StartUp::Outcome::HandedOver);
            // One start of the held file, with the running program's path as its single argument
            // and the program folder as working folder.
            QCOMPARE(started, QStringList({newVersion, o.programPath, pf.program}));
            // it ends before it touches the data set
            QVERIFY(!QFileInfo::exists(pf.path(QStringLiteral("Data/Cereri.dbf"))));
        } else {
            QCOMPARE(outcome, StartUp::Outcome::ShowMainWindow);
            // Of the outcomes that go on to the main window, NotStarted is the one where a start
            // was tried: there the list must be filled, and for the others it must be empty.
            QCOMPARE(started.isEmpty(), expected != int(HandOver::NotStarted));
        }
    }

    // While another program has the new version's file open, the start must not run it, remove it
    // or change the mark; it goes on to the main window and leaves the file for later.
    void newVersionStillInUseIsLeftAlone() {
        ProgramFolder pf;
        const QString newVersion = pf.path(platform::newVersionFileName());
        writeFile(newVersion, "half a download");
        // the downloader holds it with a write lock
        platform::SharedFile download = holdAsAnotherProgram(newVersion);
        QVERIFY(download.isOpen());
        StartUpOptions o = pf.options();
        // Accepts whatever bytes it is given as a newer version, so that the lock is the one thing
        // that can keep the file from being started.
        o.signedUpdateVersion = [](const QByteArray&, const QList<QByteArray>&) {
            return std::optional<qint64>(program::kVersion + 1);
        };
        bool started = false;
        o.startNewVersion = [&](const platform::HeldProgram&, const QStringList&, const QString&) {
            // The assignment is meant: it sets the flag and reports a successful start at once.
            return started = true;
        };
        AppContext ctx;
        ScriptedPrompts prompts;
        ctx.prompts = &prompts;
        StartUp start(ctx, o);
        RecordingView view;
        QCOMPARE(start.run(view), StartUp::Outcome::ShowMainWindow);
        // Let go after the run and not before, as the lock has to hold through the whole hand-over
        // step.
        download.close();
        QCOMPARE(int(start.lastHandOver()), int(HandOver::InUse));
        QVERIFY(QFileInfo::exists(newVersion));
        QVERIFY(!started);
        // The mark must stay empty. A DA here would make the next start remove the file without
        // running it, as the "signed, handed over" row shows.
        QVERIFY(IniFile(localSet(pf)).readText(kConst, kLansat).isEmpty());
    }

    // Separates three endings: the file type is registered on a start without a usable file
    // argument, an argument that cannot be worked on is forgotten, and a save that opens puts the
    // run in save-file mode.
    void commandLine_data() {
        QTest::addColumn<QString>("argument"); // "P/" = in the program folder
        QTest::addColumn<int>("opener");       // 0 none, 1 opens, 2 fails
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("forgotten");
        QTest::addColumn<bool>("saveMode");
        QTest::newRow("none") << "" << 1 << true << false << false;
        // A path that leads nowhere is forgotten and the start goes on like one without arguments,
        // so the file type is still registered. An existing file that is no save is forgotten too,
        // but without registering.
        QTest::newRow("missing file") << "P/nowhere/Date.G21" << 1 << true << true << false;
        QTest::newRow("other file") << "P/notes.txt" << 1 << false << true << false;
        QTest::newRow("save, no opener yet") << "P/Date.G21" << 0 << false << true << false;
        QTest::newRow("save") << "P/Date.G21" << 1 << false << false << true;
        // The extension is recognised whatever its letter case.
        QTest::newRow("save in small letters") << "P/date.g21" << 1 << false << false << true;
        QTest::newRow("save that fails") << "P/Date.G21" << 2 << false << true << false;
    }
    void commandLine() {
        QFETCH(QString, argument);
        QFETCH(int, opener);
        QFETCH(bool, registered);
        QFETCH(bool, forgotten);
        QFETCH(bool, saveMode);
        ProgramFolder pf;
        // The prefix becomes the temporary folder itself, one level above pf.program: "P/Date.G21"
        // turns into <tmp>/Date.G21.
        argument.replace(QStringLiteral("P/"), pf.tmp.path() + QLatin1Char('/'));
        if (!argument.isEmpty() && !argument.contains(QStringLiteral("nowhere"))) writeFile(argument, "x");
        // in save-file mode the server folder is not asked for: no message about it
        SettingsFiles(pf.machine, pf.program, pf.program)
            .writeMachineText(QStringLiteral("SERVER"), saveMode ? QStringLiteral("/no/server") : QString());

        StartUpOptions o = pf.options(argument.isEmpty() ? QStringList() : QStringList{argument});
        int registrations = 0;
        o.registerSaveFileType = [&](const QString& programPath) {
            QCOMPARE(programPath, o.programPath);
            ++registrations;
        };
        QString opened;
        // With opener 0 the callback stays unset, which is the case of a program that cannot open
        // saves.
        if (opener)
            o.openSave = [&](AppContext&, const QString& file) {
                opened = file;
                // Opener 2 is called as well but reports failure, so the argument is forgotten and
                // the run stays on the local data.
                return opener == 1;
            };
        AppContext ctx;
        ScriptedPrompts prompts;
        ctx.prompts = &prompts;
        StartUp start(ctx, o);
        RecordingView view;
        QCOMPARE(start.run(view), StartUp::Outcome::ShowMainWindow);
        QCOMPARE(registrations, registered ? 1 : 0);
        // The parameter is kept exactly as it was given, with its full path; it is empty when
        // nothing was forgotten.
        QCOMPARE(start.forgottenParameter(), forgotten ? argument : QString());
        QCOMPARE(ctx.saveFileMode, saveMode);
        // Covers the rows where the opener must have been reached: Date.G21 that opens, date.g21,
        // and the one that fails. The missing file also ends in 21 but is left out by registered,
        // as it never gets to the opener.
        if (opener && argument.endsWith(QStringLiteral("21"), Qt::CaseInsensitive) && !registered)
            QCOMPARE(opened, argument);
        // The file name is shown without its folder and in capitals: date.g21 gives "DATE.G21." at
        // the end of the text.
        if (saveMode)
            QCOMPARE(workModeText(ctx), QStringLiteral("Lucru in salvarea: ") +
                                            QFileInfo(argument).fileName().toUpper() + QLatin1Char('.'));
    }

    // Another computer holds the tables open at this computer's first start of the week: the start
    // goes on to the main window without a message, the pack waits (a note in the status panel)
    // and the week is not marked; the next start, with the tables free, packs and marks it.
    void weeklyPackWaitsWhileAnotherComputerHoldsTheTables() {
        ProgramFolder pf;
        {
            AppContext first;
            ScriptedPrompts prompts;
            pf.start(first, prompts);
        }
        const QString set = localSet(pf);
        // Zero makes the pack due again, whatever the first start left there. It is also the value
        // that must remain after the start that could not pack.
        IniFile(set).writeNumber(kConst, QStringLiteral("LASTPACK"), 0);
        // Both pipes must exist before spawn(), so that the two processes share them: one reports
        // that the table is open, the other tells the child to end.
        Pipe holding, done;
        // Opens one of the tables and keeps it open until told to stop. The exit code 4 tells a
        // broken wait from a normal end, which the test checks later.
        const pid_t other = spawn([&] {
            dbf::DbfTable cereri = dbf::DbfTable::open(pf.path(QStringLiteral("Data/Cereri.dbf")));
            holding.signal();
            return done.wait() ? 0 : 4;
        });
        // the other computer lets go however the test ends
        auto release = qScopeGuard([&] {
            done.signal();
            waitFor(other);
        });
        // A fixed time, shared by the starts and the expected mark, so that the week cannot change
        // between them.
        const QDateTime now(QDate(2024, 3, 12), QTime(10, 30));
        // a start of this computer: it must reach the main window without any message
        const auto startOnce = [&](const QString& note, qint64 mark) {
            // Context and StartUp live inside the lambda, so each start has let go of its tables
            // before the next one begins. A check that fails here leaves the lambda, not the test,
            // and the child is still released below.
            AppContext ctx;
            ScriptedPrompts prompts;
            ctx.prompts = &prompts;
            ctx.now = [now] { return now; };
            StartUp start(ctx, pf.options());
            RecordingView view;
            QCOMPARE(start.run(view), StartUp::Outcome::ShowMainWindow);
            QCOMPARE(start.statusNote(), note);
            QCOMPARE(IniFile(set).readNumber(kConst, QStringLiteral("LASTPACK")), mark);
            start.finish();
        };
        // Without this wait the start could run before the child has the table open, and the pack
        // would go through.
        QVERIFY(holding.wait());
        startOnce(packLeftForLaterText(), 0);
        // From here the child is released by hand, so that its exit code can be checked; the guard
        // would otherwise signal and wait a second time.
        release.dismiss();
        done.signal();
        QCOMPARE(waitFor(other), 0);
        // With the tables free, the pack is done: no note is left, and the mark is the week number
        // times 10000.
        startOnce(QString(), weekNumber(now) * 10000);
    }

    void brokenTableEndsTheStart() {
        ProgramFolder pf;
        // Forty bytes that form no valid table. The length is compared again at the end, so a
        // start that emptied or rebuilt the file would be noticed.
        writeFile(pf.path(QStringLiteral("Data/Cereri.dbf")), QByteArray(40, 'x'));
        AppContext ctx;
        ScriptedPrompts prompts;
        // in the clerk's words: which file, what is wrong with it
        prompts
            .expectMessage(QStringLiteral("Fornixa"),
                           QStringLiteral("Fisierul ") +
                               QDir::toNativeSeparators(pf.path(QStringLiteral("Data/Cereri.dbf"))) +
                               QStringLiteral(" este deteriorat"))
            .containing()
            .kind(kind::Error);
        ctx.prompts = &prompts;
        StartUp start(ctx, pf.options());
        RecordingView view;
        QCOMPARE(start.run(view), StartUp::Outcome::Failed);
        QCOMPARE(start.exitCode(), 1);
        // finish() is not called here: a run that fails has to remove its Temp folder by itself.
        QVERIFY(!QFileInfo::exists(pf.path(QStringLiteral("Temp"))));
        // nothing of the clerk's is touched
        QCOMPARE(QFileInfo(pf.path(QStringLiteral("Data/Cereri.dbf"))).size(), 40);
    }

    // A journal planted as a link to a file elsewhere: removed unread, the file it led to left as
    // it is, the clerk told, and the program starts.
    void plantedJournalIsToldAndTheProgramStarts() {
        ProgramFolder pf;
        const QString outside = pf.path(QStringLiteral("elsewhere.txt"));
        writeFile(outside, "not to be touched");
        QDir().mkpath(pf.path(QStringLiteral("Data")));
        // The first argument is the file led to, the second the link that is made. Data has to
        // exist by then, hence the mkpath above.
        QVERIFY(QFile::link(outside, pf.path(QStringLiteral("Data/Fornixa.jnl"))));
        AppContext ctx;
        ScriptedPrompts prompts;
        prompts.expectMessage(QStringLiteral("Fornixa"), QStringLiteral("ci o legatura catre alt fisier"))
            .containing()
            .kind(kind::Warning);
        ctx.prompts = &prompts;
        StartUp start(ctx, pf.options());
        RecordingView view;
        QCOMPARE(start.run(view), StartUp::Outcome::ShowMainWindow);
        // Fails if the scripted warning was not shown; reaching the main window alone would not
        // prove that the clerk was told.
        prompts.verify();
        QCOMPARE(fileBytes(outside), QByteArray("not to be touched"));
        // Looks at the entry itself and not at what it leads to. An ordinary journal may stand
        // there by now; it is the link that must be gone.
        QVERIFY(!QFileInfo(pf.path(QStringLiteral("Data/Fornixa.jnl"))).isSymLink());
        start.finish();
    }

    // started with a save: the run works on the save's data set in a scratch folder, the program's
    // own data folder left alone; a restore stopped half-way in the data folder is finished first
    void worksOnASaveAndFinishesAStoppedRestore() {
        ProgramFolder pf;
        const QString other = pf.tmp.filePath(QStringLiteral("other"));
        const QString save = demoSave(pf, other);
        // Gives the program a Data folder with a file of its own, which the second half of the
        // test then has replaced by a stopped restore.
        writeFile(pf.path(QStringLiteral("Data/mine.txt")), "the clerk's own data set");
        StartUpOptions o = workingOn(pf, save);
        AppContext ctx;
        ScriptedPrompts prompts;
        ctx.prompts = &prompts;
        StartUp start(ctx, o);
        RecordingView view;
        QCOMPARE(start.run(view), StartUp::Outcome::ShowMainWindow);
        QVERIFY(ctx.saveFileMode);
        QCOMPARE(ctx.folders.data, pf.path(QStringLiteral("Temp/SAV0/Data")));
        QCOMPARE(workModeText(ctx), QStringLiteral("Lucru in salvarea: LUCRU.G21."));
        // Read once through the running context and once straight from the folder the save was
        // made of; equal values show that the settings came through the save.
        QCOMPARE(ctx.files.readDataText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU")),
                 SettingsFiles({}, other, other)
                     .readDataText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU")));
        QCOMPARE(ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri")).toLongLong(),
                 dbf::DbfTable::open(other + QStringLiteral("/Cereri.dbf")).recordCount());
        // the program's own data set is not the one in use (the values written at every start aside)
        QVERIFY(!QFileInfo::exists(pf.path(QStringLiteral("Data/Cereri.dbf"))));
        start.finish();
        // The scratch folder of the save goes with finish(), so the start that follows has just
        // the program's own data to work on.
        QVERIFY(!QFileInfo::exists(pf.path(QStringLiteral("Temp/SAV0"))));

        // a swap whose plan was written: the next start puts the staged file in place
        const QString staging = DataSetSwap::stagingFolderOf(pf.path(QStringLiteral("Data")));
        writeFile(staging + QStringLiteral("/fisiere/mine.txt"), "from the save");
        // The plan has a heading, one tab-separated line for each file to put in place, and a
        // closing "end". The files themselves wait under fisiere, by the same names.
        writeFile(staging + QStringLiteral("/plan"), "FORNIXA-SWAP 1\nput\tmine.txt\nend\n");
        AppContext again;
        again.prompts = &prompts;
        // Started without the save, so this run works on Data, where the stopped restore has to be
        // completed.
        StartUp next(again, pf.options());
        QCOMPARE(next.run(view), StartUp::Outcome::ShowMainWindow);
        QFile mine(pf.path(QStringLiteral("Data/mine.txt")));
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("from the save"));
        // Once the files are in place the staging folder must go, or a later start would find the
        // same plan again.
        QVERIFY(!QFileInfo::exists(staging));
        next.finish();
    }

    // Working on a save file, the program folder is a scratch folder: no update agent is written
    // into it or started from it, and at the end it goes with the save's data set, whatever still
    // holds a file of it (a paper the clerk left open). A SAV folder a stopped run left goes at the
    // next start.
    void saveFileModeLeavesNothingBehind() {
        ProgramFolder pf;
        const QString save = demoSave(pf, pf.tmp.filePath(QStringLiteral("other")));
        // Any file will do: writing it creates the SAV7 folder that the start must clear away.
        writeFile(pf.path(QStringLiteral("Temp/SAV7/Data/Cereri.dbf")), "left by a run that was stopped");
        StartUpOptions o = workingOn(pf, save);
        // Offers an agent that could be written. Without an image to write, its absence below
        // would prove nothing.
        o.updateAgentImage = [] { return QByteArray("#!/bin/sh\n"); };
        QStringList started;
        // Replaces the fixture's callback, which refuses each start, with one that records the
        // program and reports success.
        o.startProgram = [&](const QString& program, const QStringList&, const QString&) {
            started << program;
            return true;
        };
        AppContext ctx;
        ScriptedPrompts prompts;
        ctx.prompts = &prompts;
        StartUp start(ctx, o);
        RecordingView view;
        QCOMPARE(start.run(view), StartUp::Outcome::ShowMainWindow);
        QVERIFY(ctx.saveFileMode);
        QCOMPARE(started, QStringList());
        // In this mode ctx.folders.program is the scratch folder and not pf.program, so that is
        // where an agent would have landed.
        QVERIFY(!QFileInfo::exists(ctx.folders.program + QLatin1Char('/') + platform::updateAgentFileName()));
        QVERIFY(!QFileInfo::exists(pf.path(QStringLiteral("Temp/SAV7"))));

        // a paper of the save's data set held open by another program
        const QString paper = ctx.folders.data + QStringLiteral("/C1.rtf");
        writeFile(paper, "{\\rtf1 personal codes}");
        Pipe holding, done;
        // The child holds the paper open with a shared lock on its first byte, as another program
        // would. It ends with 1 if it cannot get the lock, and that would show in the exit code
        // checked below.
        const pid_t other_program = spawn([&] {
            platform::SharedFile f;
            if (!f.open(paper, platform::SharedFile::Access::ReadWrite) ||
                !f.tryLock(0, 1, platform::SharedFile::LockKind::Shared))
                return 1;
            holding.signal();
            done.wait();
            return 0;
        });
        QVERIFY(holding.wait());
        // Makes sure the lock is visible from this process, so that finish() really meets a file
        // in use.
        QVERIFY(platform::isFileInUse(paper));
        // Copied before finish(), so the last check does not depend on what the context holds
        // afterwards.
        const QString scratch = ctx.folders.program;
        start.finish();
        // Released after finish() and not earlier: the folder has to be removed while the paper is
        // still held.
        done.signal();
        QCOMPARE(waitFor(other_program), 0);
        QVERIFY2(!QFileInfo::exists(scratch), qPrintable(scratch));
    }

    // A restore that could not be finished is told at the start, in Romanian, and the start goes on
    // with the data set as it was before that restore.
    void anUnfinishedRestoreIsToldAndTheStartGoesOn() {
        ProgramFolder pf;
        AppContext first;
        ScriptedPrompts prompts;
        pf.start(first, prompts);
        // Closes the first run's connection while its context stays in scope, so that the table
        // can be read below and opened by the second start.
        first.db.reset();
        const QString data = pf.path(QStringLiteral("Data"));
        // A lambda because QVERIFY cannot be used inside an initialiser; if the table cannot be
        // opened, the result is an empty array.
        const QByteArray cereri = [&] {
            QFile f(data + QStringLiteral("/Cereri.dbf"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // The copy of the data from before the restore. The plan names it in its "kept" line, and
        // the table is put back from there.
        const QString bak = pf.path(QStringLiteral("DataBAK"));
        writeFile(bak + QStringLiteral("/Cereri.dbf"), cereri);
        const QString staging = DataSetSwap::stagingFolderOf(data);
        // A recognisable wrong content: if it were still in Data after the start, the comparison
        // at the end would fail.
        writeFile(staging + QStringLiteral("/fisiere/Cereri.dbf"), "not a table: never put in place");
        writeFile(staging + QStringLiteral("/fisiere/Zeta.txt"), "z");
        QDir().mkpath(data + QStringLiteral("/Zeta.txt/inside")); // a folder in the way
        // Cereri.dbf comes first in the plan and Zeta.txt second, where a folder with something in
        // it blocks the place. The restore therefore cannot be completed, and the old data has to
        // be put back.
        writeFile(staging + QStringLiteral("/plan"),
                  "FORNIXA-SWAP 1\nkept\t" + bak.toUtf8() + "\nput\tCereri.dbf\nput\tZeta.txt\nend\n");
        // Scripted after the first start, which must pass without a message, so it applies to the
        // second one.
        prompts
            .expectMessage(kInterruptedRestoreTitle, QStringLiteral("Datele de dinainte au fost puse la loc"))
            .containing()
            .kind(kind::Error);
        AppContext ctx;
        pf.start(ctx, prompts);
        prompts.verify();
        QFile table(data + QStringLiteral("/Cereri.dbf"));
        QVERIFY(table.open(QIODevice::ReadOnly));
        // The first 32 bytes are the dBase file header, which carries the date of the last update
        // and may change when the table is opened. The field descriptions and records after it
        // must be the same.
        QCOMPARE(table.readAll().mid(32), cereri.mid(32));
        QVERIFY(!QFileInfo::exists(staging));
    }

    void texts() {
        // The caption has two spaces before "ver." and none after it, while the start window puts
        // a space before the number.
        QCOMPARE(mainWindowCaption(), QStringLiteral("Fornixa  ver.1.0061"));
        QCOMPARE(startWindowVersion(), QStringLiteral("ver. 1.0061"));
    }

    // The agent gets four texts: the two program values, the county number and the name in quotes.
    // The rows cover the edges of the county list and names that are missing or padded.
    void updateAgentArguments_data() {
        QTest::addColumn<int>("county");
        QTest::addColumn<QString>("uat");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing set") << int(SettingsRecord::kNoCounty) << ""
                                     << QStringList{"93", "1.0061", "-1", "\"nespecificata\""};
        // A name of blanks counts as none and gives the same text as an empty one, while the
        // county is still passed on.
        QTest::newRow("blank name") << 1 << "   " << QStringList{"93", "1.0061", "1", "\"nespecificata\""};
        // Zero is a real county and must not be taken for "not set", which is passed as -1.
        QTest::newRow("first county")
            << 0 << "ALBA IULIA" << QStringList{"93", "1.0061", "0", "\"ALBA IULIA\""};
        QTest::newRow("trimmed") << 3 << "  VOINESTI " << QStringList{"93", "1.0061", "3", "\"VOINESTI\""};
        QTest::newRow("last county") << 47 << "SECTOR 6" << QStringList{"93", "1.0061", "47", "\"SECTOR 6\""};
        // 47 is the last number passed on as it is; 48 already becomes -1, and the name is kept
        // all the same.
        QTest::newRow("county out of the list") << 48 << "X" << QStringList{"93", "1.0061", "-1", "\"X\""};
    }
    void updateAgentArguments() {
        QFETCH(int, county);
        QFETCH(QString, uat);
        QFETCH(QStringList, expected);
        SettingsRecord r;
        r.judet = county;
        r.localit = uat;
        // The fx:: is needed: inside this class the plain name means the test slot itself, which
        // takes no arguments.
        QCOMPARE(fx::updateAgentArguments(r), expected);
    }
};

// Runs the slots under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(StartUpTest)
#include "StartUpTest.moc"
