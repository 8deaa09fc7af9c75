#include "store/Schema.h"

#include "store/ApplicationRecord.h"
#include "store/DataFolders.h"
#include "store/IniFile.h"
#include "store/ProgramConstants.h"
#include "store/Templates.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/RecordScanner.h"

namespace fx {

using dbf::DbfTable;
using dbf::FieldDef;

namespace {

const QString kVersionSection = QStringLiteral("SERVER");
const QString kVersionKey = QStringLiteral("Versiune");

double number(const QVariant& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

bool blank(const QVariant& v) {
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// The live rows of the table, each handed to change, which returns the columns to write (none:
// the row stays as it is). Returns the rows written.
qint64 updateRows(const QString& path,
                  const std::function<QVariantMap(DbfTable&, dbf::RecordScanner&)>& change) {
    DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
    QList<std::pair<qint64, QVariantMap>> changes;
    {
        dbf::RecordScanner s(t);
        while (s.nextLive()) {
            QVariantMap m = change(t, s);
            if (!m.isEmpty()) changes.append({s.recNo(), std::move(m)});
        }
    }
    for (const auto& [recNo, m] : changes)
        t.update(recNo, m);
    return changes.size();
}

// a text for a column of the given width: the old layout's columns may be wider than the new ones
QString fitted(const QVariant& v, int width) {
    return v.isNull() ? QString() : v.toString().trimmed().left(width);
}

} // namespace

bool widenTextColumn(const QString& tablePath, const QString& column, int width) {
    DbfTable t = DbfTable::open(tablePath, DbfTable::Mode::Exclusive);
    dbf::FieldList fields = t.fields();
    FieldDef& f = fields[t.requireField(column)];
    if (f.type != 'C')
        throw dbf::Error(dbf::Error::Reason::BadCall, t.path(),
                         QStringLiteral("the column %1 is not a text column").arg(column));
    if (f.width >= width) return false;
    f.width = width;
    t.restructure(fields);
    return true;
}

SchemaUpgrade upgradeSchema(const QString& dataFolder, const QString& dataSetFile,
                            const std::function<QStringList()>& writeMissingTemplates) {
    SchemaUpgrade r;
    IniFile settings(dataSetFile);
    r.fromVersion = settings.readNumber(kVersionSection, kVersionKey);
    r.toVersion = program::kVersion;
    settings.writeNumber(kVersionSection, kVersionKey, program::kVersion);
    const qint64 v = r.fromVersion;
    const QString cereri = tablePath(dataFolder, QStringLiteral("Cereri"));

    // the layout as found, before any step changes it
    bool hasModplata, hasSubsemn, titgMissing, hasTitular, statutNarrow, codcleNarrow;
    {
        DbfTable t = DbfTable::open(cereri);
        auto width = [&](QStringView name) {
            const int i = t.fieldIndex(name);
            return i < 0 ? -1 : t.field(i).width;
        };
        hasModplata = t.fieldIndex(u"MODPLATA") >= 0;
        hasSubsemn = t.fieldIndex(u"SUBSEMN") >= 0;
        titgMissing = t.fieldIndex(u"TITG") < 0;
        hasTitular = t.fieldIndex(u"TITULAR") >= 0;
        statutNarrow =
            width(u"STATUT") >= 0 && width(u"STATUT") < applicationField(QStringLiteral("STATUT")).width;
        codcleNarrow =
            width(u"CODCLE") >= 0 && width(u"CODCLE") < applicationField(QStringLiteral("CODCLE")).width;
    }

    // a failed widening leaves the column as it was and the upgrade goes on
    auto widen = [&](const QString& column, int width) {
        try {
            if (widenTextColumn(cereri, column, width))
                r.done << QStringLiteral("widened %1 to %2").arg(column).arg(width);
        } catch (const dbf::Error& e) {
            r.ignored
                << QStringLiteral("widening %1 to %2 failed: %3").arg(column).arg(width).arg(e.message());
        }
    };
    const QStringList supplierCodes{QStringLiteral("CODCLG"), QStringLiteral("PODG"),
                                    QStringLiteral("CODCLE"), QStringLiteral("PODE"),
                                    QStringLiteral("CODCLT")};

    // Templates of an older layout: the clerk's copies are deleted and the current ones written in
    // their place; all are deleted before the one writing, since writing after each deletion would
    // put in files that a later deletion removes again.
    QStringList oldTemplates;
    if (v < 10003) oldTemplates << QStringLiteral("Stat.xls");
    if (v < 10044) oldTemplates << QStringLiteral("ModelAncheta2.rtf");
    if (v < 10049) oldTemplates << QStringLiteral("Anexa15.xls") << QStringLiteral("Anexa16.xls");
    if (v < 10019) oldTemplates << QStringLiteral("Referat.rtf");
    if (v < 10021)
        oldTemplates << QStringLiteral("Anexa14.xls") << QStringLiteral("Anexa15.xls")
                     << QStringLiteral("Anexa16.xls") << QStringLiteral("Anexa17.xls");
    oldTemplates.removeDuplicates();
    if (!oldTemplates.isEmpty()) {
        const QStringList deleted = deleteTemplates(dataFolder, oldTemplates);
        if (!deleted.isEmpty()) r.done << QStringLiteral("deleted ") + deleted.join(QStringLiteral(", "));
        const QStringList written = writeMissingTemplates ? writeMissingTemplates() : QStringList();
        if (!written.isEmpty())
            r.done << QStringLiteral("templates written: ") + written.join(QStringLiteral(", "));
    }

    if (v < 10004) {
        for (const QString& c : supplierCodes)
            widen(c, 20);
        // the electricity supplement of 70 is for homes without any other supplement
        const qint64 n = updateRows(cereri, [](DbfTable& t, dbf::RecordScanner& s) -> QVariantMap {
            const int e = t.fieldIndex(u"SUMAE");
            if (e < 0 || s.value(e).isNull() || s.value(e).toDouble() != 70.0) return {};
            double others = 0;
            for (const char16_t* c : {u"SUMAL", u"SUMAG", u"SUMAT"})
                if (const int i = t.fieldIndex(c); i >= 0) others += number(s.value(i));
            if (others <= 0) return {};
            return {{QStringLiteral("SUMAE"), 30}};
        });
        if (n) r.done << QStringLiteral("SUMAE 70 -> 30 in %1 rows").arg(n);
    }

    if (hasModplata) {
        dbf::FieldList add;
        if (!hasSubsemn) add << applicationField(QStringLiteral("SUBSEMN"));
        DbfTable::alterColumns(cereri, add, {QStringLiteral("MODPLATA")});
        r.done << (hasSubsemn ? QStringLiteral("removed MODPLATA")
                              : QStringLiteral("added SUBSEMN, removed MODPLATA"));
        if (hasTitular) {
            const qint64 n = updateRows(cereri, [](DbfTable& t, dbf::RecordScanner& s) -> QVariantMap {
                const int to = t.requireField(u"SUBSEMN");
                return {{QStringLiteral("SUBSEMN"),
                         fitted(s.value(t.requireField(u"TITULAR")), t.field(to).width)}};
            });
            r.done << QStringLiteral("SUBSEMN := TITULAR in %1 rows").arg(n);
        }
    }

    if (titgMissing) {
        dbf::FieldList add;
        {
            DbfTable t = DbfTable::open(cereri);
            for (const char* holder : {"TITG", "CNPG", "TITE", "CNPE", "TITT", "CNPT"})
                if (t.fieldIndex(QString::fromLatin1(holder)) < 0)
                    add << applicationField(QString::fromLatin1(holder));
        }
        DbfTable::alterColumns(cereri, add, {});
        QStringList names;
        for (const FieldDef& f : add)
            names << f.name;
        r.done << QStringLiteral("added ") + names.join(QStringLiteral(", "));
    }

    if (hasTitular) {
        const qint64 n = updateRows(cereri, [](DbfTable& t, dbf::RecordScanner& s) -> QVariantMap {
            const int titg = t.requireField(u"TITG");
            if (!blank(s.value(titg))) return {};
            QVariantMap m{
                {QStringLiteral("TITG"), fitted(s.value(t.requireField(u"TITULAR")), t.field(titg).width)}};
            if (const int cnp = t.fieldIndex(u"CNP"), cnpg = t.fieldIndex(u"CNPG"); cnp >= 0 && cnpg >= 0)
                m.insert(QStringLiteral("CNPG"), fitted(s.value(cnp), t.field(cnpg).width));
            return m;
        });
        r.done << QStringLiteral("TITG, CNPG := TITULAR, CNP in %1 rows").arg(n);
        DbfTable::alterColumns(cereri, {}, {QStringLiteral("TITULAR")});
        r.done << QStringLiteral("removed TITULAR");
    }

    if (statutNarrow) widen(QStringLiteral("STATUT"), applicationField(QStringLiteral("STATUT")).width);
    if (codcleNarrow)
        for (const QString& c : supplierCodes)
            widen(c, applicationField(c).width);
    return r;
}

} // namespace fx
