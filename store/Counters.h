#pragma once
// The counters that number new rows, kept in section INDEX of the data-set settings file:
// NRCRT (Cereri.dbf), NROM (Oameni.dbf), IDLOG (Log.dbf), NR_CERE (the registration number
// proposed next) and ACTUALIZARE (a remembered choice of the members window).
//
// A missing or zero value counts as 1. There is no lock around a read and the write that
// follows: two computers taking a number at the same moment may get the same one, which is why
// every start re-bases the row counters on their tables.

#include "store/IniFile.h"

#include <QList>
#include <QString>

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

    // The counter's value, and the stored value grows by one.
    qint64 next(const QString& name);
    // count consecutive values, the first returned; the stored value grows by count in one write
    // (a bulk copy numbers thousands of rows without rewriting the file for each).
    qint64 take(const QString& name, qint64 count);
    // The counter's value; nothing is stored.
    qint64 value(const QString& name) const;
    // Stores value; false when the settings file cannot be written.
    bool set(const QString& name, qint64 value);

    // NRCRT, NROM and IDLOG := the greatest value of that column in Cereri.dbf, Oameni.dbf and
    // Log.dbf of dataFolder (0 for an empty table) + 1. Returns the counters as set, in that order.
    // Throws fx::dbf::Error when a table cannot be read.
    QList<std::pair<QString, qint64>> rebase(const QString& dataFolder);

private:
    IniFile file_;
};

} // namespace fx
