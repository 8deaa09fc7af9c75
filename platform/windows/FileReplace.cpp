#include "platform/FileReplace.h"

#include "platform/SharedFile.h"
#include "platform/windows/WinText.h"

#include <QDir>
#include <QFileInfo>

#include <io.h>
#include <windows.h>

namespace fx::platform {

bool replaceFile(const QString& finished, const QString& target) {
    return SharedFile::replace(finished, target);
}

QString followLinks(const QString& path) {
    // the longest part of the path that exists, with its links and junctions followed and its
    // letters as the disk has them; the rest as given
    QString head = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList rest;
    for (;;) {
        const QString real = QFileInfo(head).canonicalFilePath();
        if (!real.isEmpty()) {
            head = real;
            break;
        }
        const QFileInfo fi(head);
        if (fi.fileName().isEmpty()) break; // a drive or a share that is not there: kept as given
        rest.prepend(fi.fileName());
        head = fi.absolutePath();
    }
    const QString joined = rest.isEmpty() ? head : head + QLatin1Char('/') + rest.join(QLatin1Char('/'));
    // Windows compares names without letter case: one case here, so that two spellings of one
    // path compare equal
    return QDir::cleanPath(joined).toCaseFolded();
}

QString asSpeltOnDisk(const QString& path) {
    const QFileInfo fi(path);
    if (fi.fileName().isEmpty() || fi.fileName().contains(QLatin1Char('*')) ||
        fi.fileName().contains(QLatin1Char('?')))
        return path;
    WIN32_FIND_DATAW found{};
    const HANDLE h = FindFirstFileW(win::widePath(path).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return path;
    FindClose(h);
    const QString name = win::fromWide(found.cFileName);
    if (name.compare(fi.fileName(), Qt::CaseInsensitive) != 0) return path; // a short 8.3 name
    return path.left(path.size() - fi.fileName().size()) + name;
}

bool syncFile(int descriptor) {
    if (descriptor < 0) return true;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
}

} // namespace fx::platform
