#pragma once
// One row into a table of a test's connection, its columns by name (the others stay blank).

#include "store/sql/Database.h"

#include <QStringList>
#include <QVariantMap>

namespace fx::test {

inline void insertRow(sql::Database& db, const QString& table, const QVariantMap& values) {
    QStringList names, marks;
    QVariantList params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        params << it.value();
    }
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            params);
}

} // namespace fx::test
