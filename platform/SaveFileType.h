#pragma once
// Registration of the save files (*.G21) with the desktop: a freedesktop MIME type
// "application/x-fornixa-save" and a .desktop entry that opens them with the program, both under
// $XDG_DATA_HOME (~/.local/share), with the program's icon for both. Only files whose contents
// differ are written, and the desktop's caches are refreshed only then, so the every-start call
// costs a few reads.

#include <QByteArray>
#include <QString>

namespace fx::platform {

inline const QString kSaveMimeType = QStringLiteral("application/x-fornixa-save");

// programPath: the program file that opens a save given as its first parameter.
// iconPng: the icon (PNG, 48 x 48). True when everything is in place afterwards.
bool registerSaveFileType(const QString& programPath, const QByteArray& iconPng);

// The folder the registration writes under: $XDG_DATA_HOME, or ~/.local/share.
QString userDataFolder();

// The program path as the Exec key of a .desktop entry wants it: quoted when it holds a
// character the entry's syntax reserves, those characters escaped.
QString desktopExecPath(const QString& programPath);

} // namespace fx::platform
