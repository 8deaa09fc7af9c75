#include "store/Schema.h"

#include "store/ApplicationRecord.h"
#include "store/DataFolders.h"
#include "store/IniFile.h"
#include "store/ProgramConstants.h"
#include "store/Templates.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/RecordScanner.h"
#include "store/dbf/Transaction.h"

#include <QFileInfo>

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
// the row stays as it is), all in one change of the table (every row or none). Returns the rows
// written.
qint64 updateRows(const QString& path,
                  const std::function<QVariantMap(DbfTable&, dbf::RecordScanner&)>& change) {
    QList<std::pair<qint64, QVariantMap>> changes;
    {
        DbfTable t = DbfTable::open(path);
        dbf::RecordScanner s(t);
        while (s.nextLive()) {
            QVariantMap m = change(t, s);
            if (!m.isEmpty()) changes.append({s.recNo(), std::move(m)});
        }
    }
    if (changes.isEmpty()) return 0;
    dbf::Transaction tx(QFileInfo(path).absolutePath(), QStringLiteral("Actualizarea tabelelor"));
    DbfTable& t = tx.table(path);
    QList<qint64> recNos;
    for (const auto& c : changes)
        recNos.append(c.first);
    tx.keep(t, recNos);
    for (const auto& [recNo, m] : changes)
        t.update(recNo, m);
    tx.commit();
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

QStringList widenTextColumns(const QString& tablePath, const QList<std::pair<QString, int>>& widths,
                             QStringList* skipped) {
    DbfTable t = DbfTable::open(tablePath, DbfTable::Mode::Exclusive);
    dbf::FieldList fields = t.fields();
    QStringList widened;
    for (const auto& [column, width] : widths) {
        const int i = t.fieldIndex(column);
        if (i < 0 || fields[i].type != 'C') {
            if (skipped)
                *skipped << (i < 0 ? QStringLiteral("there is no column %1")
                                   : QStringLiteral("the column %1 is not a text column"))
                                .arg(column);
            continue;
        }
        if (fields[i].width >= width) continue;
        fields[i].width = width;
        widened << QStringLiteral("%1 to %2").arg(column).arg(width);
    }
    if (!widened.isEmpty()) t.restructure(fields);
    return widened;
}

SchemaUpgrade upgradeSchema(const QString& dataFolder, const QString& dataSetFile,
                            const std::function<QStringList()>& writeMissingTemplates) {
    SchemaUpgrade r;
    IniFile settings(dataSetFile);
    bool outOfRange = false;
    r.fromVersion =
        IniFile::parseNumber(settings.readText(kVersionSection, kVersionKey), nullptr, &outOfRange);
    r.toVersion = program::kVersion;
    // a data set of a later version (or of a version no number holds) is not this program's to
    // change: nothing runs and its version stays
    if (outOfRange || r.fromVersion > program::kVersion) {
        r.laterVersion = true;
        return r;
    }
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

    // Every step is redoable until it has finished: its change and what gates it arrive in one
    // rewrite of the table (or one change of its rows), and the version, which gates some, is
    // stored only after all of them. A failed widening leaves the columns as they were and the
    // upgrade goes on.
    auto widen = [&](const QStringList& columns, auto width) {
        QList<std::pair<QString, int>> widths;
        for (const QString& c : columns)
            widths.append({c, width(c)});
        try {
            QStringList skipped;
            for (const QString& w : widenTextColumns(cereri, widths, &skipped))
                r.done << QStringLiteral("widened ") + w;
            for (const QString& why : skipped)
                r.ignored << QStringLiteral("widening failed: ") + why;
        } catch (const dbf::Error& e) {
            for (const auto& [column, w] : widths)
                r.ignored
                    << QStringLiteral("widening %1 to %2 failed: %3").arg(column).arg(w).arg(e.message());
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
        widen(supplierCodes, [](const QString&) { return 20; });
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
        const int width = applicationField(QStringLiteral("SUBSEMN")).width;
        DbfTable::alterColumns(cereri, add, {QStringLiteral("MODPLATA")},
                               [&](const auto& old) -> QVariantMap {
                                   if (!hasTitular) return {};
                                   return {{QStringLiteral("SUBSEMN"), fitted(old(u"TITULAR"), width)}};
                               });
        r.done << (hasSubsemn ? QStringLiteral("removed MODPLATA")
                              : QStringLiteral("added SUBSEMN, removed MODPLATA"));
        if (hasTitular) r.done << QStringLiteral("SUBSEMN := TITULAR");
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
        int titgWidth = 0, cnpgWidth = 0;
        {
            DbfTable t = DbfTable::open(cereri);
            titgWidth = t.field(t.requireField(u"TITG")).width;
            if (const int i = t.fieldIndex(u"CNPG"); i >= 0) cnpgWidth = t.field(i).width;
        }
        DbfTable::alterColumns(cereri, {}, {QStringLiteral("TITULAR")}, [&](const auto& old) -> QVariantMap {
            if (!blank(old(u"TITG"))) return {};
            QVariantMap m{{QStringLiteral("TITG"), fitted(old(u"TITULAR"), titgWidth)}};
            if (cnpgWidth > 0 && !old(u"CNP").isNull())
                m.insert(QStringLiteral("CNPG"), fitted(old(u"CNP"), cnpgWidth));
            return m;
        });
        r.done << QStringLiteral("TITG, CNPG := TITULAR, CNP where empty")
               << QStringLiteral("removed TITULAR");
    }

    auto currentWidth = [](const QString& c) { return applicationField(c).width; };
    if (statutNarrow) widen({QStringLiteral("STATUT")}, currentWidth);
    // the five codes in one rewrite: the width of CODCLE, which gates them, changes with them
    if (codcleNarrow) widen(supplierCodes, currentWidth);

    settings.writeNumber(kVersionSection, kVersionKey, program::kVersion);
    return r;
}

} // namespace fx
