#pragma once
// The distinct values of one column of a table, as the drop-downs of the windows are filled with.
// Table and column are the caller's fixed names; the condition is the caller's fixed SQL condition,
// and any value in it that came from the clerk is a "?" with its bound value.

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace fx::sql {
class Database;
}

namespace fx {

// "SELECT DISTINCT "COLUMN" FROM "Table" [WHERE (condition)] ORDER BY "COLUMN"" (the condition
// only when it is not blank). Empty when the table or column is not a plain name (letters,
// digits, "_"), so that nothing but a name can reach the statement through them.
QString distinctValuesStatement(const QString& table, const QString& condition, const QString& column);

// The distinct values of the column in ascending order, as text (NULL as an empty text), of the
// rows meeting the condition (none when it is blank), with `params` bound to its "?". Empty when a
// name is not plain. Failures of the query throw fx::sql::Error, as every query does.
QStringList distinctValues(sql::Database& db, const QString& table, const QString& condition,
                           const QString& column, const QVariantList& params = {});

} // namespace fx
