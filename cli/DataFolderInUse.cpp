#include "cli/DataFolderInUse.h"

#include "platform/Platform.h"
#include "store/SettingsFiles.h"

#include <QDir>

namespace fx::cli {

DataFolderChoice dataFolderInUse(const Env& env) {
    if (env.dataGiven) {
        DataFolderChoice c;
        c.folder = env.dataDir;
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

} // namespace fx::cli
