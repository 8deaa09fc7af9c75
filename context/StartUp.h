#pragma once
// The program's start-up sequence, without windows: the start-up window runs it from its timer and
// shows the step and the bar; fornixa-cli and the tests run the same steps.
//
//   AppContext ctx;  ctx.prompts = &prompts;
//   StartUp start(ctx, StartUpOptions::forProgram(programFolder, programPath, arguments));
//   if (start.run(view) != StartUp::Outcome::ShowMainWindow) return start.exitCode();
//   ... the main window, caption mainWindowCaption(), second status panel workModeText(ctx) ...
//   start.finish();                     // the scratch root goes
//
// The steps, in their order:
//   formats; operator text; folders (program, Data, Temp, the private folder, the database);
//   machine settings file and the values written at every start; the hand-over to a new version;
//   the command line (a save file, or the save file type registered); network mode; the settings
//   record; the data store check; re-basing the counters; the missing templates; the update agent;
//   re-basing again.

#include "context/AppContext.h"
#include "platform/HeldProgram.h"
#include "store/dbf/Transaction.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace fx {

class Progress;

// What the start-up window shows while the sequence runs.
class StartUpView {
public:
    virtual ~StartUpView() = default;
    // The step in words (Label5); the windows repaint.
    virtual void setStep(const QString& text) = 0;
    // The bar (Bar1).
    virtual Progress& bar() = 0;
};

struct StartUpOptions {
    QString programFolder; // the folder of the program file (a test's own folder)
    QString programPath;   // the program file: handed to a new version, named by the save file type
    QStringList arguments; // the command line after the program's name

    // The version a downloaded new version's bytes carry a valid signature for, by one of the
    // publisher keys the program trusts (store/TrustAnchors.h), in ten-thousandths; nothing when
    // they carry none. The default is platform::signedUpdateVersion with each key. Not set: none
    // does, and a new-version file found at start is deleted as unsigned.
    std::function<std::optional<qint64>(const QByteArray& bytes, const QList<QByteArray>& publisherKeys)>
        signedUpdateVersion;
    // The update agent's program, written out and started at every start when this gives bytes
    // (the program carries it; tests give their own or none).
    std::function<QByteArray()> updateAgentImage;
    // Starts a program on its own (the update agent); platform::startProgram.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& workingFolder)>
        startProgram;
    // Starts the new version held since its signature was checked, so that the bytes checked are
    // the bytes that run; platform::HeldProgram::start. Not set: it is not started.
    std::function<bool(const platform::HeldProgram& program, const QStringList& arguments,
                       const QString& workingFolder)>
        startNewVersion;
    // Registers the save file type with the desktop; platform::registerSaveFileType with the
    // program's icon. Failures are ignored.
    std::function<void(const QString& programPath)> registerSaveFileType;
    // Opens a save file named on the command line as the data set of this run (unpacks it, moves
    // the program and data folders into the scratch folder holding it); true when the run now
    // works in it. Not set: a save file is forgotten like any other parameter.
    std::function<bool(AppContext& ctx, const QString& saveFile)> openSave;

    // The defaults above, for the running program.
    static StartUpOptions forProgram(const QString& programFolder, const QString& programPath,
                                     const QStringList& arguments);
};

// What the hand-over step found.
enum class HandOver {
    None,       // no new-version file, Lansat not "DA"
    Reset,      // no new-version file, Lansat "DA" -> "NU"
    InUse,      // a new-version file that cannot be opened for writing (incomplete, in use): left
    Unsigned,   // a new-version file without a valid signature: deleted
    NotNewer,   // a validly signed new-version file of a version not above this one's: deleted
    Started,    // the new version was started; this program ends at once
    NotStarted, // a signed new version that could not be started: Lansat stays, this program goes on
    Removed,    // the hand-over happened at the last start (Lansat "DA"): the file is deleted
};

class StartUp {
public:
    enum class Outcome {
        ShowMainWindow, // the sequence ran to its end
        HandedOver,     // the new version runs now: end without a window
        Failed,         // an unexpected failure was shown; the scratch root is gone
    };

    StartUp(AppContext& ctx, StartUpOptions options);

    // The whole sequence. A failure of the data store or of a file operation is shown as an error
    // message and ends the start (Failed).
    Outcome run(StartUpView& view);
    int exitCode() const { return exitCode_; }

    // After the main window: the scratch root is deleted with everything in it.
    void finish();

    // The steps one by one, in the order run() calls them.
    void setFormats();
    void makeOperatorText();
    void makeFolders();
    void machineSettings();
    HandOver handOver();
    void commandLine();
    void networkMode();
    void loadSettings();
    void checkDataStore(Progress& bar);
    void rebaseCounters();
    void writeMissingTemplates();
    void startUpdateAgent();

    // The action log's text for a new-version file deleted because its signature is not valid.
    static inline const QString kUnsignedUpdateLog =
        QStringLiteral("Versiune noua fara semnatura valida, stearsa.");
    // The same for one validly signed for a version not above this program's own.
    static inline const QString kNotNewerUpdateLog =
        QStringLiteral("Versiune noua semnata pentru o versiune care nu e mai noua, stearsa.");

    // Only for the tests: what the hand-over step did last, and the command-line parameter that
    // was forgotten.
    HandOver lastHandOver() const { return handOver_; }
    const QString& forgottenParameter() const { return forgotten_; }
    // What the main window's status panel adds to the work mode (the weekly pack left for a later
    // start because another computer had the tables open); empty when nothing.
    const QString& statusNote() const { return statusNote_; }

    static inline const QString kLoadingStep = QStringLiteral("Incarcare date");
    static inline const QString kCheckingStep = QStringLiteral("Verific baza de date ...");

private:
    // What the undoing of an interrupted change did, told to the clerk when there is something.
    void tellRecovery(const dbf::Transaction::Recovery& r);

    AppContext& ctx_;
    StartUpOptions options_;
    HandOver handOver_ = HandOver::None;
    QStringList pendingLog_; // actions of the steps before the data store is checked
    QString forgotten_;
    QString statusNote_;
    int exitCode_ = 0;
};

// "Fornixa  ver.1.0061": the main window's caption.
QString mainWindowCaption();
// "ver. 1.0061": the start-up window's Ver1 (the version with up to four decimals, padded with
// "0" to six characters).
QString startWindowVersion();
// The second panel of the main window's status bar: "Lucru local.", "Lucru in retea: " + the
// data folder, or "Lucru in salvarea: " + the save file's name in capitals + ".".
QString workModeText(const AppContext& ctx);
// The note of a weekly pack left for a later start.
QString packLeftForLaterText();
// The four values the update agent is started with: the program id "93", the version "1.0061",
// the index of the county chosen (from 0, or -1 for none), and the UAT name trimmed in double
// quotes ("\"nespecificata\"" when it is empty). Joined by single blanks they are its command line.
QStringList updateAgentArguments(const SettingsRecord& settings);

} // namespace fx
