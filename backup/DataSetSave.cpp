#include "backup/DataSetSave.h"

#include "base/Progress.h"
#include "platform/Platform.h"
#include "platform/SystemReason.h"
#include "store/DataSetFiles.h"
#include "store/DataSetPause.h"
#include "store/OutputFile.h"
#include "store/ProgramFolders.h"

#include <QDir>
#include <QFileInfo>

namespace fx {

namespace {

[[noreturn]] void fail(const QString& path, const QString& what) {
    throw SaveError(QDir::toNativeSeparators(path) + QStringLiteral(": ") + clerkReason(what));
}

} // namespace

DataSetSaveResult saveDataSet(const QString& dataFolder, const QString& scratchRoot, const QString& target,
                              Progress& progress) {
    DataSetSaveResult r;
    const ProgressScope shown(progress, kPreparingText, 0);
    struct Scratch {
        QString path;
        ~Scratch() {
            if (!path.isEmpty()) platform::deleteTree(path, platform::WhenInUse::DeleteAnyway);
        }
    } scratch{scratchFolder(scratchRoot, QStringLiteral("SaveRA"))};
    if (scratch.path.isEmpty())
        fail(scratchRoot + QStringLiteral("/SaveRA"), QStringLiteral("nu pot crea directorul"));

    // the data set of one moment: the other computers' writes wait while the files are copied, and
    // only while they are copied (a change a program which died left half done is undone first:
    // the save holds the data set, never a journal)
    QStringList names;
    {
        const DataSetPause pause(dataFolder);
        names = savedDataSetFiles(dataFolder);
        for (const QString& name : names)
            // as fast as the disk goes: the other computers' writes wait meanwhile
            copyFileToScratch(QDir(dataFolder).filePath(name), QDir(scratch.path).filePath(name));
    }
    if (names.isEmpty()) {
        r.outcome = DataSetSaveResult::Outcome::NothingToSave;
        return r;
    }
    progress.begin(kSavingText, int(names.size()));
    r.archive = writeSaveArchive(scratch.path, names, target, TablePreparation::ClearIndexes, progress);
    return r;
}

QString saveTargetRefusal(const QString& target, const QString& dataFolder, const QString& localDataFolder) {
    return destinationRefusal({dataFolder, localDataFolder}, target);
}

} // namespace fx
