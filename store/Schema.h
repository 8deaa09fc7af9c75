#pragma once
// Bringing a data set written by an older version of the program up to the current layout.
//
// The version that last opened the data set (SERVER/Versiune of its settings file) is read and
// the current version stored at once, so a step gated by the version runs at most once, while the
// steps gated by the columns found in Cereri.dbf are tried at every start until they succeed.

#include <QString>
#include <QStringList>

#include <functional>

namespace fx {

struct SchemaUpgrade {
    qint64 fromVersion = 0; // ten-thousandths, 0 when the data set had none
    qint64 toVersion = 0;
    QStringList done;    // one line per change made
    QStringList ignored; // widenings that failed, with the engine's reason
};

// Widens the text column of the table at path to width characters, keeping every row and every
// other column. A column already that wide or wider is left as it is (never narrowed). Returns
// whether the table was rewritten; throws fx::dbf::Error (the column is missing, the table is in
// use elsewhere ...).
bool widenTextColumn(const QString& tablePath, const QString& column, int width);

// Upgrades the data set of dataFolder whose settings file is dataSetFile. writeMissingTemplates
// is called after old templates were deleted, and returns the file names it wrote. Throws
// fx::dbf::Error when a step other than a widening fails; Cereri.dbf must not be open elsewhere.
SchemaUpgrade upgradeSchema(const QString& dataFolder, const QString& dataSetFile,
                            const std::function<QStringList()>& writeMissingTemplates);

} // namespace fx
