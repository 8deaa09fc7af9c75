// libFuzzer target of the dBase reader: the header and record parser through the public API,
// in memory for every input and, for small inputs, through a file with the table operations and
// the SQL module on top. Any input must end in a clean fx::dbf::Error or in values; never a crash.

#include "store/dbf/DbfTable.h"
#include "store/dbf/FieldCodec.h"
#include "store/dbf/RecordScanner.h"
#include "store/sql/Database.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <unistd.h>

using namespace fx::dbf;

namespace {

void readAll(DbfTable& t) {
    RecordScanner s(t, 4096);
    qint64 n = 0;
    while (s.next() && n < 5000) {
        ++n;
        for (int i = 0; i < t.fieldCount(); ++i) {
            const QVariant v = s.value(i);
            const FieldDef& f = t.field(i);
            (void)codec::parseNumber(s.raw() + f.offset, f.width);
            (void)codec::parseDate(s.raw() + f.offset, f.width);
            (void)v.isNull();
        }
    }
    if (t.knownRecordCount() > 0) (void)t.values(t.knownRecordCount());
}

QString scratch() {
    static const QString dir = [] {
        // a memory file system where there is one: the rewrites flush to disk
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString d = base + QStringLiteral("/fuzz_dbf_") + QString::number(::getpid());
        QDir().mkpath(d);
        return d;
    }();
    return dir;
}

void throughFiles(const uint8_t* data, size_t size) {
    const QString path = scratch() + QStringLiteral("/T.dbf");
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".tmp"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        fx::sql::Database db;
        db.attach(QStringLiteral("T"), path);
        const auto all = db.query(QStringLiteral("SELECT * FROM T LIMIT 200"));
        if (!all.rows.isEmpty() && !all.columns.isEmpty()) {
            const QString c = QLatin1Char('"') + all.columns.first() + QLatin1Char('"');
            const QVariant v = all.rows.first().first();
            db.query(QStringLiteral("SELECT rowid FROM T WHERE %1 = ? ORDER BY %1 DESC").arg(c), {v});
            // a few columns: from the copy of them kept in memory, after this connection's writes too
            db.query(QStringLiteral("SELECT rowid, %1 FROM T WHERE %1 IN (?, ?)").arg(c),
                     {v, all.rows.last().first()});
            db.query(QStringLiteral("SELECT %1 FROM T").arg(c));
            try {
                db.exec(QStringLiteral("UPDATE T SET %1 = %1 WHERE rowid IN (1, 2)").arg(c));
                // fails on its second row; the first is taken away again
                db.exec(QStringLiteral("INSERT INTO T (%1) VALUES (?), (?)").arg(c),
                        {v, QString(300, QLatin1Char('x'))});
            } catch (const fx::sql::Error&) {
            }
            db.query(QStringLiteral("SELECT rowid, %1 FROM T WHERE %1 = ?").arg(c), {v});
        }
        db.detach(QStringLiteral("T"));
    } catch (const fx::sql::Error&) {
    } catch (const Error&) {
    }
    try {
        DbfTable t = DbfTable::open(path, DbfTable::Mode::Exclusive);
        if (t.knownRecordCount() > 2000) return;
        t.markDeleted(1);
        t.pack();
        FieldList fields = t.fields();
        if (!fields.isEmpty()) {
            fields.first().width += 1;
            t.restructure(fields);
        }
        t.append(QVariantList{});
        readAll(t);
    } catch (const Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        DbfTable t = DbfTable::fromBytes(bytes, QStringLiteral("fuzz.dbf"));
        readAll(t);
    } catch (const Error&) {
    }
    // one input in four also goes through a file (slower: SQLite, rewrites), chosen by its bytes
    if (size <= 16384 && size > 0 && (data[size / 2] & 3) == 0) throughFiles(data, size);
    return 0;
}
