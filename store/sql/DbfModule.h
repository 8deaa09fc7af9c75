#pragma once
// The SQLite virtual-table module "dbf": each dBase table becomes a table of the connection,
//   CREATE VIRTUAL TABLE temp.Cereri USING dbf('/data/Cereri.dbf')
// (Database::attach does this). rowid = record number; records marked deleted are invisible;
// blank C reads as '', blank N and D as NULL, D as 'YYYY-MM-DD', N without decimals as INTEGER,
// with decimals as REAL, L as 1/0. Every scan reads the header again, so rows other programs
// appended are seen by the next statement. INSERT appends, UPDATE writes only the columns it
// sets, DELETE marks the record deleted; a value that does not fit its column fails the
// statement (rows written before it stay written: there are no transactions over the files).
// Equality constraints are used during the scan through a per-column index of values kept in
// memory and rebuilt when the file changes; with them the module also delivers the rows in the
// ORDER BY's order itself.

#include "store/dbf/DbfError.h"

#include <memory>

struct sqlite3;

namespace fx::sql {

// The dBase error behind the last failed call of the module on this thread (SQLite keeps only
// its text), taken once: the SQL layer hands it on with its own error.
std::shared_ptr<const dbf::Error> takeTableError();

class DbfModule {
public:
    // Registers the module on a connection; throws fx::sql::Error when SQLite refuses.
    static void registerWith(sqlite3* db);
};

} // namespace fx::sql
