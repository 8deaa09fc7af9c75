/*
 * Finds data files whatever their letter case, picks the data folder for the run and claims a
 * private working folder. The path lookups rest on resolvePath, and holdsCoreTables uses them to
 * decide whether chooseDataFolder may take the server folder.
 */
#include "store/DataFolders.h"

#include "platform/Platform.h"
#include "store/dbf/DbfTable.h"

#include <QDir>
#include <QFileInfo>

namespace fx {

const QStringList& coreTableNames() {
    static const QStringList names{QStringLiteral("Cereri"), QStringLiteral("Oameni"), QStringLiteral("Log")};
    return names;
}

QString findFileNoCase(const QString& folder, const QString& fileName) {
    // The resolved path may name nothing, or a folder, so it counts only when it is a file;
    // tablePath skips this check and can return the path of a table yet to be created.
    const QString path = dbf::DbfTable::resolvePath(QDir(folder).filePath(fileName));
    return QFileInfo(path).isFile() ? path : QString();
}

QString tablePath(const QString& folder, const QString& table) {
    return dbf::DbfTable::resolvePath(QDir(folder).filePath(table + QStringLiteral(".dbf")));
}

bool holdsCoreTables(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    for (const QString& t : coreTableNames())
        if (findFileNoCase(folder, t + QStringLiteral(".dbf")).isEmpty()) return false;
    return true;
}

DataFolderChoice chooseDataFolder(const QString& localDataFolder, const QString& serverFolder) {
    DataFolderChoice c;
    c.folder = localDataFolder;
    c.server = serverFolder;
    if (serverFolder.isEmpty()) return c;
    if (holdsCoreTables(serverFolder)) {
        c.folder = serverFolder;
        c.network = true;
    } else {
        // The local folder stays chosen, and server keeps the refused path.
        c.serverRefused = true;
    }
    return c;
}

QString serverRefusedText(const QString& serverFolder) {
    return QStringLiteral("Baza de date ") + serverFolder +
           QStringLiteral("\rNU este accesibila sau este incompleta!") +
           QStringLiteral("\rVerificati conexiunea si baza si reporniti programul!");
}

QString takePrivateFolder(const QString& programFolder) {
    for (int n = 0; n <= 99; ++n) {
        const QString path = QDir(programFolder).filePath(QStringLiteral("TMP") + QString::number(n));
        // Leftovers are deleted first so that the folder starts empty. If TMP0 cannot be deleted
        // but an abandoned TMP1 can, TMP1 is emptied, created again and returned.
        if (QFileInfo::exists(path) && !platform::deleteTree(path)) continue;
        if (!QDir().mkpath(path)) continue;
        // held at once: another copy starting at the same moment could otherwise delete it again
        if (!platform::holdFolder(path)) continue;
        return path;
    }
    return {};
}

} // namespace fx
