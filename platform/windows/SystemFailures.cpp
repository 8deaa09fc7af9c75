#include "platform/SystemFailures.h"

#include "platform/windows/WinText.h"

#include <cerrno>
#include <cstring>

namespace fx::platform {

namespace win {

QString errorText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = n && buffer ? fromWide(buffer, int(n)) : QString();
    if (buffer) LocalFree(buffer);
    text = text.trimmed();
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

} // namespace win

const QList<SystemFailure>& systemFailures() {
    static const QList<SystemFailure> failures = [] {
        QList<SystemFailure> list;
        // the C library's numbers, by which QFile and the C streams report
        const std::pair<int, FailureKind> numbers[] = {
            {EACCES, FailureKind::NoRight},
            {EPERM, FailureKind::NoRight},
            {ENOSPC, FailureKind::DiskFull},
            {EROFS, FailureKind::ReadOnlyDisk},
            {EFBIG, FailureKind::TooBig},
            {ENOENT, FailureKind::Missing},
            {ENOTDIR, FailureKind::NoFolder},
            {EIO, FailureKind::DiskFault},
            {EBUSY, FailureKind::InUse},
            {ETXTBSY, FailureKind::InUse},
            {ENAMETOOLONG, FailureKind::NameTooLong},
        };
        for (const auto& [number, kind] : numbers) {
            // a number this C library does not know (ETXTBSY) has the text "Unknown error", which
            // would take every unknown error for this one: it is matched by its number alone
            const QString text = QString::fromLocal8Bit(std::strerror(number));
            list.push_back(
                {number, text.startsWith(QLatin1String("Unknown error")) ? QString() : text, kind});
        }
        // the system's own errors, by which Qt's files and the program's shared files report on Windows
        const std::pair<DWORD, FailureKind> errors[] = {
            {ERROR_ACCESS_DENIED, FailureKind::NoRight},
            {ERROR_DISK_FULL, FailureKind::DiskFull},
            {ERROR_HANDLE_DISK_FULL, FailureKind::DiskFull},
            {DWORD(1295), FailureKind::QuotaUsed}, // ERROR_DISK_QUOTA_EXCEEDED,
            {ERROR_WRITE_PROTECT, FailureKind::ReadOnlyDisk},
            {ERROR_FILE_TOO_LARGE, FailureKind::TooBig},
            {ERROR_FILE_NOT_FOUND, FailureKind::Missing},
            {ERROR_PATH_NOT_FOUND, FailureKind::NoFolder},
            {ERROR_CRC, FailureKind::DiskFault},
            {ERROR_NETNAME_DELETED, FailureKind::DiskFault},
            {ERROR_UNEXP_NET_ERR, FailureKind::DiskFault},
            {ERROR_SHARING_VIOLATION, FailureKind::InUse},
            {ERROR_LOCK_VIOLATION, FailureKind::InUse},
            {ERROR_FILENAME_EXCED_RANGE, FailureKind::NameTooLong},
        };
        for (const auto& [error, kind] : errors) {
            const QString text = win::errorText(error);
            if (!text.isEmpty()) list.push_back({0, text, kind});
        }
        return list;
    }();
    return failures;
}

} // namespace fx::platform
