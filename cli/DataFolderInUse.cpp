/*
 * Settles on one data folder, then runs the recovery of an interrupted restore on it before
 * handing it to the caller; what the recovery did is told on env.err, so env.out keeps only a
 * command's own results.
 */
#include "cli/DataFolderInUse.h"

#include "platform/Platform.h"
#include "store/DataSetSwap.h"
#include "store/SettingsFiles.h"

#include <QDir>

namespace fx::cli {

namespace {

DataFolderChoice choose(const Env& env) {
    // A given folder wins outright: neither the program's Data folder nor the machine settings are
    // looked at.
    if (env.dataGiven) {
        DataFolderChoice c;
        c.folder = env.dataDir;
        QDir().mkpath(c.folder);
        return c;
    }
    const QString local = env.programDir + QStringLiteral("/Data");
    // Made before the choice below, so it exists even when the server folder is then taken.
    QDir().mkpath(local);
    SettingsFiles settings;
    settings.setMachineFolder(SettingsFiles::chooseMachineFolder(
        platform::windowsFolder(), platform::programFilesFolder(env.programDir)));
    return chooseDataFolder(local, settings.readMachineText(QStringLiteral("SERVER")));
}

} // namespace

DataFolderChoice dataFolderInUse(const Env& env) {
    const DataFolderChoice c = choose(env);
    // a restore stopped half-way is finished (or dropped) before anything reads the folder; one
    // under way on another computer is left to it
    const DataSetSwap::Recovery r = DataSetSwap::recover(c.folder);
    using Outcome = DataSetSwap::Recovery::Outcome;
    if (r.outcome == Outcome::Finished || r.outcome == Outcome::Dropped)
        env.err << "finished an interrupted restore of " << c.folder << Qt::endl;
    if (r.outcome == Outcome::UnderWay)
        env.err << "a restore of " << c.folder << " is under way elsewhere; left to it" << Qt::endl;
    if (QString told = DataSetSwap::clerkText(r); !told.isEmpty()) {
        // A bare carriage return would send a terminal back to the line's start and overwrite it,
        // so "a\rb" is printed as two lines.
        told.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        env.err << "warning: " << kInterruptedRestoreTitle << ":" << told << Qt::endl;
    }
    // The same choice is returned whatever the recovery's outcome, which the caller sees only as
    // text on env.err.
    return c;
}

} // namespace fx::cli
