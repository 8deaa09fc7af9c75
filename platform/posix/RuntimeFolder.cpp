#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace fx::platform {

QString SingleInstance::runtimeFolder() {
    // a folder of this user's that nobody else may write in, so that nobody can take the lock's or
    // the socket's name first: never a shared one such as /tmp
    auto own = [](const QString& folder) {
        struct stat st {};
        return !folder.isEmpty() && ::stat(QFile::encodeName(folder).constData(), &st) == 0 &&
               S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    };
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (own(xdg)) return xdg;
    const QString mine = QDir::homePath() + QStringLiteral("/.cache/fornixa/run");
    if (QDir().mkpath(mine))
        QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (own(mine)) return mine;
    const QString qt = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return own(qt) ? qt : QString();
}

} // namespace fx::platform
