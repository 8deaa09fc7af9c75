/*
 * Picks the data folder from --data, or else from the local Data folder and the machine's SERVER
 * setting, and settles an interrupted restore there before handing the choice back.
 */
#include "cli/DataFolderInUse.h"

#include "platform/Platform.h"
#include "store/DataSetSwap.h"
#include "store/SettingsFiles.h"

#include <QDir>

namespace fx::cli {

namespace {

DataFolderChoice choose(const Env& env) {
    if (env.dataGiven) {
        DataFolderChoice c;
        c.folder = env.dataDir;
        // The result is not tested here; CliContext::open refuses when the folder does not exist
        // afterwards.
        QDir().mkpath(c.folder);
        return c;
    }
    const QString local = env.programDir + QStringLiteral("/Data");
    QDir().mkpath(local);
    SettingsFiles settings;
    settings.setMachineFolder(SettingsFiles::chooseMachineFolder(
        platform::windowsFolder(), platform::programFilesFolder(env.programDir)));
    return chooseDataFolder(local, settings.readMachineText(QStringLiteral("SERVER")));
}

} // namespace

DataFolderChoice dataFolderInUse(const Env& env) {
    const DataFolderChoice c = choose(env);
    // a restore stopped half-way is finished (or dropped) before anything reads the folder
    try {
        if (DataSetSwap::recover(c.folder))
            env.err << "finished an interrupted restore of " << c.folder << Qt::endl;
    } catch (const std::exception& e) {
        // A failed recovery is only reported, and the caller still receives the chosen folder.
        env.err << "warning: " << e.what() << Qt::endl;
    }
    return c;
}

} // namespace fx::cli
