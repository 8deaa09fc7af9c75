#include "context/StartUp.h"

#include "base/Error.h"

#include "base/Progress.h"
#include "platform/Platform.h"
#include "platform/SaveFileType.h"
#include "platform/UpdateSignature.h"
#include "store/DataFolders.h"
#include "store/DataSetSwap.h"
#include "store/ProgramConstants.h"
#include "store/ProgramFolders.h"
#include "store/Templates.h"
#include "store/TrustAnchors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <exception>
#include <utility>

namespace fx {

// The update agent's image, assembled into the program (upgrade/CMakeLists.txt); absent (null)
// in the tests and tools that link the core without it.
extern "C" {
extern const char fx_update_agent_begin[] __attribute__((weak));
extern const char fx_update_agent_end[] __attribute__((weak));
}

namespace {
const QString kConst = QStringLiteral("CONST");
const QString kLansat = QStringLiteral("Lansat");
const QString kDa = QStringLiteral("DA");
const QString kNu = QStringLiteral("NU");
} // namespace

StartUpOptions StartUpOptions::forProgram(const QString& programFolder, const QString& programPath,
                                          const QStringList& arguments) {
    StartUpOptions o;
    o.programFolder = programFolder;
    o.programPath = programPath;
    o.arguments = arguments;
    o.startProgram = platform::startProgram;
    o.startNewVersion = [](const platform::HeldProgram& program, const QStringList& arguments,
                           const QString& folder) { return program.start(arguments, folder); };
    o.signedUpdateVersion = [](const QByteArray& bytes, const QList<QByteArray>& keys) {
        for (const QByteArray& key : keys)
            if (const std::optional<qint64> v = platform::signedUpdateVersion(bytes, key)) return v;
        return std::optional<qint64>();
    };
    const char* agentBegin = fx_update_agent_begin;
    const char* agentEnd = fx_update_agent_end;
    if (agentBegin && agentEnd && agentEnd > agentBegin &&
        qEnvironmentVariable("FORNIXA_UPDATE_AGENT") != QLatin1String("0"))
        o.updateAgentImage = [] {
            return QByteArray::fromRawData(fx_update_agent_begin,
                                           fx_update_agent_end - fx_update_agent_begin);
        };
    o.registerSaveFileType = [](const QString& path) {
        platform::registerSaveFileType(
            path, resourceBytes(QStringLiteral("ICONS"), QStringLiteral("salvare-48.png")));
    };
    return o;
}

StartUp::StartUp(AppContext& ctx, StartUpOptions options) : ctx_(ctx), options_(std::move(options)) {}

StartUp::Outcome StartUp::run(StartUpView& view) {
    try {
        view.setStep(kLoadingStep);
        setFormats();
        makeOperatorText();
        view.bar().setMaximum(100);
        makeFolders();
        machineSettings();
        if (handOver() == HandOver::Started) return Outcome::HandedOver;
        commandLine();
        if (!ctx_.saveFileMode) networkMode();
        // before the settings and tables are read: a restore stopped half-way is finished (one
        // under way on another computer is left to it), then a change of the tables stopped
        // half-way undone; what could not be done is told, and the start goes on
        const DataSetSwap::Recovery swapped = DataSetSwap::recover(ctx_.folders.data);
        if (const QString told = DataSetSwap::clerkText(swapped); !told.isEmpty())
            ctx_.ask().error(kInterruptedRestoreTitle, told);
        tellRecovery(ctx_.dataStore().recoverInterruptedChange());
        loadSettings();

        view.setStep(kCheckingStep);
        view.bar().setPosition(0);
        checkDataStore(view.bar());
        for (const QString& action : std::exchange(pendingLog_, {}))
            ctx_.writeAction(action);
        rebaseCounters();
        if (ctx_.networkMode) ctx_.settings.caleServer = ctx_.folders.data;
        writeMissingTemplates();
        startUpdateAgent();
        rebaseCounters();
        return Outcome::ShowMainWindow;
    } catch (const std::exception& e) {
        // the platform's general error: what failed, in the words of the layer that failed
        ctx_.ask().error(program::kTitle, errorText(e));
        finish();
        exitCode_ = 1;
        return Outcome::Failed;
    }
}

void StartUp::tellRecovery(const dbf::Transaction::Recovery& r) {
    const QString text = r.clerkText();
    if (text.isEmpty()) return;
    const bool worry = r.unusable != dbf::Transaction::Recovery::Unusable::None || !r.untouched.isEmpty();
    ctx_.ask().message(program::kTitle, text, button::Ok, worry ? kind::Warning : kind::Information);
}

void StartUp::finish() {
    ctx_.db.reset(); // the tables it holds open
    // the data set of a save file worked on holds names and personal codes: its scratch folder
    // goes whatever still holds a file of it (a document left open in another program)
    const QString& scratch = ctx_.folders.scratchRoot;
    if (ctx_.saveFileMode && !scratch.isEmpty() &&
        ctx_.folders.program.startsWith(scratch + QLatin1Char('/')))
        platform::deleteTree(ctx_.folders.program, platform::WhenInUse::DeleteAnyway);
    if (!scratch.isEmpty()) platform::deleteTree(scratch);
}

void StartUp::setFormats() {
    // "." for decimals and dd.MM.yyyy for dates whatever the computer's settings; the program
    // writes its numbers and dates with explicit formats, this covers anything that asks the locale
    QLocale::setDefault(QLocale::c());
}

void StartUp::makeOperatorText() {
    ctx_.operatorText = operatorText();
}

void StartUp::makeFolders() {
    Folders& f = ctx_.folders;
    f.program = QDir::cleanPath(options_.programFolder);
    f.localData = f.program + QStringLiteral("/Data");
    f.data = f.localData;
    f.scratchRoot = f.program + QStringLiteral("/Temp");
    // the real program folder's, also while working in an opened save
    f.documents = f.program + QStringLiteral("/Documente");
    QDir().mkpath(f.scratchRoot);
    // the data set of a save file that a run which was stopped worked on does not wait for the
    // next run on that save: whatever no running program holds goes now
    for (const QString& left :
         QDir(f.scratchRoot).entryList({QStringLiteral("SAV*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        platform::deleteTree(f.scratchRoot + QLatin1Char('/') + left);
    f.privateDir = takePrivateFolder(f.program);
    ctx_.db = std::make_unique<sql::Database>(f.privateDir);
    if (!QDir().mkpath(f.data))
        throw std::runtime_error(
            ("Nu pot crea directorul " + QDir::toNativeSeparators(f.data)).toStdString());
}

void StartUp::machineSettings() {
    Folders& f = ctx_.folders;
    f.machine = SettingsFiles::chooseMachineFolder(platform::windowsFolder(),
                                                   platform::programFilesFolder(f.program));
    ctx_.files.setMachineFolder(f.machine);
    ctx_.files.setDataFolder(f.localData);
    ctx_.files.setProgramFolder(f.program);
    ctx_.files.writeStartValues(f.program, f.localData);
}

HandOver StartUp::handOver() {
    const QString lansat = ctx_.files.readDataText(kConst, kLansat).trimmed();
    const QString file = ctx_.folders.program + QLatin1Char('/') + platform::newVersionFileName();
    if (!QFileInfo(file).isFile()) {
        handOver_ = HandOver::None;
        if (lansat == kDa) {
            ctx_.files.writeDataText(kConst, kLansat, kNu);
            handOver_ = HandOver::Reset;
        }
        return handOver_;
    }
    // a download still being written, or the installer still running, is left for a later start
    QFile probe(file);
    if (platform::isFileInUse(file) || !probe.open(QIODevice::ReadWrite)) return handOver_ = HandOver::InUse;
    probe.close();
    // read once: what is checked is what would run, whatever happens to the file meanwhile
    std::unique_ptr<platform::HeldProgram> held = platform::HeldProgram::open(file);
    if (!held) return handOver_ = HandOver::InUse;
    const std::optional<qint64> signedVersion =
        options_.signedUpdateVersion
            ? options_.signedUpdateVersion(held->bytes(),
                                           TrustAnchors::load(ctx_.files.machine()).publisherKeys)
            : std::nullopt;
    if (!signedVersion) {
        // never run: whatever came without the publisher's signature goes, and the log says so
        held.reset(); // let go first: on Windows a held file cannot be deleted
        platform::removeFile(file);
        pendingLog_ << kUnsignedUpdateLog;
        return handOver_ = HandOver::Unsigned;
    }
    if (lansat != kDa) {
        // an older build, correctly signed once, offered again as a newer one is a rollback to
        // its faults: never run either
        if (*signedVersion <= program::kVersion) {
            held.reset();
            platform::removeFile(file);
            pendingLog_ << kNotNewerUpdateLog;
            return handOver_ = HandOver::NotNewer;
        }
        ctx_.files.writeDataText(kConst, kLansat, kDa);
        if (options_.startNewVersion &&
            options_.startNewVersion(*held, {QDir::toNativeSeparators(options_.programPath)},
                                     ctx_.folders.program))
            return handOver_ = HandOver::Started;
        // the new version did not start: this one goes on, and the next start tries again
        ctx_.files.writeDataText(kConst, kLansat, lansat);
        return handOver_ = HandOver::NotStarted;
    }
    held.reset();
    platform::removeFile(file);
    return handOver_ = HandOver::Removed;
}

void StartUp::commandLine() {
    forgotten_.clear();
    const QString first = options_.arguments.value(0);
    if (first.isEmpty() || !QFileInfo(first).isFile()) {
        if (!first.isEmpty()) forgotten_ = first;
        if (options_.registerSaveFileType) options_.registerSaveFileType(options_.programPath);
        return;
    }
    const bool isSave = QFileInfo(first).suffix().compare(program::kSaveExtension, Qt::CaseInsensitive) == 0;
    if (isSave && options_.openSave && options_.openSave(ctx_, QFileInfo(first).absoluteFilePath())) {
        ctx_.saveFileMode = true;
        ctx_.saveFile = QFileInfo(first).absoluteFilePath();
        return;
    }
    forgotten_ = first;
}

void StartUp::networkMode() {
    QString server = ctx_.files.readMachineText(QStringLiteral("SERVER")).trimmed();
    if (server == QLatin1String("-")) server.clear(); // how the administration window shows "none"
    const DataFolderChoice choice = chooseDataFolder(ctx_.folders.localData, server);
    if (choice.serverRefused)
        ctx_.ask().error(kServerRefusedTitle, serverRefusedText(QDir::toNativeSeparators(server)));
    ctx_.folders.data = choice.folder;
    ctx_.networkMode = choice.network;
    ctx_.files.setDataFolder(choice.folder);
}

void StartUp::loadSettings() {
    ctx_.settings = SettingsRecord::load(ctx_.files);
}

void StartUp::checkDataStore(Progress& bar) {
    const StartupCheck check = ctx_.dataStore().checkAtStartup(bar);
    if (check.pack.inUse) statusNote_ = packLeftForLaterText();
    ctx_.db->attachFolder(ctx_.folders.data);
}

void StartUp::rebaseCounters() {
    ctx_.dataStore().rebaseCounters();
}

void StartUp::writeMissingTemplates() {
    ctx_.dataStore().writeMissingTemplates();
}

void StartUp::startUpdateAgent() {
    // working on a save file, the program folder is a scratch folder that goes at the end: an
    // agent started from it would keep it (and the save's data set) alive
    if (ctx_.saveFileMode) return;
    if (!options_.updateAgentImage || !options_.startProgram) return;
    const QByteArray image = options_.updateAgentImage();
    if (image.isEmpty()) return;
    const QString file = ctx_.folders.program + QLatin1Char('/') + platform::updateAgentFileName();
    // an agent started earlier that still runs keeps its file, and nothing is started
    if (QFileInfo::exists(file) && (platform::isFileInUse(file) || !platform::removeFile(file))) return;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    const bool written = out.write(image) == image.size() && out.flush();
    out.close();
    if (!written) {
        QFile::remove(file);
        return;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                       QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                       QFileDevice::ExeOther);
    QStringList arguments = updateAgentArguments(ctx_.settings);
    // each value is its own argument here: the quotes that hold a name with blanks together on a
    // Windows command line are not part of it
    QString& uat = arguments.last();
    if (uat.size() >= 2 && uat.startsWith(QLatin1Char('"')) && uat.endsWith(QLatin1Char('"')))
        uat = uat.mid(1, uat.size() - 2);
    options_.startProgram(file, arguments, ctx_.folders.program);
}

QString mainWindowCaption() {
    return program::kDisplayName + QStringLiteral("  ver.") + program::versionFourDecimals();
}

QString startWindowVersion() {
    QString v = program::versionText();
    if (!v.contains(QLatin1Char('.'))) v += QLatin1Char('.');
    return QStringLiteral("ver. ") + v.leftJustified(6, QLatin1Char('0'));
}

QString packLeftForLaterText() {
    return QStringLiteral("Tabelele sunt deschise si pe alt calculator: compactarea saptamanala se va face "
                          "la o pornire urmatoare.");
}

QString workModeText(const AppContext& ctx) {
    if (ctx.saveFileMode)
        return QStringLiteral("Lucru in salvarea: ") + QFileInfo(ctx.saveFile).fileName().toUpper() +
               QLatin1Char('.');
    if (ctx.networkMode)
        return QStringLiteral("Lucru in retea: ") + QDir::toNativeSeparators(ctx.folders.data);
    return QStringLiteral("Lucru local.");
}

QStringList updateAgentArguments(const SettingsRecord& settings) {
    const QString uat = settings.localit.trimmed();
    const int county = settings.judetName().isEmpty() ? SettingsRecord::kNoCounty : settings.judet;
    return {program::kIdText, program::versionText(), QString::number(county),
            QLatin1Char('"') + (uat.isEmpty() ? QStringLiteral("nespecificata") : uat) + QLatin1Char('"')};
}

} // namespace fx
