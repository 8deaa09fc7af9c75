#include "platform/SaveFileType.h"

#include "platform/windows/WinText.h"

#include <QDir>
#include <QFileInfo>

#include <shlobj.h>
#include <windows.h>

namespace fx::platform {

namespace {

const QString kClasses = QStringLiteral("Software\\Classes\\");
const QString kClassName = QStringLiteral("G21file");

QString readDefault(const QString& key) {
    wchar_t buffer[2048];
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, win::wide(kClasses + key).c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                     buffer, &size) != ERROR_SUCCESS)
        return {};
    return win::fromWide(buffer);
}

// Sets the default value of a key of the user's own classes unless it holds that text already;
// changed is set when it wrote.
bool ensureDefault(const QString& key, const QString& value, bool& changed) {
    if (readDefault(key) == value) return true;
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, win::wide(kClasses + key).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    const std::wstring v = win::wide(value);
    const bool ok = RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                                   DWORD((v.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(h);
    changed = true;
    return ok;
}

} // namespace

QString userDataFolder() {
    const QString env = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    return env.isEmpty() ? QDir::homePath() + QStringLiteral("/AppData/Roaming") : QDir::cleanPath(env);
}

QString desktopExecPath(const QString& programPath) {
    // the command of the registry's open verb: the path in double quotes, which a Windows path
    // can never hold itself
    return QLatin1Char('"') + QDir::toNativeSeparators(programPath) + QLatin1Char('"');
}

// The G21 file type of the signed-in user (HKEY_CURRENT_USER\Software\Classes, where a program
// installed without administrator rights may write): ".G21" names the class "G21file", whose icon
// is ico1.ico of the program folder and whose open verb starts the program on the file.
bool registerSaveFileType(const QString& programPath, const QByteArray&) {
    const QString icon =
        QDir::toNativeSeparators(QFileInfo(programPath).absolutePath() + QStringLiteral("/ico1.ico"));
    bool changed = false;
    bool ok = ensureDefault(QStringLiteral(".G21"), kClassName, changed);
    ok &= ensureDefault(kClassName, QStringLiteral("Salvare Fornixa"), changed);
    ok &= ensureDefault(kClassName + QStringLiteral("\\DefaultIcon"), icon + QStringLiteral(",0"), changed);
    ok &= ensureDefault(kClassName + QStringLiteral("\\shell\\open\\command"),
                        desktopExecPath(programPath) + QStringLiteral(" \"%1\""), changed);
    if (changed) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return ok;
}

} // namespace fx::platform
