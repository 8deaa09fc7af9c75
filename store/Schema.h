#pragma once
// Bringing a data set written by an older version of the program up to the current layout.
//
// The version that last opened the data set (SERVER/Versiune of its settings file) gates some
// steps, the columns found in Cereri.dbf the others. Every step is redoable until it has finished
// (a kill or a failure at any moment: the next start does it again, with the same result): a
// step's data change and its gate arrive in one rewrite of the table, and the current version is
// stored only after every step. A data set of a later version than the program's is left alone.

#include <QString>
#include <QStringList>

#include <functional>

namespace fx {

struct SchemaUpgrade {
    qint64 fromVersion = 0; // ten-thousandths, 0 when the data set had none
    qint64 toVersion = 0;
    QStringList done;          // one line per change made
    QStringList ignored;       // widenings that failed, with the engine's reason
    bool laterVersion = false; // the data set's version is above the program's: nothing was done
};

// Widens the text column of the table at path to width characters, keeping every row and every
// other column. A column already that wide or wider is left as it is (never narrowed). Returns
// whether the table was rewritten; throws fx::dbf::Error (the column is missing, the table is in
// use elsewhere ...).
bool widenTextColumn(const QString& tablePath, const QString& column, int width);
// The same for several columns in one rewrite; a column missing or not of text is left out and
// named in skipped. Returns "COLUMN to WIDTH" for each widened.
QStringList widenTextColumns(const QString& tablePath, const QList<std::pair<QString, int>>& widths,
                             QStringList* skipped = nullptr);

// Upgrades the data set of dataFolder whose settings file is dataSetFile. writeMissingTemplates
// is called after old templates were deleted, and returns the file names it wrote. Throws
// fx::dbf::Error when a step other than a widening fails; Cereri.dbf must not be open elsewhere.
SchemaUpgrade upgradeSchema(const QString& dataFolder, const QString& dataSetFile,
                            const std::function<QStringList()>& writeMissingTemplates);

} // namespace fx
