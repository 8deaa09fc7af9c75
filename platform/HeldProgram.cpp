#include "platform/HeldProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fx::platform {

struct HeldProgram::Held {
    int fd = -1; // the private copy, open for reading
    void* mapped = nullptr;
    size_t size = 0;
    QByteArray privateFile; // the copy's own file, when a copy in memory may not be run

    ~Held() {
        if (mapped) ::munmap(mapped, size);
        if (fd >= 0) ::close(fd);
        if (!privateFile.isEmpty()) {
            ::unlink(privateFile.constData());
            ::rmdir(QFile::encodeName(QFileInfo(QFile::decodeName(privateFile)).absolutePath()).constData());
        }
    }
};

namespace {

bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Copies what is left of from into to; the number of bytes, or -1.
qint64 copyInto(int from, int to) {
    char buffer[1 << 16];
    qint64 total = 0;
    for (;;) {
        const ssize_t r = ::read(from, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) return total;
        if (!writeAll(to, buffer, size_t(r))) return -1;
        total += r;
    }
}

// The copy in memory, sealed: nobody can write, grow or shrink it any more. -1 when none can be
// made, or when this system does not run programs from memory (its exec bits are off).
int memoryCopy(int from) {
    const int fd = ::memfd_create("UpFornixa", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (st.st_mode & S_IXUSR) == 0 || copyInto(from, fd) < 0 ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A copy of its own in a fresh folder that only this user may enter, run from there; -1 when it
// cannot be made.
int fileCopy(int from, QByteArray& privateFile) {
    QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/fornixa-XXXXXX"));
    if (!::mkdtemp(folder.data())) return -1; // made with mode 0700
    privateFile = folder + "/UpFornixa";
    const int out =
        ::open(privateFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0500);
    const bool copied = out >= 0 && copyInto(from, out) >= 0;
    if (out >= 0) ::close(out);
    const int fd = copied ? ::open(privateFile.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
    if (fd < 0) {
        ::unlink(privateFile.constData());
        ::rmdir(folder.constData());
        privateFile.clear();
    }
    return fd;
}

} // namespace

HeldProgram::HeldProgram(QString path, std::unique_ptr<Held> held)
    : path_(std::move(path)), held_(std::move(held)) {}

HeldProgram::~HeldProgram() = default;

std::unique_ptr<HeldProgram> HeldProgram::open(const QString& path) {
    // a pipe or a device put in the file's place is no program, and must not block the start
    const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return nullptr;
    struct stat st {};
    auto held = std::make_unique<Held>();
    if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode)) {
        // FORNIXA_HELD_COPY=file: the copy of a file of its own, as on a system that runs no
        // program from memory (tests)
        if (qEnvironmentVariable("FORNIXA_HELD_COPY") != QLatin1String("file")) held->fd = memoryCopy(in);
        if (held->fd < 0 && ::lseek(in, 0, SEEK_SET) == 0) held->fd = fileCopy(in, held->privateFile);
    }
    ::close(in);
    if (held->fd < 0 || ::fstat(held->fd, &st) != 0) return nullptr;
    held->size = size_t(st.st_size);
    if (held->size > 0) {
        void* m = ::mmap(nullptr, held->size, PROT_READ, MAP_SHARED, held->fd, 0);
        if (m == MAP_FAILED) return nullptr;
        held->mapped = m;
    }
    return std::unique_ptr<HeldProgram>(new HeldProgram(path, std::move(held)));
}

QByteArray HeldProgram::bytes() const {
    return QByteArray::fromRawData(static_cast<const char*>(held_->mapped), qsizetype(held_->size));
}

bool HeldProgram::start(const QStringList& arguments, const QString& workingFolder) const {
    // everything the new process needs is made before the fork: after it, only calls that are
    // safe in the child of a program with threads
    QList<QByteArray> args{QFile::encodeName(path_)};
    for (const QString& a : arguments)
        args << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingFolder);
    const int fd = held_->fd;

    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(status[0]);
        ::close(status[1]);
        return false;
    }
    if (child == 0) {
        // on its own: a session of its own, in a grandchild that outlives this program
        ::close(status[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &plain, nullptr);
        int error = 0;
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
            error = errno;
        else if (::fcntl(fd, F_SETFD, 0) != 0) // a script is read back by its interpreter through it
            error = errno;
        else {
            ::fexecve(fd, argv.data(), environ);
            error = errno;
        }
        // the parent learns why; a started program closes the pipe instead
        (void)!::write(status[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(status[1]);
    int childStatus = 0;
    while (::waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    do
        n = ::read(status[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::close(status[0]);
    return WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0 && n == 0;
}

} // namespace fx::platform
