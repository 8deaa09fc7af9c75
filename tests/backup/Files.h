#pragma once
// Files of the backup tests: whole files read and written, and every file under a folder with its
// bytes, to show what an operation changed and what it left alone.

#include "support/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QtGlobal>

namespace fx::test {

using Tree = QMap<QString, QByteArray>;

// A save's 4-byte little-endian number, as a hostile or careless writer could put it.
inline QByteArray int32(qint32 v) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

// Writes the file, making its folder; a failure ends the test program.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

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
