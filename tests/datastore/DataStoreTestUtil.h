#pragma once
// Helpers shared by the data-store tests.

#include "store/dbf/DbfTable.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace fx::test {

inline const QString kDataStoreFixtures = QStringLiteral(FORNIXA_FIXTURES "/datastore");

// Copies the files of the fixture folder tests/fixtures/datastore/<name> into to.
inline void copyFixture(const QString& name, const QString& to) {
    QDir().mkpath(to);
    const QDir from(kDataStoreFixtures + QLatin1Char('/') + name);
    for (const QString& f : from.entryList(QDir::Files))
        QVERIFY(QFile::copy(from.filePath(f), to + QLatin1Char('/') + f));
}

// "NAME T w.d" per column, joined by ", ".
inline QString layoutOf(const dbf::FieldList& fields) {
    QStringList parts;
    for (const auto& f : fields)
        parts << QStringLiteral("%1 %2 %3.%4").arg(f.name).arg(f.type).arg(f.width).arg(f.decimals);
    return parts.join(QStringLiteral(", "));
}

inline QString layoutOf(const QString& tablePath) {
    return layoutOf(dbf::DbfTable::open(tablePath).fields());
}

} // namespace fx::test
