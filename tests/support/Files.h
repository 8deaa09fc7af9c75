#pragma once
// The whole bytes of a test's file, read or written in one call, and every file under a folder
// with its bytes, to show what an operation changed and what it left alone; a file held as another
// program holds it.

#include "platform/SharedFile.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

namespace fx::test {

// The file's bytes; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the file anew; false when it cannot be written whole.
inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// The file open and locked as another program holds it (a viewer, a download being written):
// platform::isFileInUse sees it in use until the returned file is closed. The lock lies past the
// data, as the program's own do, so the file can still be read.
inline platform::SharedFile holdAsAnotherProgram(const QString& path) {
    platform::SharedFile f;
    if (f.open(path, platform::SharedFile::Access::ReadWrite))
        f.tryLock(0xF0000000LL, 1, platform::SharedFile::LockKind::Exclusive);
    return f;
}

using Tree = QMap<QString, QByteArray>;

// Every file under root (hidden ones too) by its path relative to root.
inline Tree tree(const QString& root) {
    Tree out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out.insert(QDir(root).relativeFilePath(p), fileBytes(p));
    }
    return out;
}

} // namespace fx::test
