#include "platform/SharedFile.h"

#include "platform/windows/WinText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace fx::platform {

namespace {

// The program keeps a C runtime descriptor (as on Linux) for the system's handle of the file.
HANDLE handleOf(int fd) {
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

OVERLAPPED at(qint64 offset) {
    OVERLAPPED o{};
    o.Offset = DWORD(quint64(offset) & 0xFFFFFFFFULL);
    o.OffsetHigh = DWORD(quint64(offset) >> 32);
    return o;
}

SharedFile::Stamp stampFrom(const BY_HANDLE_FILE_INFORMATION& info) {
    SharedFile::Stamp s;
    s.device = info.dwVolumeSerialNumber;
    s.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    s.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // 100-nanosecond steps since 1601
    s.mtimeNs =
        qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime) *
        100;
    return s;
}

// What every open of a shared file lets the others do: read and write it (the locks decide who
// writes when), and replace or delete it by name while it is open, as on Linux.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool lockRange(HANDLE h, qint64 offset, qint64 length, SharedFile::LockKind kind) {
    OVERLAPPED o = at(offset);
    const DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (kind == SharedFile::LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(h, flags, 0, DWORD(quint64(length) & 0xFFFFFFFFULL), DWORD(quint64(length) >> 32), &o);
}

void unlockRange(HANDLE h, qint64 offset, qint64 length) {
    OVERLAPPED o = at(offset);
    UnlockFileEx(h, 0, DWORD(quint64(length) & 0xFFFFFFFFULL), DWORD(quint64(length) >> 32), &o);
}

bool hasPutAside(const QString& target);
bool putAsideBack(const QString& target);
// How long an open waits for a replace under way elsewhere to give the name its new file, and
// how long it looks for a file put aside before it takes a missing name for a missing file.
constexpr int kPutAsideWaitMs = 2000;
constexpr int kQuietMs = 25;

} // namespace

void SharedFile::setError(const char* what) {
    error_ = QString::fromLatin1(what) + QStringLiteral(": ") + win::errorText(GetLastError());
}

bool SharedFile::open(const QString& path, Access access, Create create, Links links) {
    close();
    path_ = path;
    // a link (symbolic link or junction) is opened as itself, and then refused below
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (links != Links::Follow ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const DWORD disposition = create == Create::New          ? CREATE_NEW
                              : create == Create::OrExisting ? OPEN_ALWAYS
                                                             : OPEN_EXISTING;
    const DWORD rights = GENERIC_READ | (access == Access::ReadWrite ? GENERIC_WRITE : 0);
    const auto openIt = [&] {
        return CreateFileW(win::widePath(path).c_str(), rights, kShareAll, nullptr, disposition, flags,
                           nullptr);
    };
    HANDLE h = openIt();
    DWORD why = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (why == ERROR_FILE_NOT_FOUND && create == Create::OpenExisting) {
        // another program may be between the two renames of its replace (below), and the new file
        // takes the name at once; a name still missing after a while is a replace that never
        // finished (its program died between them): the old file goes back under its name. A name
        // missing while nothing has been put aside for a little while (a rename is not always one
        // step for whoever looks meanwhile: under Wine the old name goes before the new appears)
        // is a file that is not there.
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const QDeadlineTimer deadline(kPutAsideWaitMs);
        QDeadlineTimer quiet(kQuietMs);
        while (why == ERROR_FILE_NOT_FOUND) {
            if (hasPutAside(absolute))
                quiet.setRemainingTime(kQuietMs);
            else if (quiet.hasExpired())
                break;
            if (deadline.hasExpired()) {
                if (putAsideBack(absolute)) h = openIt();
                why = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
                break;
            }
            QThread::msleep(2);
            h = openIt();
            why = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        }
    }
    if (h == INVALID_HANDLE_VALUE) SetLastError(why);
    if (h == INVALID_HANDLE_VALUE) {
        setError(create == Create::OpenExisting ? "cannot open" : "cannot create");
        return false;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        error_ = QStringLiteral("nu este un fisier obisnuit (este un dosar, un dispozitiv sau o conducta)");
        return false;
    }
    if (links != Links::Follow) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            CloseHandle(h);
            error_ = QStringLiteral("a symbolic link, not a file of the folder");
            return false;
        }
        if (links == Links::Alone && info.nNumberOfLinks > 1) {
            CloseHandle(h);
            error_ =
                QStringLiteral("a file with other names too (a hard link), not a file of the folder alone");
            return false;
        }
    }
    const int fd =
        _open_osfhandle(reinterpret_cast<intptr_t>(h), access == Access::ReadWrite ? _O_RDWR : _O_RDONLY);
    if (fd < 0) {
        CloseHandle(h);
        error_ = QStringLiteral("cannot open: no descriptor left");
        return false;
    }
    fd_ = fd;
    writable_ = access == Access::ReadWrite;
    error_.clear();
    return true;
}

void SharedFile::close() {
    if (fd_ >= 0) _close(fd_); // closes the handle, and with it drops its locks
    fd_ = -1;
    writable_ = false;
    held_.clear();
}

SharedFile::Stamp SharedFile::stamp() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (fd_ < 0 || !GetFileInformationByHandle(handleOf(fd_), &info)) return {};
    return stampFrom(info);
}

SharedFile::Stamp SharedFile::stampOf(const QString& path) {
    const HANDLE h = CreateFileW(win::widePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return stampFrom(info);
}

bool SharedFile::nameExists(const QString& path) {
    // a link counts whether or not what it leads to is there
    return GetFileAttributesW(win::widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SharedFile::isPlainFile(const QString& path, Links links) {
    const DWORD through = links == Links::Follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE h = CreateFileW(win::widePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | through, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info) && GetFileType(h) == FILE_TYPE_DISK;
    CloseHandle(h);
    if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (links != Links::Follow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    return links != Links::Alone || info.nNumberOfLinks <= 1;
}

qint64 SharedFile::readSome(qint64 offset, char* buffer, qint64 count) const {
    OVERLAPPED o = at(offset);
    DWORD n = 0;
    if (ReadFile(handleOf(fd_), buffer, DWORD(qMin<qint64>(count, 1 << 30)), &n, &o)) return n;
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

qint64 SharedFile::writeSome(qint64 offset, const char* data, qint64 count) {
    OVERLAPPED o = at(offset);
    DWORD n = 0;
    if (WriteFile(handleOf(fd_), data, DWORD(qMin<qint64>(count, 1 << 30)), &n, &o) && n > 0) return n;
    return -1;
}

bool SharedFile::truncate(qint64 size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (!SetFileInformationByHandle(handleOf(fd_), FileEndOfFileInfo, &end, sizeof end)) {
        setError("truncate failed");
        return false;
    }
    return true;
}

bool SharedFile::sync() {
    if (!FlushFileBuffers(handleOf(fd_))) {
        setError("flush to disk failed");
        return false;
    }
    return true;
}

void SharedFile::refused() {
    // another's lock on the range; anything else is a failure that waiting does not mend
    const DWORD why = GetLastError();
    lockRefused_ = why == ERROR_LOCK_VIOLATION || why == ERROR_IO_PENDING || why == ERROR_SHARING_VIOLATION;
    SetLastError(why);
    setError(lockRefused_ ? "lock refused" : "lock failed");
}

bool SharedFile::tryLock(qint64 offset, qint64 length, LockKind kind) {
    for (qsizetype i = 0; i < held_.size(); ++i) {
        HeldLock& h = held_[i];
        if (h.offset != offset || h.length != length) continue;
        if (h.kind == kind) return true; // held already, as a second lock on Linux would merge
        // another kind of lock on a range this open holds: given up and taken anew, the old one
        // taken back when the new one is refused
        unlockRange(handleOf(fd_), offset, length);
        if (lockRange(handleOf(fd_), offset, length, kind)) {
            h.kind = kind;
            return true;
        }
        refused();
        if (!lockRange(handleOf(fd_), offset, length, h.kind)) held_.removeAt(i);
        return false;
    }
    if (!lockRange(handleOf(fd_), offset, length, kind)) {
        refused();
        return false;
    }
    held_.push_back({offset, length, kind});
    return true;
}

void SharedFile::unlock(qint64 offset, qint64 length) {
    if (fd_ < 0) return;
    for (qsizetype i = 0; i < held_.size(); ++i)
        if (held_[i].offset == offset && held_[i].length == length) {
            unlockRange(handleOf(fd_), offset, length);
            held_.removeAt(i);
            return;
        }
}

namespace {

// The rename of Windows 10 and later that replaces a file others hold open (with delete sharing,
// as every shared file here is opened), as a rename on Linux does: they keep the old file and the
// name leads to the new one. The system's own layout of FILE_RENAME_INFO with its flags.
struct RenameInfo {
    DWORD flags;
    HANDLE rootDirectory;
    DWORD fileNameLength;
    WCHAR fileName[1];
};
constexpr DWORD kReplaceIfExists = 0x1;
constexpr DWORD kPosixSemantics = 0x2;
constexpr auto kFileRenameInfoEx = FILE_INFO_BY_HANDLE_CLASS(22);

bool renameOverOpenFile(const std::wstring& source, const std::wstring& target) {
    const HANDLE h = CreateFileW(source.c_str(), DELETE | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    QByteArray buffer(int(sizeof(RenameInfo) + target.size() * sizeof(WCHAR)), '\0');
    auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
    info->flags = kReplaceIfExists | kPosixSemantics;
    info->fileNameLength = DWORD(target.size() * sizeof(WCHAR));
    std::copy(target.begin(), target.end(), info->fileName);
    const bool renamed = SetFileInformationByHandle(h, kFileRenameInfoEx, info, DWORD(buffer.size()));
    if (renamed) FlushFileBuffers(h);
    const DWORD why = GetLastError();
    CloseHandle(h);
    SetLastError(why);
    return renamed;
}

// Where replace puts an old file that others still hold open for the moment the new one takes its
// name; a name of this form that outlived its program (killed between the two renames) is the
// file itself, and the next open puts it back under its name.
QString asideName(const QString& target, int n) {
    return target + QStringLiteral(".fxold") + QString::number(GetCurrentProcessId()) + QLatin1Char('-') +
           QString::number(n);
}

QStringList putAside(const QString& target) {
    const QFileInfo fi(target);
    QStringList paths;
    for (const QFileInfo& aside : QDir(fi.absolutePath())
                                      .entryInfoList({fi.fileName() + QStringLiteral(".fxold*")},
                                                     QDir::Files | QDir::Hidden, QDir::Time))
        paths << aside.absoluteFilePath();
    return paths; // the file written last first
}

bool hasPutAside(const QString& target) {
    return !putAside(target).isEmpty();
}

bool putAsideBack(const QString& target) {
    // the one written last is the file as it was before the replace that did not finish (the
    // others, if any, are older files that their last reader still holds, deleted when it ends)
    for (const QString& aside : putAside(target))
        if (MoveFileExW(win::widePath(aside).c_str(), win::widePath(target).c_str(), MOVEFILE_WRITE_THROUGH))
            return true; // without replacing: a new file that took the name meanwhile stays
    return false;
}

// A system or a share without that rename cannot rename over a file that is open: the old file is
// renamed aside (an open file may be renamed), the new one takes the name, the old one is deleted
// as soon as its last holder closes it.
bool renameAsideThenOver(const QString& source, const QString& target) {
    static int count = 0;
    const QString aside = asideName(target, ++count);
    if (!MoveFileExW(win::widePath(target).c_str(), win::widePath(aside).c_str(), MOVEFILE_WRITE_THROUGH))
        return false;
    if (!MoveFileExW(win::widePath(source).c_str(), win::widePath(target).c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD why = GetLastError();
        MoveFileExW(win::widePath(aside).c_str(), win::widePath(target).c_str(), MOVEFILE_WRITE_THROUGH);
        SetLastError(why);
        return false;
    }
    DeleteFileW(win::widePath(aside).c_str());
    return true;
}

} // namespace

bool SharedFile::replace(const QString& source, const QString& target, QString* error) {
    const QString s = QFileInfo(source).absoluteFilePath();
    const QString t = QFileInfo(target).absoluteFilePath();
    // another program may hold the old file open without sharing for a moment (a reader, a virus
    // scanner): tried again for a little while before the rename counts as failed
    const QDeadlineTimer deadline(2000);
    for (;;) {
        if (renameOverOpenFile(win::widePath(s), win::widePath(t))) return true;
        if (MoveFileExW(win::widePath(s).c_str(), win::widePath(t).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        DWORD why = GetLastError();
        // refused only because others hold the old file open, on a system or a share that cannot
        // replace an open file: the old one aside, then the new one in place (the only moment
        // with no file under the name, which an open elsewhere waits out or mends)
        if (why == ERROR_ACCESS_DENIED && QFileInfo::exists(t) && !QFileInfo(t).isDir()) {
            if (renameAsideThenOver(s, t)) return true;
            why = GetLastError();
        }
        if ((why != ERROR_ACCESS_DENIED && why != ERROR_SHARING_VIOLATION) || deadline.hasExpired()) {
            if (error) *error = QStringLiteral("rename failed: ") + win::errorText(why);
            return false;
        }
        QThread::msleep(20);
    }
}

void SharedFile::syncFolderOf(const QString&) {
    // MOVEFILE_WRITE_THROUGH and the flush of the file itself put the folder's entry on disk;
    // Windows has no flush of a folder
}

} // namespace fx::platform
