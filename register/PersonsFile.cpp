/*
 * Exports the working month's household members to a newly created dBase table. The joined rows
 * are gathered in memory, stored in a scratch table, grouped there by SQL and appended to the
 * target. Both tables use personsFileFields(), so the two SELECT lists must keep its column order.
 */
#include "register/PersonsFile.h"

#include "context/AppContext.h"
#include "platform/Platform.h"
#include "store/ScratchTable.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QFileInfo>

namespace fx {

using dbf::DbfTable;
using dbf::FieldDef;

const dbf::FieldList& personsFileFields() {
    static const dbf::FieldList fields{
        FieldDef::text(QStringLiteral("NUME"), 32), FieldDef::text(QStringLiteral("CNP"), 13),
        FieldDef::numeric(QStringLiteral("NR_CERE"), 10), FieldDef::text(QStringLiteral("TIPC"), 24)};
    return fields;
}

PersonsFile writePersonsFile(const AppContext& ctx, const QString& path) {
    PersonsFile out;
    const QString existing = DbfTable::resolvePath(path);
    // Done before any table is created, so the InUse return leaves nothing to clean up.
    if (QFileInfo::exists(existing) && !platform::removeFile(existing)) {
        out.outcome = PersonsFile::Outcome::InUse;
        return out;
    }
    sql::Database& db = *ctx.db;
    ScratchTable members(db, ctx.folders.scratchRoot, QStringLiteral("O"), personsFileFields());
    // Created before the query runs, so a month without members still leaves a table, with no
    // rows.
    DbfTable target = DbfTable::create(path, personsFileFields());
    {
        QList<QVariantList> rows;
        db.forEach(QStringLiteral("SELECT o.TITULAR, o.CNP, c.NR_CERE, o.CALITATE FROM Cereri c "
                                  "JOIN Oameni o ON o.NRCRT = c.NRCRT WHERE c.LUNACRT = ?"),
                   {ctx.workingMonthCode()}, [&](const sql::Row& r) {
                       // The prefix takes 6 of the 24 characters of TIPC, which leaves 18 for the
                       // role.
                       rows.append({r.value(0), r.value(1), r.value(2),
                                    QStringLiteral("Gaz - ") + r.value(3).toString()});
                       return true;
                   });
        members.append(rows);
    }
    const QString scratchName = members.attach();
    // MAX compares text, so of "Gaz - A" and "Gaz - B" for the same person and application the
    // second is kept.
    const sql::Result grouped =
        db.query(QStringLiteral("SELECT NUME, CNP, NR_CERE, MAX(TIPC) FROM %1 GROUP BY NUME, CNP, NR_CERE")
                     .arg(scratchName));
    if (!grouped.rows.isEmpty()) target.appendRows(grouped.rows);
    out.rows = grouped.rows.size();
    return out;
}

} // namespace fx
