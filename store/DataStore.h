#pragma once
// The data set of the data folder in use, with the operations the rest of the program calls on it:
//
//   DataStore store(programFolder, dataFolder, &db);
//   StartupCheck c = store.checkAtStartup(progress);  // ensure, trim, upgrade, weekly pack
//   store.rebaseCounters();
//   store.writeMissingTemplates();
//   qint64 nrcrt = store.counters().next(Counters::kNrCrt);
//   store.writeAction(QStringLiteral("Numerotare Dispozitii."));
//
// A table attached to the program's SQL connection is held open by it; every operation that
// needs a table for itself alone (pack, widening, the upgrade) detaches it for that time and
// attaches it again afterwards, also when the operation fails.

#include "store/ActionLog.h"
#include "store/Counters.h"
#include "store/Schema.h"
#include "store/WeeklyPack.h"
#include "store/dbf/Transaction.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace fx::sql {
class Database;
}

namespace fx {

class Progress;

struct StartupCheck {
    dbf::Transaction::Recovery recovery; // an interrupted change undone
    QStringList created;                 // core tables created
    LogTrim trim;
    SchemaUpgrade schema;
    WeeklyPack pack;
};

class DataStore {
public:
    // db (may be null): the program's SQL connection over the data folder's tables.
    DataStore(QString programFolder, QString dataFolder, sql::Database* db = nullptr);

    const QString& programFolder() const { return programFolder_; }
    const QString& dataFolder() const { return dataFolder_; }
    QString dataSetFile() const; // Fornixa.set of the data folder
    // dataFolder/<table>.dbf in the letter case of the existing file.
    QString tablePath(const QString& table) const;

    void setDatabase(sql::Database* db) { db_ = db; }
    // The operator text written with every action (default: the computer and user names).
    void setOperatorText(QString text) { operator_ = std::move(text); }
    // For tests and fornixa-cli: the clock of the action log and of the weekly pack.
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    QDateTime now() const { return now_(); }

    // The data store check of the start-up, in its order: an interrupted change undone, ensure the
    // core tables, trim the action log, upgrade the schema, the weekly pack. Throws what the failing
    // step throws.
    StartupCheck checkAtStartup(Progress& progress);

    // Undoes a change of several writes that a program which died left in the data folder
    // (dbf::Transaction::recover), and settles the end of a core table that a program killed in a
    // single append left with its header's count behind (DbfTable::settleEnd); every open of a
    // data folder calls it before reading anything. Tables that cannot be written are left as
    // they are.
    dbf::Transaction::Recovery recoverInterruptedChange() { return recoverInterruptedChange(dataFolder_); }
    static dbf::Transaction::Recovery recoverInterruptedChange(const QString& dataFolder);

    QStringList ensureCoreTables();
    LogTrim trimActionLog();
    SchemaUpgrade upgradeSchema();
    WeeklyPack weeklyPack(Progress& progress);

    // Removes the deleted rows of the table at path; returns how many. Throws fx::dbf::Error.
    qint64 packTable(const QString& path);
    // Widens a text column of a table of the data folder (name without extension); never narrows.
    // Returns whether the table changed. Throws fx::dbf::Error.
    bool widenTextColumn(const QString& table, const QString& column, int width);
    // Header byte 28 := 0 and the .mdx of the same name deleted (before a table goes into a save).
    static void clearIndexFlag(const QString& path);

    // Appends one row to Log.dbf (see ActionLog::write).
    void writeAction(const QString& text);

    Counters counters() const { return Counters(dataSetFile()); }
    QList<std::pair<QString, qint64>> rebaseCounters();

    // ico1.ico into the program folder and the templates missing from the data folder; the file
    // names written.
    QStringList writeMissingTemplates();

private:
    // Runs f with the tables at paths detached from the SQL connection.
    template <class F> auto withTablesReleased(const QStringList& paths, F&& f);

    QString programFolder_;
    QString dataFolder_;
    sql::Database* db_;
    QString operator_;
    std::function<QDateTime()> now_;
};

} // namespace fx
