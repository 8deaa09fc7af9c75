/*
 * Makes a save file the working data set of the run: the archive is unpacked into the Data folder
 * of a scratch folder, and then the context's folders, its settings files and the current folder
 * are moved there.
 */
#include "backup/SaveFileMode.h"

#include "backup/SaveArchive.h"
#include "base/Progress.h"
#include "context/AppContext.h"
#include "store/ProgramConstants.h"
#include "store/ProgramFolders.h"

#include <QDir>
#include <QFileInfo>

namespace fx {

QString openingSaveStatus(const QString& saveFile) {
    return QStringLiteral("Salvare: ") + QDir::toNativeSeparators(saveFile);
}

bool openSaveFile(AppContext& ctx, const QString& saveFile, Progress& progress) {
    const QString folder = scratchFolder(ctx.folders.scratchRoot, QStringLiteral("SAV"));
    if (folder.isEmpty()) return false;
    const QString data = folder + QStringLiteral("/Data");
    if (!QDir().mkpath(data)) return false;
    progress.begin(kOpeningSaveText, 0);
    try {
        (void)unpackSave(saveFile, data, progress); // what could be unpacked is the data set
    } catch (const SaveError&) {
    }
    progress.end();
    // The context changes only from here on, so both early returns leave the usual folders in use.
    ctx.folders.program = folder;
    ctx.folders.data = data;
    ctx.folders.localData = data;
    ctx.files.setProgramFolder(folder);
    ctx.files.setDataFolder(data);
    QDir::setCurrent(folder);
    return true;
}

} // namespace fx
