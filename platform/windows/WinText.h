#pragma once
// Texts between Qt and the Windows API: paths as wide strings, the system's text of an error.

#include <QDir>
#include <QString>

#include <string>

#include <windows.h>

namespace fx::platform::win {

inline std::wstring wide(const QString& text) {
    return text.toStdWString();
}

// A path as the Windows API wants it: back-slashes, wide characters.
inline std::wstring widePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

inline QString fromWide(const wchar_t* text, int length = -1) {
    return length < 0 ? QString::fromWCharArray(text) : QString::fromWCharArray(text, length);
}

// The system's own text of an error number (GetLastError), without the final full stop and line break.
QString errorText(DWORD error);

} // namespace fx::platform::win
