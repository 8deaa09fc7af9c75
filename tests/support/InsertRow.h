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

// A member of application nrcrt into Oameni, with its own number nrom.
inline void insertMember(sql::Database& db, qint64 nrom, qint64 nrcrt, const QString& name,
                         const QString& cnp, const QString& role, const QVariant& income) {
    insertRow(db, QStringLiteral("Oameni"),
              {{QStringLiteral("NROM"), nrom},
               {QStringLiteral("NRCRT"), nrcrt},
               {QStringLiteral("TITULAR"), name},
               {QStringLiteral("CNP"), cnp},
               {QStringLiteral("VENIT"), income},
               {QStringLiteral("CALITATE"), role}});
}

} // namespace fx::test
