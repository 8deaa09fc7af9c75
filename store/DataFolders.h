#pragma once
// Where the data set lives: the core tables of a data folder, the choice between the local data
// folder and a server folder, and the private folder of this running program.
//
// The data folder usually lies on a Windows share, so file names in it are matched without
// regard to letter case ("cereri.DBF" stands for Cereri.dbf).

#include <QString>
#include <QStringList>

namespace fx {

// "Cereri", "Oameni", "Log": the tables every data set holds, in this order.
const QStringList& coreTableNames();

// The existing file of folder whose name equals fileName without regard to letter case; empty
// when there is none.
QString findFileNoCase(const QString& folder, const QString& fileName);

// folder/<table>.dbf, written as the existing file is when one matches without letter case.
QString tablePath(const QString& folder, const QString& table);

// Whether each core table exists in folder.
bool holdsCoreTables(const QString& folder);

struct DataFolderChoice {
    QString folder;             // the data folder for the whole run
    QString server;             // the server folder that was asked for (machine key SERVER), maybe empty
    bool network = false;       // folder is the server folder
    bool serverRefused = false; // a server folder was asked for but lacks a core table
};

// The local data folder, unless serverFolder is not empty and holds each core table.
DataFolderChoice chooseDataFolder(const QString& localDataFolder, const QString& serverFolder);

// The message shown when the server folder is refused (kind error, "&OK").
inline const QString kServerRefusedTitle = QStringLiteral("Conectare server");
QString serverRefusedText(const QString& serverFolder);

// The private folder of this running program: programFolder/TMP<n> for the first n in 0..99 whose
// folder does not exist or can be deleted with its contents. It is created and held until the
// program ends, so that another running copy (here or on another computer) passes it by. Empty
// when none of the hundred is free.
QString takePrivateFolder(const QString& programFolder);

} // namespace fx
