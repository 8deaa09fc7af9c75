#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>

namespace fx::platform {

QString SingleInstance::runtimeFolder() {
    // the user's own local profile folder, which other users cannot write in
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/AppData/Local");
    const QString mine = QDir::cleanPath(base + QStringLiteral("/Fornixa/run"));
    return QDir().mkpath(mine) ? mine : QString();
}

} // namespace fx::platform
