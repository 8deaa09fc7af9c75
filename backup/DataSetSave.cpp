/*
 * Lists the files of a data set, writes them into one archive, and tells which folders may not
 * hold it.
 */
#include "backup/DataSetSave.h"

#include "base/Progress.h"
#include "store/AdministrationFolders.h"

#include <QDir>
#include <QFileInfo>

namespace fx {

DataSetSaveResult saveDataSet(const QString& dataFolder, const QString& target, Progress& progress) {
    DataSetSaveResult r;
    // A scope object, so the progress also ends on the early return and when writing throws.
    const ProgressScope shown(progress, kPreparingText, 0);
    const QStringList files = dataSetFiles(dataFolder);
    if (files.isEmpty()) {
        r.outcome = DataSetSaveResult::Outcome::NothingToSave;
        return r;
    }
    progress.begin(kSavingText, int(files.size()));
    r.archive = writeSaveArchive(dataFolder, files, target, TablePreparation::ClearIndexes, progress);
    return r;
}

bool isSaveFolderAllowed(const QString& folder, const QString& dataFolder, const QString& localDataFolder) {
    return !sameFolder(folder, dataFolder) && !sameFolder(folder, localDataFolder);
}

} // namespace fx
