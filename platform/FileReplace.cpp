#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace fx::platform {

bool replaceFile(const QString& finished, const QString& target) {
    return std::rename(QFile::encodeName(finished).constData(), QFile::encodeName(target).constData()) == 0;
}

QString followLinks(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo fi(current);
        // the folder part first, so that a link inside a linked folder is read where it really lies
        const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
        if (!folder.isEmpty()) current = QDir(folder).filePath(fi.fileName());
        const QFileInfo here(current);
        if (!here.isSymLink()) return QDir::cleanPath(current);
        const QByteArray target = [&] {
            QByteArray buf(4096, '\0');
            const ssize_t n = ::readlink(QFile::encodeName(current).constData(), buf.data(), buf.size());
            return n > 0 ? buf.left(n) : QByteArray();
        }();
        if (target.isEmpty()) return QDir::cleanPath(current);
        const QString t = QFile::decodeName(target);
        current = QDir::isAbsolutePath(t) ? t : QDir(here.absolutePath()).filePath(t);
    }
    return QFileInfo(path).absoluteFilePath();
}

QString asSpeltOnDisk(const QString& path) {
    return path;
}

bool syncFile(int descriptor) {
    return descriptor < 0 || ::fsync(descriptor) == 0;
}

} // namespace fx::platform
