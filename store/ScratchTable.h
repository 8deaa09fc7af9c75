#pragma once
// A dBase table of one operation in the scratch folder: made under a free scratch name
// (<scratch root>/TmpFornixa/<base><n>.dbf), filled, then queried through the connection under
// its file's base name; detached and deleted when it goes, however the operation ends.
//
//   ScratchTable persons(*ctx.db, ctx.folders.scratchRoot, "Om", fields);
//   persons.append(rows);
//   db.query("SELECT DISTINCT ... FROM " + persons.attach());

#include "store/dbf/FieldDef.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace fx {

namespace sql {
class Database;
}

class ScratchTable {
public:
    // Throws fx::dbf::Error when no scratch name is free or the table cannot be made.
    ScratchTable(sql::Database& db, const QString& scratchRoot, const QString& base,
                 const dbf::FieldList& fields);
    ~ScratchTable();
    ScratchTable(const ScratchTable&) = delete;
    ScratchTable& operator=(const ScratchTable&) = delete;

    // Appends rows, values in column order; before attach(). Throws fx::dbf::Error.
    void append(const QList<QVariantList>& rows);
    // Makes the table visible to the connection; its name in SQL.
    QString attach();

    const QString& path() const { return path_; }

private:
    sql::Database& db_;
    QString path_;
    QString name_;
};

} // namespace fx
