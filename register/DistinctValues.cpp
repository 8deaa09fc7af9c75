/*
 * Lists the different values of one column, sorted by the database. The statement is built from
 * checked names, then run with the caller's bound values.
 */
#include "register/DistinctValues.h"

#include <QRegularExpression>

#include "store/sql/Database.h"

namespace fx {

namespace {
// Names go into the SQL text, so blanks, quotes and a leading digit are refused.
bool isPlainName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}
} // namespace

// An empty result means a refused name. The condition is inserted as SQL, its ? marks filled from
// params.
QString distinctValuesStatement(const QString& table, const QString& condition, const QString& column) {
    if (!isPlainName(table) || !isPlainName(column)) return {};
    const QString c = u'"' + column + u'"';
    QString sql = QStringLiteral("SELECT DISTINCT %1 FROM \"%2\"").arg(c, table);
    if (!condition.trimmed().isEmpty()) sql += QStringLiteral(" WHERE (") + condition.trimmed() + u')';
    return sql + QStringLiteral(" ORDER BY ") + c;
}

QStringList distinctValues(sql::Database& db, const QString& table, const QString& condition,
                           const QString& column, const QVariantList& params) {
    const QString statement = distinctValuesStatement(table, condition, column);
    if (statement.isEmpty()) return {};
    QStringList values;
    // NULL becomes an empty text, so a column holding both NULL and '' lists two empty entries.
    for (const QVariantList& row : db.query(statement, params).rows)
        values << (row.isEmpty() || row[0].isNull() ? QString() : row[0].toString());
    return values;
}

} // namespace fx
