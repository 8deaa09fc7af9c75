#include "platform/FileReplace.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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
        // When the folder does not exist it has no canonical form, so current stays as written and
        // the link check still runs on it.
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
        // A relative link counts from the folder holding it: /a/l pointing to ../b/f becomes
        // /a/../b/f, whose folder the next hop resolves.
        current = QDir::isAbsolutePath(t) ? t : QDir(here.absolutePath()).filePath(t);
    }
    return QFileInfo(path).absoluteFilePath();
}

QString asSpeltOnDisk(const QString& path) {
    return path;
}

// A negative descriptor means nothing to flush and counts as success.
bool syncFile(int descriptor) {
    return descriptor < 0 || ::fsync(descriptor) == 0;
}

namespace {

constexpr int kMaxEntryBytes = 255; // of one folder entry
const QString kScratchEnd = QStringLiteral(".part");

QString randomTag() {
    static const char letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(letters[QRandomGenerator::global()->bounded(36)]);
    return tag;
}

} // namespace

QString scratchPathBeside(const QString& target) {
    const QFileInfo info(target);
    const QString tail = QLatin1Char('.') + randomTag() + kScratchEnd;
    QString name = info.fileName();
    const auto bytes = [&](const QString& n) {
        return QFile::encodeName(QLatin1Char('.') + n + tail).size();
    };
    while (!name.isEmpty() && bytes(name) > kMaxEntryBytes)
        name.chop(name.size() > 1 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return QDir(info.absolutePath()).filePath(QLatin1Char('.') + name + tail);
}

bool markWriting(int descriptor) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kWritingLockOffset;
    fl.l_len = 1;
    for (;;) {
        if (::fcntl(descriptor, F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

int removeStaleScratch(const QString& folder) {
    // ".NAME.x1y2z3.part" (and the saves' and documents' earlier ".NAME.123-4.part"), the exports'
    // earlier ".Date_....xml.k3j2h1" and ".F2201_....xml.k3j2h1"
    static const QRegularExpression scratch(QStringLiteral(
        "^\\..+\\.([0-9a-z]{1,6}|[0-9]+-[0-9]+)\\.part$|^\\.(Date_|F2201).*\\.xml\\.[0-9a-z]{1,7}$"));
    int removed = 0;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink() || !e.isFile() || !scratch.match(e.fileName()).hasMatch()) continue;
        if (isFileInUse(e.absoluteFilePath())) continue; // a writer still at work
        if (QFile::remove(e.absoluteFilePath())) ++removed;
    }
    return removed;
}

} // namespace fx::platform
