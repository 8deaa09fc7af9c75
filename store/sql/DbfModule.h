#pragma once
// The SQLite virtual-table module "dbf": each dBase table becomes a table of the connection,
//   CREATE VIRTUAL TABLE temp.Cereri USING dbf('/data/Cereri.dbf')
// (Database::attach does this). rowid = record number; records marked deleted are invisible;
// blank C reads as '', blank N and D as NULL, D as 'YYYY-MM-DD', N without decimals as INTEGER,
// with decimals as REAL, L as 1/0. Every scan reads the header again, so rows other programs
// appended are seen by the next statement. INSERT appends, UPDATE writes only the columns it
// sets, DELETE marks the record deleted; a value that does not fit its column fails the
// statement, and what the statement had written before is undone (appended records taken away,
// overwritten bytes written back); so is an explicit transaction on ROLLBACK. Only this
// connection's own writes are undone, never what other programs wrote meanwhile.
// Equality constraints (an IN list among them) are used during the scan through per-column
// indexes of values kept in memory: the most selective one is read, the others are checked on the
// records. This connection's writes keep the indexes up to date; records other programs appended
// are added from the grown end of the file; any other change by another program (seen by the
// file's stamp and the header's change count, DbfTable::changeCount) rebuilds them. With them the
// module also delivers the rows in the ORDER BY's order itself. A statement that reads only a few
// narrow columns (the application list's row numbers and sort key, a NOT IN over one column) is
// answered from a compact copy of those fields of every record, kept in memory by the same rules
// (at most 128 bytes a record and 32 MB a table). A number given as text compares
// with a numeric column as the number it reads as, as SQLite's affinity rules make it.

#include "store/dbf/DbfError.h"

#include <QString>

#include <memory>

struct sqlite3;

namespace fx::dbf {
class DbfTable;
}

namespace fx::sql {

// The dBase error behind the last failed call of the module on this thread (SQLite keeps only
// its text), taken once: the SQL layer hands it on with its own error.
std::shared_ptr<const dbf::Error> takeTableError();

class DbfModule {
public:
    // Registers the module on a connection; throws fx::sql::Error when SQLite refuses.
    static void registerWith(sqlite3* db);
    // The module's own table of the file at path (as attached), while db has it connected: a
    // write through it keeps the module's indexes and caches of the table up to date, where a
    // write through another DbfTable makes the module read the table again. Null when it is not
    // connected.
    static dbf::DbfTable* connectedTable(sqlite3* db, const QString& path);
    // Whether the module holds an index of the column (in memory, or kept by a process before)
    // that the file as it is now keeps current (the same file, changed in place by nobody since,
    // records appended at most): a lookup of many keys then reads only their records, where one
    // without it first reads the whole table to build the index. False when the table is not
    // connected.
    static bool hasCurrentIndex(sqlite3* db, const QString& path, const QString& column);
};

} // namespace fx::sql
