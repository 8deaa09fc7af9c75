#pragma once
// Made-up data sets with the program's three tables, for benchmarks, demonstrations and tests:
// households of a commune with Romanian names, localities and addresses, valid personal codes,
// incomes, the aid of the bracket table, supplements, suppliers, decisions and an action log.
// The same seed gives the same data.
//
//   fx::DataSetGenerator::writeTables(folder, {.months = 40, .perMonth = 5000});   // large set
//   fx::DataSetGenerator::writeDemo(folder);    // two working months, settings and month list

#include "store/dbf/FieldDef.h"

#include <QString>

namespace fx {

class DataSetGenerator {
public:
    struct Options {
        int months = 40;                        // working months, the last one being lastMonth
        int perMonth = 5000;                    // applications per month
        int lastMonthCode = 2026 * 12 + 12 - 1; // month code of the last month (12.2026)
        quint32 seed = 2026;
        int logRows = 2000;
    };

    struct Counts {
        qint64 cereri = 0;
        qint64 oameni = 0;
        qint64 log = 0;
    };

    // Writes Cereri.dbf, Oameni.dbf and Log.dbf into the folder (created when missing; tables of
    // those names are replaced). Throws fx::dbf::Error when a table cannot be written.
    static Counts writeTables(const QString& folder, const Options& options);

    // A small data set for trying the program: the tables with two working months (11.2026 and
    // 12.2026, some hundred households), Fornixa.set with a town hall's settings and counters,
    // and Luni.lst with the months.
    static Counts writeDemo(const QString& folder);

    // A valid personal numeric code for the birth date, sex and county code (check digit by the
    // weights 279146358279).
    static QString cnp(int year, int month, int day, bool male, int county, int serial);
};

} // namespace fx
