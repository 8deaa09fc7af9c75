#pragma once
// Replacing a file in one step, and where a path leads once its links are followed.

#include <QString>

namespace fx::platform {

// Renames finished over target in one step: a reader sees the old file or the new one, never a
// part of either. A link at target is replaced itself, never followed. False (finished left where
// it is) when the rename fails, for instance across file systems.
bool replaceFile(const QString& finished, const QString& target);

// The absolute path that path leads to with every symbolic link on the way followed, a link whose
// target does not exist (yet) included; path made absolute when nothing needs following. Gives up
// after 40 links, as the system does, and then returns path as it is.
QString followLinks(const QString& path);

// An existing file's path with its name spelt as the folder has it: on Windows, which finds a file
// by any letter case, the name given may differ from the file's own ("stabilire.rtf" for
// "Stabilire.rtf"); on Linux the name that found the file is its own. The path as given when the
// file does not exist.
QString asSpeltOnDisk(const QString& path);

// Forces the file's written bytes to the disk; false when the system reports a failure.
bool syncFile(int descriptor);

} // namespace fx::platform
