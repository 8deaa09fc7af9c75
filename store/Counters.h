#pragma once
// The counters that number new rows, kept in section INDEX of the data-set settings file:
// NRCRT (Cereri.dbf), NROM (Oameni.dbf), IDLOG (Log.dbf), NR_CERE (the registration number
// proposed next) and ACTUALIZARE (a remembered choice of the members window).
//
// A missing or zero value counts as 1. Numbers are taken under the settings file's lock (so two
// programs never get the same one) and above the greatest number of the counter's table, whatever
// the counter says (a data set written by another program, a counter edited by hand): NRCRT
// above Cereri.dbf and above every NRCRT of Oameni.dbf (members left by an application deleted
// since), NROM above Oameni.dbf, IDLOG above Log.dbf of the settings file's folder; rows marked
// deleted count, until a pack takes them away.

#include "store/IniFile.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace fx {

class Counters {
public:
    static inline const QString kSection = QStringLiteral("INDEX");
    static inline const QString kNrCrt = QStringLiteral("NRCRT");
    static inline const QString kNrOm = QStringLiteral("NROM");
    static inline const QString kIdLog = QStringLiteral("IDLOG");
    static inline const QString kNrCere = QStringLiteral("NR_CERE");
    static inline const QString kActualizare = QStringLiteral("ACTUALIZARE");

    // dataSetFile: the data-set settings file (Fornixa.set of the data folder in use).
    explicit Counters(QString dataSetFile);

    // The counter's value (for a row counter: at least one above its table's greatest number),
    // and the stored value is one above it. Throws fx::dbf::Error when the settings file cannot be
    // written (the number is then not given) or the table cannot be read.
    qint64 next(const QString& name);
    // count consecutive values, the first returned, in one write (a bulk copy numbers thousands of
    // rows without rewriting the file for each); count 0 takes nothing and says what next() would.
    qint64 take(const QString& name, qint64 count);
    // next(name) for one new row, given to write (which puts the row into the table at rowTable)
    // while the write lock of the counter's table is held, when the row goes there: the row is in
    // the table before another program takes a number, so one that re-bases the counters on the
    // tables in between (another computer's start) cannot give the number again. The two are one
    // change: a write that throws leaves the table as it was (the number is not given again). A
    // row of another table (the scratch table of an application being typed, whose numbers are
    // checked again as they go into the counter's table), or one inside a change of the folder
    // already under way in this program, is written without. Returns the number.
    qint64 nextRow(const QString& name, const QString& rowTable, const std::function<void(qint64)>& write);
    // The counter's value; nothing is stored.
    qint64 value(const QString& name) const;
    // Stores value; false when the settings file cannot be written.
    bool set(const QString& name, qint64 value);

    // NRCRT, NROM and IDLOG := the greatest value of that column in Cereri.dbf, Oameni.dbf and
    // Log.dbf of dataFolder (live rows; 0 for an empty table) + 1, in one change of the settings
    // file; take() still goes above the rows marked deleted and the members' NRCRT. Reads
    // only what the tables gained since it last looked (GreatestNumber.h). Returns the counters as
    // set, in that order. Throws fx::dbf::Error when a table cannot be read.
    QList<std::pair<QString, qint64>> rebase(const QString& dataFolder);

private:
    QString dataFolder() const;
    IniFile file_;
};

} // namespace fx
