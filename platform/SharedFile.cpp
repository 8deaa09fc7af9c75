#include "platform/SharedFile.h"

#include <QDeadlineTimer>
#include <QThread>

// What the shared file is on every system; the system's own part (the open, the reads and
// writes, the locks themselves) is in posix/SharedFile.cpp and windows/SharedFile.cpp.

namespace fx::platform {

SharedFile::~SharedFile() {
    close();
}

SharedFile::SharedFile(SharedFile&& other) noexcept
    : held_(std::move(other.held_)), fd_(other.fd_), writable_(other.writable_),
      path_(std::move(other.path_)), error_(std::move(other.error_)) {
    other.fd_ = -1;
    other.writable_ = false;
}

SharedFile& SharedFile::operator=(SharedFile&& other) noexcept {
    if (this != &other) {
        close();
        held_ = std::move(other.held_);
        fd_ = other.fd_;
        writable_ = other.writable_;
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
        other.fd_ = -1;
        other.writable_ = false;
    }
    return *this;
}

qint64 SharedFile::size() const {
    return stamp().size;
}

bool SharedFile::stillAt(const QString& path) const {
    const Stamp mine = stamp();
    const Stamp there = stampOf(path);
    // Size and time are left out, since ordinary writes change them. Both sizes must be valid
    // because two failed stamps have equal zero ids and would seem to match.
    return mine.size >= 0 && there.size >= 0 && mine.device == there.device && mine.inode == there.inode;
}

qint64 SharedFile::readAt(qint64 offset, void* buffer, qint64 count) const {
    auto* out = static_cast<char*>(buffer);
    qint64 done = 0;
    while (done < count) {
        const qint64 n = readSome(offset + done, out + done, count - done);
        if (n < 0) {
            const_cast<SharedFile*>(this)->setError("read failed");
            return -1;
        }
        if (n == 0) break; // the end of the file
        done += n;
    }
    return done;
}

bool SharedFile::writeAt(qint64 offset, const void* data, qint64 count) {
    const auto* in = static_cast<const char*>(data);
    qint64 done = 0;
    while (done < count) {
        const qint64 n = writeSome(offset + done, in + done, count - done);
        if (n < 0) {
            setError("write failed");
            return false;
        }
        done += n;
    }
    return true;
}

bool SharedFile::lock(qint64 offset, qint64 length, LockKind kind, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    int pauseMs = 1;
    for (;;) {
        if (tryLock(offset, length, kind)) return true;
        // tryLock said why: "lock refused" (another holds the range) or "lock failed"
        if (!lockRefused_ || deadline.hasExpired()) return false;
        QThread::msleep(qMin<qint64>(pauseMs, qMax<qint64>(1, deadline.remainingTime())));
        pauseMs = qMin(pauseMs * 2, 20);
    }
}

} // namespace fx::platform
