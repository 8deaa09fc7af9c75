/*
 * Gives access to a plain file that several programs may use at once: reads and writes at given
 * offsets, locks on byte ranges, stamps to recognise a file, and replacement by rename. open()
 * checks the file through the descriptor it has just obtained and keeps that descriptor only when
 * all checks pass; the reads, writes and locks then work on it until close(). The static methods
 * go by path instead and need no open file. System calls that a signal interrupts are mostly just
 * repeated.
 */
#include "platform/SharedFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx::platform {

namespace {

// Device and inode together identify the file, whatever its name; size and time show a change in
// it. The time is one number in nanoseconds: 5 s and 7 ns give 5000000007.
SharedFile::Stamp stampFrom(const struct stat& st) {
    SharedFile::Stamp s;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

// The lock belongs to the open file description, not to the process, so two separate opens of one
// file exclude each other even within one program. F_OFD_SETLK returns at once instead of waiting,
// and a length of 0 reaches to the end of the file however far it grows.
bool setLock(int fd, short type, qint64 offset, qint64 length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    fl.l_pid = 0; // required for OFD locks
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

} // namespace

// Reads errno, so call it straight after the failed call, before anything else can change errno.
void SharedFile::setError(const char* what) {
    error_ = QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Whatever was open before is closed first, so after a failure the object holds no file, and
// error_ says why.
bool SharedFile::open(const QString& path, Access access, Create create, Links links) {
    close();
    path_ = path;
    // O_NONBLOCK: opening a pipe or a device waits for nobody; they are refused below
    int flags = O_CLOEXEC | O_NONBLOCK | (access == Access::ReadWrite ? O_RDWR : O_RDONLY);
    // With O_EXCL the open fails when anything already has the name, even a link that leads
    // nowhere.
    if (create == Create::New) flags |= O_CREAT | O_EXCL;
    if (create == Create::OrExisting) flags |= O_CREAT;
    // a pipe must not hold the open up; reads and writes of a plain file never wait anyway
    if (links != Links::Follow) flags |= O_NOFOLLOW | O_NONBLOCK;
    const QByteArray p = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(p.constData(), flags, 0660);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // O_NOFOLLOW concerns the last part of the path only; links among the folders above it are
        // still followed.
        if (errno == ELOOP && links != Links::Follow) {
            error_ = QStringLiteral("a symbolic link, not a file of the folder");
            return false;
        }
        setError(create == Create::OpenExisting ? "cannot open" : "cannot create");
        return false;
    }
    struct stat st {};
    // Asking the descriptor and not the path makes sure that the file checked is the one that will
    // be used, even if the name is given to another meanwhile.
    if (::fstat(fd, &st) != 0) {
        // The error is taken before the close, which could overwrite errno.
        setError("cannot open");
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error_ = QStringLiteral("nu este un fisier obisnuit (este un dosar, un dispozitiv sau o conducta)");
        ::close(fd);
        return false;
    }
    // A count of 2 means that a second name leads to the same content, so a write here would
    // change that file too.
    if (links == Links::Alone && st.st_nlink > 1) {
        error_ = QStringLiteral("a file with other names too (a hard link), not a file of the folder alone");
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    writable_ = access == Access::ReadWrite;
    error_.clear();
    return true;
}

void SharedFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    writable_ = false;
}

// Describes the file that is open, even after its name was given to another; stampOf() describes
// what the name leads to now. Both return a default Stamp on failure.
SharedFile::Stamp SharedFile::stamp() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
    return stampFrom(st);
}

SharedFile::Stamp SharedFile::stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return stampFrom(st);
}

// lstat looks at the name itself, so a link whose target is gone still counts as existing.
bool SharedFile::nameExists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Applies by path the same link rules as open(): without Follow a link is not a plain file, and
// Alone also refuses a file with a second name.
bool SharedFile::isPlainFile(const QString& path, Links links) {
    struct stat st {};
    if (links == Links::Follow)
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           (links != Links::Alone || st.st_nlink <= 1);
}

// May return fewer bytes than asked for, 0 at the end of the file and -1 on failure with errno
// set; error_ is not touched. The offset is passed with the call, so no shared file position
// moves.
qint64 SharedFile::readSome(qint64 offset, char* buffer, qint64 count) const {
    for (;;) {
        const ssize_t n = ::pread(fd_, buffer, size_t(count), off_t(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Can write less than count, so the caller has to go on from offset plus the result.
qint64 SharedFile::writeSome(qint64 offset, const char* data, qint64 count) {
    for (;;) {
        const ssize_t n = ::pwrite(fd_, data, size_t(count), off_t(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool SharedFile::truncate(qint64 size) {
    while (::ftruncate(fd_, off_t(size)) != 0) {
        if (errno == EINTR) continue;
        setError("truncate failed");
        return false;
    }
    return true;
}

bool SharedFile::sync() {
    if (::fsync(fd_) != 0) {
        setError("flush to disk failed");
        return false;
    }
    return true;
}

// An exclusive lock needs a file opened for writing, a shared one a file open for reading. With
// bytes 100 to 109 locked exclusively through another open, a request for byte 105 sets
// lockRefused_ and may be tried again later.
bool SharedFile::tryLock(qint64 offset, qint64 length, LockKind kind) {
    if (setLock(fd_, kind == LockKind::Shared ? F_RDLCK : F_WRLCK, offset, length)) return true;
    // another's lock on the range; anything else is a failure that waiting does not mend
    lockRefused_ = errno == EAGAIN || errno == EACCES;
    setError(lockRefused_ ? "lock refused" : "lock failed");
    return false;
}

void SharedFile::unlock(qint64 offset, qint64 length) {
    if (fd_ >= 0) setLock(fd_, F_UNLCK, offset, length);
}

// The rename puts source in the place of target in one step, so others see either the old file or
// the new one. Both must lie on the same file system, or it fails.
bool SharedFile::replace(const QString& source, const QString& target, QString* error) {
    const QByteArray s = QFile::encodeName(source);
    const QByteArray t = QFile::encodeName(target);
    if (::rename(s.constData(), t.constData()) != 0) {
        if (error) *error = QStringLiteral("rename failed: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The new name is an entry in the folder, so the folder itself is synced for the rename to
    // last through a power cut. The content of source is not synced here.
    syncFolderOf(target);
    return true;
}

void SharedFile::syncFolderOf(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd); // some file systems refuse fsync on a folder; what was done is done
        ::close(dfd);
    }
}

} // namespace fx::platform
