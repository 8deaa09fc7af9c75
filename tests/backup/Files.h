#pragma once
// Files of the backup tests: whole files read and written (support/Files.h gives every file under
// a folder with its bytes), numbers as a save holds them.

#include "support/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QtGlobal>

namespace fx::test {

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

} // namespace fx::test
