// fornixa-cli save FILE.G21 | verify FILE.G21 | unpack FILE.G21 DIR
//
//   save FILE.G21        the data set of the data folder into a save archive, as the program
//                        saves at exit (tables prepared, the target replaced only when complete)
//   verify FILE.G21      every entry read and inflated, one line each ("ok NAME SIZE" or
//                        "damaged NAME: what"), then whether the save can be restored; exit 1 when
//                        it cannot
//   unpack FILE.G21 DIR  every entry into DIR; exit 1 at the first failed entry (the files
//                        completed before it stay); refused into the data folder in use or the
//                        local one, whose data set a restore replaces (with DataBAK), not this
//
// A destination is refused as every destination the clerk chooses is (store/OutputFile.h).
//   restore FILE.G21     the data set replaced by the save's (the replaced files in the program
//                        folder's DataBAK); a damaged or empty save changes nothing and exits 1

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/DataFolderInUse.h"

#include "backup/DataSetSave.h"
#include "backup/Restore.h"
#include "base/Progress.h"
#include "store/OutputFile.h"

#include <QDir>

namespace fx::cli {

namespace {

QString localDataOf(const Env& env) {
    return env.programDir + QStringLiteral("/Data");
}

int save(Env& env, const QStringList& args) {
    if (args.size() != 1) return usage(env, QStringLiteral("save"));
    const DataFolderChoice choice = dataFolderInUse(env);
    if (const QString refused = saveTargetRefusal(args[0], choice.folder, localDataOf(env));
        !refused.isEmpty())
        return refuse(env, refused);
    return guarded(env, [&] {
        NullProgress progress;
        const DataSetSaveResult r =
            saveDataSet(choice.folder, env.programDir + QStringLiteral("/Temp"), args[0], progress);
        if (!r.written()) return refuse(env, kNothingToSaveText);
        env.out << "saved " << r.archive.files << " files, " << r.archive.bytesIn << " bytes into "
                << r.archive.bytesOut << " bytes: " << QDir::toNativeSeparators(args[0]) << Qt::endl;
        return 0;
    });
}

void printEntries(Env& env, const SaveReadOutcome& r) {
    for (const SaveEntryReport& e : r.entries) {
        if (e.problem.isEmpty())
            env.out << "ok " << e.name << ' ' << e.size << Qt::endl;
        else
            env.out << "damaged " << e.name << ": " << e.problem << Qt::endl;
    }
}

int verify(Env& env, const QStringList& args) {
    if (args.size() != 1) return usage(env, QStringLiteral("verify"));
    return guarded(env, [&] {
        NullProgress progress;
        const SaveReadOutcome r = verifySave(args[0], progress);
        env.out << "entries: " << r.declared << Qt::endl;
        printEntries(env, r);
        if (r.failed) {
            env.out << "the save cannot be restored: " << r.problem << Qt::endl;
            return 1;
        }
        env.out << "the save can be restored" << Qt::endl;
        return 0;
    });
}

int unpack(Env& env, const QStringList& args) {
    if (args.size() != 2) return usage(env, QStringLiteral("unpack"));
    const DataFolderChoice choice = dataFolderInUse(env);
    if (const QString refused = destinationRefusalText(
            folderDestinationProblem({choice.folder, localDataOf(env)}, args[1], true));
        !refused.isEmpty())
        return refuse(env, refused);
    return guarded(env, [&] {
        NullProgress progress;
        const SaveReadOutcome r = unpackSave(args[0], args[1], progress);
        for (const QString& name : r.written)
            env.out << name << Qt::endl;
        if (r.failed) return refuse(env, r.problem);
        return 0;
    });
}

int restore(Env& env, const QStringList& args) {
    if (args.size() != 1) return usage(env, QStringLiteral("restore"));
    const DataFolderChoice choice = dataFolderInUse(env);
    Folders folders;
    folders.program = env.programDir;
    folders.data = choice.folder;
    folders.localData = localDataOf(env);
    folders.scratchRoot = env.programDir + QStringLiteral("/Temp");
    return guarded(env, [&] {
        NullProgress progress;
        const RestoreResult r = restoreSave(args[0], folders, progress);
        switch (r.outcome) {
        case RestoreResult::Outcome::NoScratch:
            return refuse(env, kNoScratchForLoadText);
        case RestoreResult::Outcome::Failed:
            if (!r.read.problem.isEmpty()) env.err << r.read.problem << Qt::endl;
            return refuse(env, r.failureText());
        case RestoreResult::Outcome::Restored:
            break;
        }
        env.out << "restored " << r.restored.size() << " files; " << r.replaced.size()
                << " replaced files in " << QDir::toNativeSeparators(dataBakFolder(folders)) << Qt::endl;
        return 0;
    });
}

} // namespace

FX_CLI_COMMAND("restore", "FILE.G21", restore);
FX_CLI_COMMAND("save", "FILE.G21", save);
FX_CLI_COMMAND("verify", "FILE.G21", verify);
FX_CLI_COMMAND("unpack", "FILE.G21 DIR", unpack);

} // namespace fx::cli
