// outside-run PROGRAM ARGUMENT...: a Linux program (python3, xmllint, LibreOffice) started by a test
// of the Windows build under Wine, as if it were a Windows program. Wine starts a Linux program on
// its own: its exit code and its output never come back to the Windows program that started it.
// This one hands them back: it runs the program through /bin/sh with its output sent to files and
// its exit code written last, waits for that, then gives the output on its own standard output
// and error and ends with the program's exit code.
//
// Each Windows path in the arguments (Z:/tmp/..., C:\users\..., file:///Z:/...) becomes the Linux
// path of the same file, so that the program finds what the test wrote; the program runs in the
// Linux folder of the test's working folder, with the environment Wine itself was started with.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Wine's own conversions between its drives and the Linux file system.
using ToUnix = char* (*)(const wchar_t*);
using ToDos = wchar_t* (*)(const char*);

QString unixPathOf(const QString& windowsPath) {
    static const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    char* unix = toUnix ? toUnix(QDir::toNativeSeparators(windowsPath).toStdWString().c_str()) : nullptr;
    if (!unix) {
        // a path whose folder does not exist either: Wine's drive Z: is the Linux root
        if (windowsPath.startsWith(QLatin1String("Z:"), Qt::CaseInsensitive))
            return QDir::fromNativeSeparators(windowsPath.mid(2));
        return windowsPath;
    }
    const QString out = QString::fromUtf8(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

std::wstring dosPathOf(const QByteArray& unixPath) {
    static const auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_dos_file_name")));
    if (!toDos) return {};
    wchar_t* dos = toDos(unixPath.constData());
    if (!dos) return {};
    const std::wstring out(dos);
    HeapFree(GetProcessHeap(), 0, dos);
    return out;
}

// Every Windows path inside an argument, as a Linux path.
QString translated(const QString& argument) {
    static const QRegularExpression windowsPath(
        QStringLiteral(R"((file:///)?(?<![A-Za-z0-9])([A-Za-z]:[\\/][^\s"'<>|;,*?]*))"));
    QString out;
    qsizetype from = 0;
    for (auto it = windowsPath.globalMatch(argument); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += argument.mid(from, m.capturedStart() - from);
        const QString unix = unixPathOf(m.captured(2));
        out += m.hasCaptured(1) && !m.captured(1).isEmpty() ? QStringLiteral("file://") + unix : unix;
        from = m.capturedEnd();
    }
    return out + argument.mid(from);
}

QByteArray shellQuoted(const QString& text) {
    QByteArray q = text.toUtf8();
    q.replace('\'', "'\\''");
    return '\'' + q + '\'';
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(FILE* to, const QByteArray& bytes) {
    _setmode(_fileno(to), _O_BINARY);
    fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    fflush(to);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        fprintf(stderr, "usage: outside-run PROGRAM ARGUMENT...\n");
        return 2;
    }
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH, temp);
    const QString folder = QDir::fromNativeSeparators(QString::fromWCharArray(temp)) +
                           QStringLiteral("/outside-run-%1").arg(GetCurrentProcessId());
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) {
        fprintf(stderr, "outside-run: cannot make %s\n", qPrintable(folder));
        return 2;
    }
    const QString unixFolder = unixPathOf(folder);
    const QString program = args.takeFirst();
    QByteArray line = shellQuoted(program.startsWith(QLatin1Char('/')) ? program : translated(program));
    for (const QString& a : args)
        line += ' ' + shellQuoted(translated(a));
    const QByteArray script = "cd " + shellQuoted(unixPathOf(QDir::currentPath())) + " || exit 126\n" + line +
                              " </dev/null >" + shellQuoted(unixFolder + QStringLiteral("/out")) + " 2>" +
                              shellQuoted(unixFolder + QStringLiteral("/err")) + "\necho $? >" +
                              shellQuoted(unixFolder + QStringLiteral("/code.part")) + " && mv " +
                              shellQuoted(unixFolder + QStringLiteral("/code.part")) + ' ' +
                              shellQuoted(unixFolder + QStringLiteral("/code")) + '\n';
    QFile s(folder + QStringLiteral("/run.sh"));
    if (!s.open(QIODevice::WriteOnly) || s.write(script) != script.size()) return 2;
    s.close();

    // Wine splits the command line as Windows does, at double quotes
    std::wstring command = L"\"" + dosPathOf("/bin/sh") + L"\" \"" +
                           (unixFolder + QStringLiteral("/run.sh")).toStdWString() + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        fprintf(stderr, "outside-run: cannot start /bin/sh (%lu)\n", GetLastError());
        return 2;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // the Linux program ends on its own: its exit code, written last, says when
    const QString codeFile = folder + QStringLiteral("/code");
    while (!QFile::exists(codeFile))
        QThread::msleep(10);
    const int code = readAll(codeFile).trimmed().toInt();
    writeAll(stdout, readAll(folder + QStringLiteral("/out")));
    writeAll(stderr, readAll(folder + QStringLiteral("/err")));
    QDir(folder).removeRecursively();
    return code;
}
