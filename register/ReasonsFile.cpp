/*
 * Loads and saves the clerk's reasons as a whole list, one text line each; a caller that adds a
 * reason has to save the complete list again.
 */
#include "register/ReasonsFile.h"

#include "base/Cp1250.h"
#include "store/DataFolders.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace fx {

QString reasonsFilePath(const QString& programFolder) {
    const QString found = findFileNoCase(programFolder, QStringLiteral("Motive.lst"));
    return found.isEmpty() ? QDir(programFolder).filePath(QStringLiteral("Motive.lst")) : found;
}

QStringList loadReasons(const QString& programFolder) {
    QFile f(reasonsFilePath(programFolder));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // Trimming also removes the '\r' that splitting at '\n' leaves behind.
        const QString text = cp1250::decode(line).trimmed();
        if (!text.isEmpty()) out << text;
    }
    return out;
}

bool saveReasons(const QString& programFolder, const QStringList& reasons) {
    QSaveFile f(reasonsFilePath(programFolder));
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray bytes;
    for (const QString& r : reasons)
        bytes += cp1250::encode(r) + "\r\n";
    // A short write skips commit(), without which QSaveFile never replaces the old file.
    return f.write(bytes) == bytes.size() && f.commit();
}

} // namespace fx
