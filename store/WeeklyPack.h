#pragma once
// The weekly pack: once a week the core tables are rewritten without their deleted rows. The week
// of the last pack (CONST/LASTPACK of the data-set settings file) is stored before the tables are
// packed, so a pack that fails is not tried again in the same week.

#include <QDateTime>
#include <QList>
#include <QString>

namespace fx {

class Progress;

// The whole number of 7-day periods from 30 December 1899 to the moment. Weeks thus begin at
// midnight between Friday and Saturday.
qint64 weekNumber(const QDateTime& moment);

struct PackedTable {
    QString fileName;
    qint64 removed = 0; // deleted rows taken out
};

struct WeeklyPack {
    qint64 week = 0;           // this week
    qint64 lastWeek = 0;       // the week stored before
    QList<PackedTable> packed; // Cereri, Oameni, Log when due; empty otherwise
    bool due() const { return week != lastWeek; }
};

// Removes the rows marked deleted from the table at path (exclusive use: refused while another
// program has it open). Returns how many were removed. Throws fx::dbf::Error.
qint64 packTable(const QString& path);

// When this week differs from the stored one: stores it, then packs Cereri.dbf, Oameni.dbf and
// Log.dbf of dataFolder, one after the other. The progress gets the maximum 6 and, after each of
// the three tables, the positions 1, 2, 3, whether packed or not. A failed pack throws
// fx::dbf::Error; the tables after it are then not packed this week.
WeeklyPack weeklyPack(const QString& dataFolder, const QString& dataSetFile, const QDateTime& now,
                      Progress& progress);

} // namespace fx
