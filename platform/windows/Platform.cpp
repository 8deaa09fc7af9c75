#include "platform/Platform.h"

#include "platform/windows/WinText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <lmcons.h>
#include <windows.h>

namespace fx::platform {

namespace {

QString& machineOverride() {
    static QString dir;
    return dir;
}

// A system call that fills a wide buffer and gives the count back through a DWORD.
template <typename Call> QString askName(Call call, DWORD capacity) {
    std::wstring buffer(capacity + 1, L'\0');
    DWORD size = capacity + 1;
    if (!call(buffer.data(), &size)) return {};
    return win::fromWide(buffer.c_str());
}

HANDLE openWith(const QString& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING,
                DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileW(win::widePath(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
}

// The byte-range locks of the program's shared files all lie past any data (the tables' at
// 0xEFFFFFFE and 0xF0000000); one exclusive probe of everything from here on meets any of them
// without ever covering a byte that another program might be reading.
constexpr quint64 kLocksFrom = 0xE0000000ULL;

bool lockedByOther(const QString& path) {
    const HANDLE h = openWith(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    OVERLAPPED at{};
    at.Offset = DWORD(kLocksFrom & 0xFFFFFFFFULL);
    at.OffsetHigh = DWORD(kLocksFrom >> 32);
    const quint64 length = ~0ULL - kLocksFrom;
    const bool free = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                 DWORD(length & 0xFFFFFFFFULL), DWORD(length >> 32), &at);
    if (free) UnlockFileEx(h, 0, DWORD(length & 0xFFFFFFFFULL), DWORD(length >> 32), &at);
    CloseHandle(h);
    return !free;
}

// Another program holds the file open: an open refusing every sharing fails while anyone has it.
bool openElsewhere(const QString& path) {
    const HANDLE h = openWith(path, GENERIC_READ, 0);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool officeLockFileBeside(const QFileInfo& fi) {
    return QFileInfo::exists(fi.absolutePath() + QStringLiteral("/.~lock.") + fi.fileName() +
                             QLatin1Char('#')) ||
           QFileInfo::exists(fi.absolutePath() + QStringLiteral("/~$") + fi.fileName());
}

bool inUse(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile()) return false;
    return officeLockFileBeside(fi) || lockedByOther(fi.absoluteFilePath()) ||
           openElsewhere(fi.absoluteFilePath());
}

bool isLink(const QString& path) {
    const DWORD a = GetFileAttributesW(win::widePath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool removeEntry(const QString& path, bool folder) {
    const std::wstring p = win::widePath(path);
    SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL); // a read-only file is deleted as well
    return folder ? RemoveDirectoryW(p.c_str()) : DeleteFileW(p.c_str());
}

// Deletes what is inside folder, then folder; a link (symbolic link or junction) is removed
// itself and never followed into what it points at.
void removeTree(const QString& folder) {
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QFileInfo fi = it.fileInfo();
        const bool link = isLink(entry);
        if (fi.isDir() && !link) {
            removeTree(entry);
        } else {
            const DWORD a = GetFileAttributesW(win::widePath(entry).c_str());
            removeEntry(entry, a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY));
        }
    }
    removeEntry(folder, true);
}

} // namespace

QString programFolderFor(const QString& applicationDir) {
    const QString dir = QDir::cleanPath(applicationDir);
    // a folder this user may not write in (one under Program Files): the user's own instead
    const QString probe = dir + QStringLiteral("/.fornixa-scriere");
    const HANDLE h = openWith(probe, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return dir;
    }
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/AppData/Local");
    const QString mine = QDir::cleanPath(base + QStringLiteral("/Fornixa"));
    QDir().mkpath(mine);
    return mine;
}

QString computerName() {
    const QString name =
        askName([](wchar_t* b, DWORD* n) { return GetComputerNameW(b, n); }, MAX_COMPUTERNAME_LENGTH);
    return name.left(15);
}

QString userName() {
    const QString name = askName([](wchar_t* b, DWORD* n) { return GetUserNameW(b, n); }, UNLEN);
    if (!name.isEmpty()) return name;
    const QString env = qEnvironmentVariable("USERNAME");
    return env.isEmpty() ? QStringLiteral("Necunoscut") : env;
}

QString windowsFolder() {
    if (!machineOverride().isEmpty()) return machineOverride();
    const QString env = qEnvironmentVariable("FORNIXA_MACHINE_DIR");
    if (!env.isEmpty()) return QDir::cleanPath(QDir::fromNativeSeparators(env));
    // the user's own roaming folder: the Windows folder itself cannot be written without
    // administrator rights, and the program is installed for one user
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/AppData/Roaming");
    return QDir::cleanPath(base + QStringLiteral("/Fornixa"));
}

QString programFilesFolder(const QString& programFolder) {
    const QString env = qEnvironmentVariable("FORNIXA_PROGRAM_FILES_DIR");
    return env.isEmpty() ? programFolder : QDir::cleanPath(QDir::fromNativeSeparators(env));
}

void setMachineDirOverride(const QString& dir) {
    machineOverride() = dir.isEmpty() ? QString() : QDir::cleanPath(dir);
}

bool isFileInUse(const QString& path) {
    return inUse(path);
}

bool removeFile(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists() && !fi.isSymLink()) return true;
    if (isFileInUse(path)) return false;
    return removeEntry(path, false) || !QFileInfo::exists(path);
}

bool deleteTree(const QString& folder) {
    if (folder.isEmpty()) return false;
    if (!QFileInfo(folder).isDir()) return !QFileInfo::exists(folder);
    if (isLink(folder)) return removeEntry(folder, true); // the link goes, never what it points at
    QStringList folders{folder};
    while (!folders.isEmpty()) {
        const QString here = folders.takeLast();
        QDirIterator entries(here, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            const QString entry = entries.next();
            if (isLink(entry)) continue;
            if (entries.fileInfo().isDir())
                folders << entry;
            else if (inUse(entry))
                return false;
        }
    }
    removeTree(folder);
    return !QFileInfo::exists(folder);
}

bool holdFolder(const QString& folder) {
    // deliberately never closed: as long as the program runs, another copy's open of the file for
    // writing is refused, and so is its deletion
    const HANDLE h = openWith(folder + QStringLiteral("/.inuse"), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
    return h != INVALID_HANDLE_VALUE;
}

QStringList saveDriveRoots() {
    const QString env = qEnvironmentVariable("FORNIXA_SAVE_ROOTS");
    QStringList roots;
    if (env.isEmpty()) {
        for (const char drive : {'D', 'E', 'F', 'G'})
            roots << QString(QLatin1Char(drive)) + QStringLiteral(":/");
        return roots;
    }
    // ';' between folders, as in PATH: ':' belongs to the drive letters
    for (const QString& root : env.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        roots << QDir::cleanPath(QDir::fromNativeSeparators(root));
    return roots;
}

bool startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

bool removeRunningProgram(const QString& path) {
    // a running program's file cannot be deleted on Windows: a batch file beside it deletes it as
    // soon as it is free, then itself
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString batch = QDir::toNativeSeparators(QFileInfo(path).absolutePath() + QStringLiteral("/s.bat"));
    const QString text =
        QStringLiteral(":redo\r\n@del \"%1\"\r\nif EXIST \"%1\" GOTO redo\r\n@del \"%2\"\r\n")
            .arg(native, batch);
    // the command interpreter reads a batch file in the console's (OEM) code page
    const std::wstring w = win::wide(text);
    const int n = WideCharToMultiByte(CP_OEMCP, 0, w.c_str(), int(w.size()), nullptr, 0, nullptr, nullptr);
    QByteArray bytes(n, '\0');
    WideCharToMultiByte(CP_OEMCP, 0, w.c_str(), int(w.size()), bytes.data(), n, nullptr, nullptr);
    // made anew, as the agent's other files: whatever stands at the name goes first (an earlier
    // batch file, or a link, which goes itself and never leads the write elsewhere), and the new
    // file is created only where nothing is
    const std::wstring batchPath = win::widePath(batch);
    if (isLink(batch) && !DeleteFileW(batchPath.c_str())) RemoveDirectoryW(batchPath.c_str());
    removeEntry(batch, false);
    const HANDLE out = CreateFileW(batchPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool complete = WriteFile(out, bytes.constData(), DWORD(bytes.size()), &written, nullptr) &&
                          written == DWORD(bytes.size());
    CloseHandle(out);
    if (!complete) {
        DeleteFileW(batchPath.c_str());
        return false;
    }
    std::wstring command = L"cmd.exe /c \"" + win::wide(batch) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | DETACHED_PROCESS,
                        nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

namespace {
UINT consoleCodePageBefore = 0;
void restoreConsoleCodePage() {
    if (consoleCodePageBefore) SetConsoleOutputCP(consoleCodePageBefore);
}
} // namespace

void setUpConsoleStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    DWORD mode = 0;
    const bool console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
                         GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
    if (console && GetConsoleOutputCP() != CP_UTF8) {
        // the console window is the user's: its own code page again when the program ends
        consoleCodePageBefore = GetConsoleOutputCP();
        if (SetConsoleOutputCP(CP_UTF8)) std::atexit(restoreConsoleCodePage);
    }
}

QString newVersionFileName() {
    return QStringLiteral("UpFornixa.exe");
}
QString updateAgentFileName() {
    return QStringLiteral("DeVevuv.exe");
}

} // namespace fx::platform
