#include "platform/Platform.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <QDirIterator>
#include <QProcess>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx::platform {

namespace {
QString& machineOverride() {
    static QString dir;
    return dir;
}
} // namespace

QString programFolderFor(const QString& applicationDir) {
    const QString dir = QDir::cleanPath(applicationDir);
    // the package manager's folders are never the program folder, not even for a user who may
    // write them (root): the data set, the scratch folders and the settings go to the user's own
    const bool installed = dir.startsWith(QLatin1String("/usr/")) || dir == QLatin1String("/bin") ||
                           dir == QLatin1String("/sbin");
    if (!installed && ::access(QFile::encodeName(dir).constData(), W_OK) == 0) return dir;
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString mine = QDir::cleanPath(base + QStringLiteral("/fornixa"));
    QDir().mkpath(mine);
    return mine;
}

QString computerName() {
    QString name = QSysInfo::machineHostName();
    // a fully qualified host name: keep the host part, as Windows shows a NetBIOS name
    const int dot = name.indexOf(QLatin1Char('.'));
    // Only a dot after the first character cuts the name, so it never becomes empty here:
    // "birou.casa.local" gives "birou", ".casa" stays whole.
    if (dot > 0) name.truncate(dot);
    return name.left(15);
}

QString userName() {
    // The effective user id decides, and the USER variable is asked only when the account has no
    // entry or an empty name.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString env = qEnvironmentVariable("USER");
    return env.isEmpty() ? QStringLiteral("Necunoscut") : env;
}

QString windowsFolder() {
    // The first source that is not empty wins: override, then variable, then the configuration
    // folder.
    if (!machineOverride().isEmpty()) return machineOverride();
    const QString env = qEnvironmentVariable("FORNIXA_MACHINE_DIR");
    if (!env.isEmpty()) return QDir::cleanPath(env);
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/fornixa"));
}

QString programFilesFolder(const QString& programFolder) {
    const QString env = qEnvironmentVariable("FORNIXA_PROGRAM_FILES_DIR");
    return env.isEmpty() ? programFolder : QDir::cleanPath(env);
}

void setMachineDirOverride(const QString& dir) {
    machineOverride() = dir.isEmpty() ? QString() : QDir::cleanPath(dir);
}

namespace {

struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};
// QSet needs this beside operator==. The device number is shifted up so that it does not mix with
// small inode numbers: device 1, inode 5 hashes 2^40 + 5.
size_t qHash(const FileId& id, size_t seed = 0) {
    return ::qHash(quint64(id.ino) ^ (quint64(id.dev) << 40), seed);
}

// (device, inode) of every file that another process of this computer holds open.
QSet<FileId> filesOpenElsewhere() {
    QSet<FileId> ids;
    const QString self = QString::number(getpid());
    QDir proc(QStringLiteral("/proc"));
    const auto pids = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        // Only folders named by a number are processes. This program is left out, so its own open
        // descriptors do not make a file count as in use.
        if (pid == self || pid.isEmpty() || !pid.at(0).isDigit()) continue;
        // a running program holds its own file, as on Windows
        struct stat exe {};
        if (::stat(QFile::encodeName(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).constData(),
                   &exe) == 0 &&
            S_ISREG(exe.st_mode))
            ids.insert({exe.st_dev, exe.st_ino});
        QDir fds(QStringLiteral("/proc/") + pid + QStringLiteral("/fd"));
        const auto entries = fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& fd : entries) {
            struct stat st {};
            const QByteArray p = fds.filePath(fd).toLocal8Bit();
            // stat follows the descriptor's link to the file itself, and the type test drops
            // pipes, sockets and devices. Entries that cannot be read add nothing.
            if (::stat(p.constData(), &st) == 0 && S_ISREG(st.st_mode)) ids.insert({st.st_dev, st.st_ino});
        }
    }
    return ids;
}

bool lockedByOther(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock fl {};
    // Asking for a write lock makes a shared lock conflict as well as an exclusive one. The call
    // takes no lock: it overwrites l_type with F_UNLCK when the range is free.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0; // the whole file, past its end included
    bool locked = false;
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0) locked = fl.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

bool officeLockFileBeside(const QFileInfo& fi) {
    return QFileInfo::exists(fi.absolutePath() + QStringLiteral("/.~lock.") + fi.fileName() +
                             QLatin1Char('#'));
}

// The caller passes the /proc scan in, so one scan can serve many files. Device and inode are
// compared rather than names, so a file opened through another path or hard link is found too.
bool inUse(const QString& path, const QSet<FileId>& openElsewhere) {
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile()) return false;
    if (officeLockFileBeside(fi)) return true;
    const QByteArray p = QFile::encodeName(fi.absoluteFilePath());
    if (lockedByOther(p)) return true;
    struct stat st {};
    return ::stat(p.constData(), &st) == 0 && openElsewhere.contains({st.st_dev, st.st_ino});
}

} // namespace

bool isFileInUse(const QString& path) {
    // Tested before the call below, so that a missing file does not cost a scan of /proc.
    if (!QFileInfo(path).isFile()) return false;
    return inUse(path, filesOpenElsewhere());
}

bool removeFile(const QString& path) {
    const QFileInfo fi(path);
    // exists() follows links and is false for a link to nothing, so isSymLink() is needed for such
    // a link to be deleted as well.
    if (!fi.exists() && !fi.isSymLink()) return true;
    if (isFileInUse(path)) return false;
    return QFile::remove(path) || !QFileInfo::exists(path);
}

bool deleteTree(const QString& folder, WhenInUse whenInUse) {
    if (folder.isEmpty()) return false;
    const QFileInfo info(folder);
    // a link is removed as the link it is: what it leads to belongs elsewhere
    if (info.isSymLink()) return QFile::remove(folder) || !QFileInfo(folder).isSymLink();
    QDir dir(folder);
    if (!dir.exists()) return true;
    if (whenInUse == WhenInUse::Refuse) {
        const QSet<FileId> open = filesOpenElsewhere();
        // links inside are not followed: neither into linked folders nor to linked files
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (!QFileInfo(p).isSymLink() && inUse(p, open)) return false;
        }
    }
    dir.removeRecursively(); // removes links inside as files, never through them
    return !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();
}

bool holdFolder(const QString& folder) {
    const QByteArray p = QFile::encodeName(folder + QStringLiteral("/.inuse"));
    // deliberately never closed: the lock lasts as long as the program runs
    const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // The call does not wait: if another open of the file holds the lock, the folder is already
    // held and the answer is false.
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        ::close(fd);
        return false;
    }
    return true;
}

QStringList saveDriveRoots() {
    const QString env = qEnvironmentVariable("FORNIXA_SAVE_ROOTS");
    if (env.isEmpty()) return {QDir::homePath()};
    QStringList roots;
    // Empty parts are skipped, so "/a::/b" gives two roots, in the order written.
    for (const QString& root : env.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        roots << QDir::cleanPath(root);
    return roots;
}

bool startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

bool openWithDesktop(const QString& path) {
    // xdg-open, detached so that a program it starts in its own place outlives this one; its exit
    // code comes back through a file, the path only ever as the shell's argument
    QTemporaryDir dir;
    if (!dir.isValid()) return false;
    const QString status = dir.filePath(QStringLiteral("status"));
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("xdg-open \"$1\" >/dev/null 2>&1; echo $? >\"$2\""),
                                  QStringLiteral("sh"), path, status}))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 3000) {
        QFile f(status);
        // the code comes in one write; an empty file is one still being written
        if (f.open(QIODevice::ReadOnly))
            if (const QByteArray code = f.readAll().trimmed(); !code.isEmpty()) return code == "0";
        QThread::msleep(20);
    }
    return true; // still at it: the program it started keeps it, the document is on its way
}

// Unlike removeFile, this does not ask isFileInUse, so a process still running the file does not
// prevent its removal.
bool removeRunningProgram(const QString& path) {
    // a running program's file may be unlinked here; its pages stay until it ends
    return QFile::remove(path) || !QFileInfo::exists(path);
}

void setUpConsoleStreams() {
    // the streams carry bytes already, and a terminal takes UTF-8
}

QString newVersionFileName() {
    return QStringLiteral("UpFornixa");
}
QString updateAgentFileName() {
    return QStringLiteral("DeVevuv");
}

} // namespace fx::platform
