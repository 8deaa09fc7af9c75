/*
 * Builds the AppContext that a command works with when there is no window, and answers the
 * program's dialogs in place of a clerk. open() picks the data folder, fills in the folders,
 * settings files and prompts, repairs an interrupted change, attaches the tables and loads the
 * settings, in that order. What it has to tell goes to env.err, so that env.out keeps only the
 * command's own result. Commands then run their work inside guarded(), which turns an exception
 * into a refusal.
 */
#include "cli/CliContext.h"

#include "base/Error.h"
#include "cli/DataFolderInUse.h"
#include "platform/Platform.h"
#include "store/DataStore.h"
#include "store/ProgramFolders.h"

#include <QDateTime>
#include <QDir>

namespace fx::cli {

namespace {

// Leading breaks are dropped after the conversion, so "\rFirst\rSecond" becomes "First\nSecond"
// and can follow a title on the same line.
QString lines(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    return text;
}

} // namespace

// Reads the environment at each call; a value that is empty or not a valid ISO date gives the real
// time without a warning.
QDateTime commandClock() {
    const QString fixed = qEnvironmentVariable("FORNIXA_NOW");
    if (!fixed.isEmpty()) {
        const QDateTime t = QDateTime::fromString(fixed, Qt::ISODate);
        if (t.isValid()) return t;
    }
    return QDateTime::currentDateTime();
}

// Picks the answer that agrees to nothing: Yes with No gives No, Ok with Cancel gives Cancel. Ok
// is returned only when it is the sole button, as there is then nothing to decide.
int CliPrompts::message(const QString& title, const QString& text, int buttons, int) {
    err_ << title << ": " << lines(text) << Qt::endl;
    if (buttons & button::No) return result::No;
    if (buttons == button::Ok) return result::Ok;
    return result::Cancel;
}

void CliPrompts::balloon(const QString& text, QWidget*) {
    err_ << lines(text) << Qt::endl;
}

// Nobody can choose a path here, so this and the two file dialogs below return an empty one
// without printing anything.
QString CliPrompts::chooseFolder(const QString&, const QString&) {
    return {};
}
QString CliPrompts::openFile(const QString&, const QString&, const QString&) {
    return {};
}
QString CliPrompts::saveFile(const QString&, const QString&, const QString&) {
    return {};
}
// nullopt means that no answer was given, which a caller can tell apart from an empty text typed
// in.
std::optional<QString> CliPrompts::inputBox(const QString&, const QString&, const QString&, bool) {
    return std::nullopt;
}
bool CliPrompts::openInDesktop(const QString&) {
    return false;
}

// Returns nullptr only after the refusal has been printed, so a caller just returns 1.
std::unique_ptr<CliContext> CliContext::open(Env& env) {
    std::unique_ptr<CliContext> c(new CliContext(env));
    AppContext& ctx = c->ctx;
    const DataFolderChoice choice = dataFolderInUse(env);
    // The empty name needs its own test: QDir takes an empty path as the current directory, which
    // exists.
    if (choice.folder.isEmpty() || !QDir(choice.folder).exists()) {
        refuse(env, QStringLiteral("the data folder %1 does not exist").arg(choice.folder));
        return nullptr;
    }
    ctx.folders.program = env.programDir;
    ctx.folders.data = choice.folder;
    ctx.folders.localData = env.programDir + QStringLiteral("/Data");
    ctx.folders.scratchRoot = env.programDir + QStringLiteral("/Temp");
    ctx.folders.documents = env.programDir + QStringLiteral("/Documente");
    ctx.folders.privateDir = takePrivateFolder(env.programDir);
    ctx.folders.machine = SettingsFiles::chooseMachineFolder(platform::windowsFolder(),
                                                             platform::programFilesFolder(env.programDir));
    ctx.networkMode = choice.network;
    ctx.operatorText = operatorText();
    ctx.files = SettingsFiles(ctx.folders.machine, ctx.folders.data, ctx.folders.program);
    // The prompts belong to the context on the heap, so this pointer stays good when the
    // unique_ptr is moved, but not after the context is destroyed.
    ctx.prompts = &c->prompts_;
    // a data folder restored or copied, never opened by the program, gets its templates as the
    // program's start would give them, once a command reads one
    ctx.writeTemplatesWhenRead = true;
    if (qEnvironmentVariableIsSet("FORNIXA_NOW")) ctx.now = commandClock;
    try {
        // an interrupted change is undone before anything is read, and the counters are brought
        // in line with the tables as the program's start-up does
        recoverDataFolder(env, ctx.folders.data);
        // The inner try keeps a failure to re-base the counters a warning; in the outer one it
        // would refuse every command, even one that only reads.
        try {
            ctx.dataStore().rebaseCounters();
        } catch (const Error& e) {
            env.err << "warning: the counters are not re-based: " << errorText(e) << Qt::endl;
        }
        ctx.db = std::make_unique<sql::Database>(ctx.folders.privateDir);
        QStringList failures;
        // Failures collected in the list become warnings and the command goes on with what was
        // attached; an Error thrown here refuses the command.
        ctx.db->attachFolder(ctx.folders.data, &failures);
        for (const QString& f : failures)
            env.err << "warning: " << f << Qt::endl;
    } catch (const Error& e) {
        refuse(env, errorText(e));
        return nullptr;
    }
    // Reads through ctx.files, so it has to come after the SettingsFiles are built from the chosen
    // folders.
    ctx.settings = SettingsRecord::load(ctx.files);
    ctx.loadWorkingMonth();
    return c;
}

// Needs only the folder's path, so it can run before a database is attached; it prints nothing
// when there is nothing to tell.
void recoverDataFolder(Env& env, const QString& dataFolder) {
    const QString told = DataStore::recoverInterruptedChange(dataFolder).clerkText();
    if (!told.isEmpty()) env.err << lines(told) << Qt::endl;
}

// Passes the body's own exit code through; any std::exception becomes a printed refusal and 1
// instead of ending the process.
int guarded(Env& env, const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return refuse(env, errorText(e));
    }
}

} // namespace fx::cli
