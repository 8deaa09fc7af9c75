#pragma once
// The decision text of every application: a scratch table "NrData<n>.dbf" with one row per row of
// Cereri.dbf (every month), NRCRT, the decision number NRD, its date DATAD and the text NR_DISP
// that the reports print in their decision column, "123/15.11.2023". Reports join it to Cereri on
// NRCRT.
//
//   DecisionNumberTable numbers(db, ctx.folders.scratchRoot);       // built and attached as NrData
//   db.query("SELECT c.SUBSEMN, d.NR_DISP FROM Cereri c JOIN NrData d ON d.NRCRT = c.NRCRT ...");
//   // the table is detached and its file deleted when `numbers` goes
//
// makeDecisionNumberTable() gives the bare file to a caller that keeps it itself.

#include <QDate>
#include <QString>

namespace fx {

namespace sql {
class Database;
}

// NRD + "/" + the date as dd.MM.yyyy. An application numbered but without a date prints its
// number alone, one with neither prints nothing, one dated but not numbered "/" and the date.
QString decisionText(const QString& number, const QDate& date);

// Creates the table in a free scratch file of the scratch root and fills it from the Cereri table
// of db; returns its path, which the caller deletes. Empty when no scratch name is free. A failure
// of the tables throws fx::sql::Error / fx::dbf::Error, and the half-made file is deleted.
QString makeDecisionNumberTable(sql::Database& db, const QString& scratchRoot);

class DecisionNumberTable {
public:
    // Builds the table and attaches it to db under `name`. Throws as makeDecisionNumberTable(), and
    // fx::dbf::Error (Reason::Io) when no scratch name is free.
    DecisionNumberTable(sql::Database& db, const QString& scratchRoot,
                        const QString& name = QStringLiteral("NrData"));
    ~DecisionNumberTable();
    DecisionNumberTable(const DecisionNumberTable&) = delete;
    DecisionNumberTable& operator=(const DecisionNumberTable&) = delete;

    QString name() const { return name_; } // the table's name in SQL
    QString path() const { return path_; }

private:
    sql::Database& db_;
    QString name_;
    QString path_;
};

} // namespace fx
