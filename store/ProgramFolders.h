#pragma once
// Helpers of the program folders that every part of the program uses: scratch folders and files
// under the scratch root, moving a file, writing a file out of the program's resources, and the
// operator text of the action log.

#include <QByteArray>
#include <QString>

namespace fx {

// Path of a fresh empty folder <scratchRoot>/<base><n> for the first n in 0..99 whose folder does not
// exist or can be deleted with its contents; created. Empty when none of the hundred is free.
QString scratchFolder(const QString& scratchRoot, const QString& base);

// Path of a free file <scratchRoot>/TmpFornixa/<base><n><extension> for the first n in 0..999 whose
// file does not exist or can be deleted (the file itself is not created). Empty when none is free.
// The extension is given with its point (".xls").
QString scratchFile(const QString& scratchRoot, const QString& base, const QString& extension);

// Copies source over target in blocks of 1000 bytes, then deletes the source. False when the source
// cannot be opened or the target cannot be created; the source then stays where it was.
bool moveFile(const QString& source, const QString& target);

// The bytes of the resource TYPE/NAME the program carries; empty when it has none by that name.
QByteArray resourceBytes(const QString& type, const QString& name);
bool hasResource(const QString& type, const QString& name);

// Deletes target, and when it is still there (open in another program) returns false and writes
// nothing; otherwise writes the resource's bytes to target (readable by its owner and group only:
// reports fill their templates where they are written) and returns true.
bool extractResource(const QString& type, const QString& name, const QString& target);

// "computer - user": the operator text written with every action of the log.
QString operatorText();

} // namespace fx
