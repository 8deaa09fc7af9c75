#pragma once
// The weekly pack: once a week the core tables are rewritten without their deleted rows. The week
// of the last pack (CONST/LASTPACK of the data-set settings file) is stored once the packs ran; a
// pack that failed is not tried again in the same week. When another computer has a table open
// (the pack needs it alone) the pack is left for a later start and the week is not stored.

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
    bool inUse = false;        // due, but another program had a table open: not packed, not stored
    bool due() const { return week != lastWeek; }
};

// Removes the rows marked deleted from the table at path (exclusive use: refused while another
// program has it open). Returns how many were removed. Throws fx::dbf::Error.
qint64 packTable(const QString& path);

// When this week differs from the stored one: packs Cereri.dbf, Oameni.dbf and Log.dbf of
// dataFolder, one after the other, then stores the week. The progress gets the maximum 6 and,
// after each of the three tables, the positions 1, 2, 3, whether packed or not. A table open in
// another program stops the packing quietly (inUse, the week not stored); any other failed pack
// stores the week and throws fx::dbf::Error, and the tables after it are not packed this week.
WeeklyPack weeklyPack(const QString& dataFolder, const QString& dataSetFile, const QDateTime& now,
                      Progress& progress);

} // namespace fx
