#include "platform/CacheFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace fx::platform {

QString cacheFolder(const QString& name) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (folder.isEmpty()) return {};
    return folder + QStringLiteral("/fornixa/") + name;
}

void pruneCache(const QString& folder, int most) {
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    if (files.size() <= most) return;
    for (qsizetype i = 0; i < files.size() - most / 2; ++i)
        QFile::remove(files[i].filePath());
}

} // namespace fx::platform
