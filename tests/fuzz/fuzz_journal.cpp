// libFuzzer target of the journal of interrupted changes (Fornixa.jnl), which lies in a shared
// folder where another program may leave anything: undone over a small table of the folder. The
// first byte chooses how the rest is read: as the journal's bytes, or as blocks (kind, 16-bit
// length, payload) that the target wraps with their lengths and checksums, so that the fuzzer
// reaches what the blocks hold. Never a crash, nothing outside the folder changed, and the
// journal is empty (or set aside) afterwards.

#include "store/dbf/DbfTable.h"
#include "store/dbf/Transaction.h"

#include <QDir>
#include <QFile>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace fx::dbf;

namespace {

QString root() {
    static const QString dir = [] {
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString d = base + QStringLiteral("/fuzz_journal_") + QString::number(::getpid());
        QDir().mkpath(d + QStringLiteral("/data"));
        return d;
    }();
    return dir;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small table, made once and copied in before every run.
const QByteArray& tableBytes() {
    static const QByteArray bytes = [] {
        const QString p = root() + QStringLiteral("/model.dbf");
        QFile::remove(p);
        {
            DbfTable t = DbfTable::create(
                p, {FieldDef::numeric(QStringLiteral("NR"), 6), FieldDef::text(QStringLiteral("NUME"), 10)});
            t.appendRows({{1, QStringLiteral("a")}, {2, QStringLiteral("b")}, {3, QStringLiteral("c")}});
        }
        return fileBytes(p);
    }();
    return bytes;
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray blocks(const uint8_t* data, size_t size) {
    QByteArray out;
    size_t at = 0;
    while (at + 3 <= size) {
        const char kind = char(data[at]);
        const size_t n = qMin<size_t>(size - at - 3, size_t(data[at + 1]) | size_t(data[at + 2]) << 8);
        QByteArray body =
            QByteArray(1, kind) + QByteArray(reinterpret_cast<const char*>(data + at + 3), qsizetype(n));
        const quint32 length = quint32(body.size());
        const quint32 crc =
            quint32(::crc32(0L, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
        char head[8];
        for (int i = 0; i < 4; ++i) {
            head[i] = char(length >> (8 * i));
            head[4 + i] = char(crc >> (8 * i));
        }
        out += QByteArray(head, 8) + body;
        at += 3 + n;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    const QString folder = root() + QStringLiteral("/data");
    const QString outside = root() + QStringLiteral("/outside.dbf");
    put(folder + QStringLiteral("/A.dbf"), tableBytes());
    put(folder + QStringLiteral("/Fornixa.set"), "[INDEX]\r\nNRCRT=4\r\n");
    put(outside, tableBytes());
    QFile::remove(folder + QStringLiteral("/Fornixa.set.jnl-old"));
    const QByteArray journal = data[0] & 1
                                   ? blocks(data + 1, size - 1)
                                   : QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    put(Transaction::journalPath(folder), journal);
    try {
        Transaction::recover(folder);
    } catch (const Error&) {
        return 0;
    }
    if (fileBytes(outside) != tableBytes()) std::abort();
    if (QFileInfo(Transaction::journalPath(folder)).size() > 0) std::abort();
    // a journal that could not be followed is kept beside: gone before the next run
    for (const QString& kept : QDir(folder).entryList({QStringLiteral("Fornixa.jnl.*.pastrat")}, QDir::Files))
        QFile::remove(folder + QLatin1Char('/') + kept);
    return 0;
}
