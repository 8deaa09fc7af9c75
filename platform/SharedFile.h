#pragma once
// A data file that several programs (on this computer or across a shared folder) open at the same
// time: positioned reads and writes, flush to disk, and byte-range locks that belong to this open
// file (not to the process), so that two opens of one file inside one program exclude each other
// just as two programs do, and closing one of them never drops the locks of the other.
//
// Linux: open file description locks (F_OFD_SETLK); Samba maps them to SMB byte-range locks.
// Windows: LockFileEx at the same offsets, so that both kinds of computer share one folder.
// Errors are reported as false / -1 with errorText(); nothing here throws.

#include <QList>
#include <QString>

namespace fx::platform {

class SharedFile {
public:
    enum class Access { Read, ReadWrite };
    enum class Create {
        OpenExisting,
        New,        // fails when the file exists
        OrExisting, // creates the file when missing, opens it when present
    };
    enum class LockKind { Shared, Exclusive };

    struct Stamp { // what identifies one state of the file's contents
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };

    SharedFile() = default;
    ~SharedFile();
    SharedFile(SharedFile&& other) noexcept;
    SharedFile& operator=(SharedFile&& other) noexcept;
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    enum class Links {
        Follow,    // a symbolic link is opened as the file it leads to
        NoSymlink, // only a plain file: not a symbolic link (O_NOFOLLOW), nor a pipe or a device
        Alone,     // as NoSymlink, and not a name of a file that has other names (a hard link into
                   // another folder): for the files only the program makes, never another program
    };

    // A file this creates is readable and writable by its owner and group only (the shared
    // folder's group; the umask may take more away), never by everyone: tables hold personal codes.
    // Only a regular file opens: a folder, a pipe or a device is refused at once (nothing waits for
    // a pipe's writer).
    bool open(const QString& path, Access access, Create create = Create::OpenExisting,
              Links links = Links::Follow);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool isWritable() const { return writable_; }
    const QString& path() const { return path_; }

    qint64 size() const; // -1 on failure
    Stamp stamp() const; // size -1 on failure
    qint64 readAt(qint64 offset, void* buffer,
                  qint64 count) const; // bytes read (short at the end), -1 on failure
    bool writeAt(qint64 offset, const void* data, qint64 count);
    bool truncate(qint64 size);
    bool sync();
    // Whether the path still names this open file (false after another program replaced it).
    bool stillAt(const QString& path) const;

    // Byte-range locks; the range may lie past the end of the file. tryLock does not wait; lock
    // retries until timeoutMs has passed. An exclusive lock needs a file opened ReadWrite.
    bool tryLock(qint64 offset, qint64 length, LockKind kind);
    bool lock(qint64 offset, qint64 length, LockKind kind, int timeoutMs);
    void unlock(qint64 offset, qint64 length);

    QString errorText() const { return error_; }

    // Renames source over target (replacing it in one step) and flushes the folder entry.
    static bool replace(const QString& source, const QString& target, QString* error = nullptr);
    // Flushes the entry of the folder of path (a file just created or removed) to disk.
    static void syncFolderOf(const QString& path);
    // The stamp of a file by path, without opening it (size -1 when it cannot be read).
    static Stamp stampOf(const QString& path);
    // Whether the name is there at all (a dangling link counts), and whether it is a plain file as
    // open() with links takes one: neither follows a link.
    static bool nameExists(const QString& path);
    static bool isPlainFile(const QString& path, Links links = Links::NoSymlink);

private:
    void setError(const char* what);
    // One read or write of the system at offset: the bytes done (0 at the end of the file), -1 on
    // a failure; readAt and writeAt go on until all are done.
    qint64 readSome(qint64 offset, char* buffer, qint64 count) const;
    qint64 writeSome(qint64 offset, const char* data, qint64 count);
    void refused(); // Windows: a lock not given, and whether another's lock was the reason
    struct HeldLock {
        qint64 offset;
        qint64 length;
        LockKind kind;
    };
    // Windows: the locks this open holds there, since its locks neither merge nor convert (a
    // range locked again, or unlocked without being held, is put right from this list)
    QList<HeldLock> held_;
    int fd_ = -1;
    bool writable_ = false;
    bool lockRefused_ = false; // the last tryLock failed on another's lock (lock() then waits)
    QString path_;
    QString error_;
};

} // namespace fx::platform
