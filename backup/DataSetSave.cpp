#include "backup/DataSetSave.h"

#include "base/Progress.h"
#include "base/SystemReason.h"
#include "platform/Platform.h"
#include "platform/SharedFile.h"
#include "store/AdministrationFolders.h"
#include "store/DataSetFiles.h"
#include "store/DataSetPause.h"
#include "store/OutputFile.h"
#include "store/ProgramFolders.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace fx {

namespace {

using platform::SharedFile;

[[noreturn]] void fail(const QString& path, const QString& what) {
    throw SaveError(QDir::toNativeSeparators(path) + QStringLiteral(": ") + clerkReason(what));
}

// A plain copy into the scratch folder, as fast as the disk goes: it is made while the other
// computers' writes wait.
void copyForSave(const QString& from, const QString& to) {
    SharedFile in;
    if (!in.open(from, SharedFile::Access::Read)) fail(from, in.errorText());
    SharedFile out;
    if (!out.open(to, SharedFile::Access::ReadWrite, SharedFile::Create::New)) fail(to, out.errorText());
    constexpr qint64 kBlock = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    for (qint64 at = 0;;) {
        const qint64 n = in.readAt(at, buffer.get(), kBlock);
        if (n < 0) fail(from, in.errorText());
        if (n == 0) break;
        if (!out.writeAt(at, buffer.get(), n)) fail(to, out.errorText());
        at += n;
    }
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
            copyForSave(QDir(dataFolder).filePath(name), QDir(scratch.path).filePath(name));
    }
    if (names.isEmpty()) {
        r.outcome = DataSetSaveResult::Outcome::NothingToSave;
        return r;
    }
    progress.begin(kSavingText, int(names.size()));
    r.archive = writeSaveArchive(scratch.path, names, target, TablePreparation::ClearIndexes, progress);
    return r;
}

bool isSaveFolderAllowed(const QString& folder, const QString& dataFolder, const QString& localDataFolder) {
    return !sameFolder(folder, dataFolder) && !sameFolder(folder, localDataFolder);
}

QString saveTargetRefusal(const QString& target, const QString& dataFolder, const QString& localDataFolder) {
    return destinationRefusal({dataFolder, localDataFolder}, target);
}

} // namespace fx
