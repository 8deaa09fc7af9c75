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

// The path of a new scratch file for target, in target's folder: "." + target's name + "." + six
// letters and digits + ".part". The name is shortened (never the folder) so that the entry stays
// within the 255 bytes a folder entry can hold however long the target's name is: every file the
// program could write can also be written through a scratch file.
QString scratchPathBeside(const QString& target);

// The byte a writer locks on its scratch file while it writes (past any content, as every lock of
// the program), so that other programs, over a share too, see the file as in use.
inline constexpr qint64 kWritingLockOffset = 0xF0000000LL;
// Takes that lock on a scratch file just made (open for writing); false when the system refuses.
bool markWriting(int descriptor);

// Removes from folder the scratch files that writers which died left there: hidden files named
// as scratchPathBeside names them (or as the exports and saves of earlier versions named theirs)
// that no program holds. Returns how many went.
int removeStaleScratch(const QString& folder);

} // namespace fx::platform
