#pragma once
// The rows of one SQL query (values from the clerk bound, never spliced in) as rows to fill.

#include "reports/xls/RowSource.h"

#include <QDate>

#include "store/sql/Database.h"

namespace fx::xls {

// The SQL layer gives dBase dates as 'YYYY-MM-DD' texts; a column whose values are all such texts
// (or NULL) is a date column, and its values become dates, which the filler writes as day numbers
// under the template's date format.
inline TableRows datedRows(QStringList columns, QList<QVariantList> rows) {
    for (int c = 0; c < columns.size(); ++c) {
        bool dates = false, other = false;
        for (const QVariantList& r : rows) {
            const QVariant& v = r.value(c);
            if (v.isNull()) continue;
            const QString s = v.metaType().id() == QMetaType::QString ? v.toString() : QString();
            if (s.size() == 10 && s[4] == QLatin1Char('-') && s[7] == QLatin1Char('-') &&
                QDate::fromString(s, QStringLiteral("yyyy-MM-dd")).isValid())
                dates = true;
            else {
                other = true;
                break;
            }
        }
        if (!dates || other) continue;
        for (QVariantList& r : rows)
            if (c < r.size() && !r[c].isNull())
                r[c] = QDate::fromString(r[c].toString(), QStringLiteral("yyyy-MM-dd"));
    }
    return TableRows(std::move(columns), std::move(rows));
}

// Throws fx::sql::Error when the query fails.
inline TableRows queryRows(sql::Database& db, const QString& query, const QVariantList& params = {}) {
    sql::Result r = db.query(query, params);
    return datedRows(std::move(r.columns), std::move(r.rows));
}

} // namespace fx::xls
