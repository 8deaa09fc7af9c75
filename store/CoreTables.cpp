/*
 * Supplies the column layouts of the core tables and creates missing tables from them. The Cereri
 * layout is derived from the application columns, while the other two are spelled out here.
 * coreTableFields selects a layout by name for ensureCoreTables, whereas columnWidthIn asks an
 * existing file for its actual width.
 */
#include "store/CoreTables.h"

#include "store/ApplicationRecord.h"
#include "store/DataFolders.h"
#include "store/dbf/DbfTable.h"

#include <QFileInfo>

namespace fx {

using dbf::FieldDef;
using dbf::FieldList;

const FieldList& cereriFields() {
    // The lambda fills the list once, at the first call; later calls return the same list.
    static const FieldList fields = [] {
        FieldList f;
        for (const ApplicationColumn& c : applicationColumns())
            f << c.field;
        return f;
    }();
    return fields;
}

const FieldList& oameniFields() {
    static const FieldList fields{
        FieldDef::numeric(QStringLiteral("NROM"), 10),     FieldDef::numeric(QStringLiteral("NRCRT"), 12),
        FieldDef::text(QStringLiteral("TITULAR"), 32),     FieldDef::text(QStringLiteral("CNP"), 13),
        FieldDef::numeric(QStringLiteral("VENIT"), 10, 2), FieldDef::text(QStringLiteral("CALITATE"), 12),
    };
    return fields;
}

const FieldList& logFields() {
    static const FieldList fields{
        FieldDef::numeric(QStringLiteral("IDLOG"), 10),   FieldDef::date(QStringLiteral("DATAL")),
        FieldDef::text(QStringLiteral("ORA"), 12),        FieldDef::text(QStringLiteral("ACTIUNE"), 120),
        FieldDef::text(QStringLiteral("UTILIZATOR"), 16),
    };
    return fields;
}

FieldList coreTableFields(const QString& table) {
    if (table.compare(QStringLiteral("Cereri"), Qt::CaseInsensitive) == 0) return cereriFields();
    if (table.compare(QStringLiteral("Oameni"), Qt::CaseInsensitive) == 0) return oameniFields();
    if (table.compare(QStringLiteral("Log"), Qt::CaseInsensitive) == 0) return logFields();
    return {};
}

// A failed creation throws at once and leaves the tables already made. If Cereri fails after Log
// was created, the next call skips Log and goes on with Cereri, so its result no longer names Log.
QStringList ensureCoreTables(const QString& dataFolder) {
    QStringList created;
    for (const QString& table : {QStringLiteral("Log"), QStringLiteral("Cereri"), QStringLiteral("Oameni")}) {
        const QString fileName = table + QStringLiteral(".dbf");
        if (!findFileNoCase(dataFolder, fileName).isEmpty()) continue;
        dbf::DbfTable::create(dataFolder + QLatin1Char('/') + fileName, coreTableFields(table));
        created << fileName;
    }
    return created;
}

bool createMembersTable(const QString& path) {
    if (dbf::DbfTable::exists(path)) return false;
    dbf::DbfTable::create(path, oameniFields());
    return true;
}

// A table that cannot be opened and a column that is not found (negative index) both end at the
// fallback; exceptions other than dbf::Error pass through.
int columnWidthIn(const QString& tablePath, const QString& column, int fallback) {
    try {
        const dbf::DbfTable t = dbf::DbfTable::open(tablePath);
        const int i = t.fieldIndex(column);
        if (i >= 0) return t.field(i).width;
    } catch (const dbf::Error&) {
    }
    return fallback;
}

} // namespace fx
