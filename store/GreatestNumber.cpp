/*
 * Finds the greatest whole number in one column of a table, reading on a repeated call just the
 * records appended since the last one. What was found is kept per table and column in the
 * process's memory and in a small cache file, so it outlives the program. A kept result is built
 * on only while the table's header length, record length and a few sampled values still agree and
 * the table has not shrunk; otherwise the scan starts again at record 1.
 */
#include "store/GreatestNumber.h"

#include "platform/CacheFolder.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/FieldCodec.h"
#include "store/dbf/RecordScanner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace fx {

namespace {

struct Found {
    int headerLength = 0;
    int recordLength = 0;
    qint64 records = 0;     // the records 1 .. records are read
    qint64 greatest = 0;    // among those read live
    qint64 withDeleted = 0; // among all of them, those marked deleted too
    QByteArray marks;       // the column's bytes in records 1, records / 2 and records
};

// Shared by the whole process with no lock of its own, so callers on several threads must take
// turns.
QHash<QString, Found>& memo() {
    static QHash<QString, Found> found;
    return found;
}

QString cacheFile(const QString& key) {
    const QString folder = platform::cacheFolder(QStringLiteral("numbers"));
    if (folder.isEmpty()) return {};
    return folder + QLatin1Char('/') +
           QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

bool load(const QString& key, Found* out) {
    if (const auto it = memo().constFind(key); it != memo().constEnd()) {
        *out = *it;
        return true;
    }
    QFile f(cacheFile(key));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> parts = f.readAll().trimmed().split(' ');
    // Another layout or a cut file counts as no cache, which costs one full read. Change the tag
    // whenever the fields written by save() change.
    if (parts.size() != 7 || parts[0] != "v2") return false;
    out->headerLength = parts[1].toInt();
    out->recordLength = parts[2].toInt();
    out->records = parts[3].toLongLong();
    out->greatest = parts[4].toLongLong();
    out->withDeleted = parts[5].toLongLong();
    out->marks = QByteArray::fromHex(parts[6]);
    return true;
}

void save(const QString& key, const Found& found) {
    memo().insert(key, found);
    const QString path = cacheFile(key);
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path())) return;
    // Pruning is tried just when a new file is about to be added; rewriting an existing one adds
    // none.
    if (!QFileInfo::exists(path)) platform::pruneCache(QFileInfo(path).path(), 256);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    // Empty marks are written as "-", since trimmed() would otherwise eat the last separator and
    // leave six parts; fromHex() turns the dash back into empty bytes.
    f.write("v2 " + QByteArray::number(found.headerLength) + ' ' + QByteArray::number(found.recordLength) +
            ' ' + QByteArray::number(found.records) + ' ' + QByteArray::number(found.greatest) + ' ' +
            QByteArray::number(found.withDeleted) + ' ' +
            (found.marks.isEmpty() ? QByteArray("-") : found.marks.toHex()));
    f.commit(); // a cache: a failed write only means a whole read next time
}

QByteArray marksOf(dbf::DbfTable& t, const dbf::FieldDef& f, qint64 records) {
    QByteArray marks;
    if (records < 1) return marks;
    QByteArray rec(t.recordLength(), '\0');
    // Rounding up keeps the middle record at 1 or above: for a single record, (1 + 1) / 2 = 1.
    for (qint64 r : {qint64(1), (records + 1) / 2, records}) {
        if (t.readRecords(r, 1, rec.data()) != 1) return {};
        marks.append(rec.constData() + f.offset, f.width);
    }
    return marks;
}

} // namespace

qint64 greatestNumber(const QString& tablePath, const QString& column, NumberRows rows) {
    if (!dbf::DbfTable::exists(tablePath)) return 0;
    dbf::DbfTable t = dbf::DbfTable::open(tablePath);
    const dbf::FieldDef& f = t.field(t.requireField(column));
    const qint64 n = t.recordCount();
    const QString key = QFileInfo(t.path()).canonicalFilePath() + QLatin1Char('|') + column.toUpper();

    Found found;
    qint64 from = 1;
    // With 100 records kept and 103 in the table, the scan covers 101 to 103.
    if (load(key, &found) && found.headerLength == t.headerLength() &&
        found.recordLength == t.recordLength() && found.records <= n &&
        marksOf(t, f, found.records) == found.marks)
        from = found.records + 1;
    else
        found = Found{t.headerLength(), t.recordLength(), 0, 0, 0, {}};
    const auto result = [&] { return rows == NumberRows::Live ? found.greatest : found.withDeleted; };
    if (from > n && found.records == n) return result();

    dbf::RecordScanner s(t, from, n);
    qint64 v = 0;
    while (s.next()) {
        if (!dbf::codec::parseWhole(s.raw() + f.offset, f.width, &v)) continue;
        // Both maxima start at 0, so an empty column or one with only negative numbers gives 0.
        found.withDeleted = qMax(found.withDeleted, v);
        if (!s.isDeleted()) found.greatest = qMax(found.greatest, v);
    }
    found.records = n;
    found.marks = marksOf(t, f, n);
    save(key, found);
    return result();
}

} // namespace fx
