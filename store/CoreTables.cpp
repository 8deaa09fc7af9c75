#include "store/CoreTables.h"

#include "store/DataFolders.h"
#include "store/dbf/DbfTable.h"

#include <QFileInfo>

namespace fx {

using dbf::FieldDef;
using dbf::FieldList;

const FieldList& cereriFields() {
    static const FieldList fields{
        FieldDef::numeric(QStringLiteral("NRCRT"), 12),
        FieldDef::numeric(QStringLiteral("LUNADEC"), 10),
        FieldDef::numeric(QStringLiteral("LUNACRT"), 10),
        FieldDef::text(QStringLiteral("SUBSEMN"), 32),
        FieldDef::text(QStringLiteral("CNP"), 13),
        FieldDef::text(QStringLiteral("LOCALIT"), 60),
        FieldDef::text(QStringLiteral("ADRESA"), 60),
        FieldDef::numeric(QStringLiteral("NR_MEMBRI"), 5),
        FieldDef::numeric(QStringLiteral("TVENIT"), 10, 2),
        FieldDef::numeric(QStringLiteral("VENITM"), 10, 2),
        FieldDef::text(QStringLiteral("L416"), 1),
        FieldDef::text(QStringLiteral("ASF"), 1),
        FieldDef::text(QStringLiteral("CUAJUT"), 1),
        FieldDef::numeric(QStringLiteral("SUMAL"), 10, 2),
        FieldDef::text(QStringLiteral("TITG"), 32),
        FieldDef::text(QStringLiteral("CNPG"), 13),
        FieldDef::text(QStringLiteral("FURNG"), 60),
        FieldDef::text(QStringLiteral("CODCLG"), 40),
        FieldDef::text(QStringLiteral("PODG"), 40),
        FieldDef::numeric(QStringLiteral("SUMAG"), 10, 2),
        FieldDef::text(QStringLiteral("TITE"), 32),
        FieldDef::text(QStringLiteral("CNPE"), 13),
        FieldDef::text(QStringLiteral("FURNE"), 60),
        FieldDef::text(QStringLiteral("CODCLE"), 40),
        FieldDef::text(QStringLiteral("PODE"), 40),
        FieldDef::numeric(QStringLiteral("SUMAE"), 10, 2),
        FieldDef::text(QStringLiteral("TITT"), 32),
        FieldDef::text(QStringLiteral("CNPT"), 13),
        FieldDef::text(QStringLiteral("FURNT"), 60),
        FieldDef::text(QStringLiteral("CODCLT"), 40),
        FieldDef::numeric(QStringLiteral("SUMAT"), 10, 2),
        FieldDef::numeric(QStringLiteral("CUANTUM"), 10, 2),
        FieldDef::numeric(QStringLiteral("NR_LUNI"), 5),
        FieldDef::numeric(QStringLiteral("TOTAL"), 10, 2),
        FieldDef::text(QStringLiteral("NR_DISP"), 16),
        FieldDef::numeric(QStringLiteral("NR_CERE"), 10),
        FieldDef::date(QStringLiteral("DATACERE")),
        FieldDef::date(QStringLiteral("DATADISP")),
        FieldDef::text(QStringLiteral("STATUT"), 10),
        FieldDef::text(QStringLiteral("CUMODIF"), 1),
        FieldDef::text(QStringLiteral("MOTIVR"), 80),
        FieldDef::text(QStringLiteral("STCIV"), 2),
        FieldDef::text(QStringLiteral("SITSCOL"), 2),
        FieldDef::numeric(QStringLiteral("NRCAM"), 6),
        FieldDef::text(QStringLiteral("ASIG"), 1),
        FieldDef::numeric(QStringLiteral("COPII14"), 6),
        FieldDef::numeric(QStringLiteral("COPII18"), 6),
        FieldDef::text(QStringLiteral("SITPROF"), 24),
    };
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
