#include "platform/HeldProgram.h"

#include "platform/windows/WinText.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace fx::platform {

// The file itself, open from the check until it is started: others may read it (the start does),
// nobody may write, rename or delete it while this handle lives; and a file open here pins the
// folders above it too, which cannot be renamed while it is open. The start names the file by the
// path this handle leads to, with every link on the way already followed: what runs is the held
// file.
struct HeldProgram::Held {
    HANDLE file = INVALID_HANDLE_VALUE;
    QByteArray bytes;
    std::wstring finalPath;

    ~Held() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
};

namespace {

// The path a handle leads to, as CreateProcess takes it: "C:\..." or "\\server\share\...".
std::wstring finalPathOf(HANDLE h) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h, path.data(), DWORD(path.size()), VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(n + 1);
    }
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() < MAX_PATH + 4) return path.substr(4);
    return path;
}

bool readWhole(HANDLE h, QByteArray& into) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size) || size.QuadPart > (qint64(1) << 30)) return false;
    into.resize(qsizetype(size.QuadPart));
    qint64 done = 0;
    while (done < into.size()) {
        DWORD n = 0;
        if (!ReadFile(h, into.data() + done, DWORD(into.size() - done), &n, nullptr) || n == 0) return false;
        done += n;
    }
    // the file cannot grow meanwhile: nobody may write it
    return true;
}

// One argument of a command line, as the C run-time of the started program splits it again.
QString quoted(const QString& argument) {
    if (!argument.isEmpty() && !argument.contains(QLatin1Char(' ')) &&
        !argument.contains(QLatin1Char('\t')) && !argument.contains(QLatin1Char('"')))
        return argument;
    QString out(QLatin1Char('"'));
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        out += QString(c == QLatin1Char('"') ? backslashes * 2 + 1 : backslashes, QLatin1Char('\\'));
        out += c;
        backslashes = 0;
    }
    out += QString(backslashes * 2, QLatin1Char('\\'));
    out += QLatin1Char('"');
    return out;
}

} // namespace

HeldProgram::HeldProgram(QString path, std::unique_ptr<Held> held)
    : path_(std::move(path)), held_(std::move(held)) {}

HeldProgram::~HeldProgram() = default;

std::unique_ptr<HeldProgram> HeldProgram::open(const QString& path) {
    auto held = std::make_unique<Held>();
    // a link at the name is opened itself and refused: the hold would be on the link, not on what
    // runs
    held->file = CreateFileW(win::widePath(QFileInfo(path).absoluteFilePath()).c_str(), GENERIC_READ,
                             FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held->file == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(held->file) != FILE_TYPE_DISK || !GetFileInformationByHandle(held->file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        !readWhole(held->file, held->bytes))
        return nullptr;
    held->finalPath = finalPathOf(held->file);
    if (held->finalPath.empty()) return nullptr;
    return std::unique_ptr<HeldProgram>(new HeldProgram(path, std::move(held)));
}

QByteArray HeldProgram::bytes() const {
    return held_->bytes;
}

bool HeldProgram::start(const QStringList& arguments, const QString& workingFolder) const {
    // the program's own name first, as the file was named to this program
    QString line = QLatin1Char('"') + QDir::toNativeSeparators(path_) + QLatin1Char('"');
    for (const QString& a : arguments)
        line += QLatin1Char(' ') + quoted(a);
    std::wstring command = win::wide(line);
    const std::wstring folder = win::widePath(workingFolder);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // on its own: no handle of this program goes with it, and it outlives this program
    if (!CreateProcessW(held_->finalPath.c_str(), command.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

} // namespace fx::platform
