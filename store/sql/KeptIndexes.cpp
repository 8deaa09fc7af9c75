/*
 * Writes a table's column indexes into one file and reads them back, giving up at the first check
 * that fails. Saving builds the head, the directory of columns and the parts in memory, then moves
 * the finished file into place. Opening reads only the head and directory into state_ and
 * entries_, and the loading functions find a column's entry there and read its part from the file,
 * which stays open. Loading needs a successful open, and loadRecords needs loadKeys for the same
 * column first. Writer and reader share the size constants and checksum helpers, so a change of
 * layout must be made on both sides.
 */
#include "store/sql/KeptIndexes.h"

#include "platform/CacheFolder.h"
#include "platform/FileReplace.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cstring>

namespace fx::sql {

namespace {

// Layout (this computer's byte order, told by the order mark):
//   "FXKEPT01", u32 order mark, u32 header length, u32 record length, u32 columns
//   state: u64 device, u64 inode, i64 size, i64 mtime, i64 records, i64 read at, u32 changes
//   the last record (record length bytes)
//   per column: i32 column, i32 offset, i32 width, i32 type, i32 decimals, i64 stale,
//               u64 keys, u64 recs, u64 offset of its part, u64 checksum of its part
//   u64 checksum of all of the above
//   the parts: keys (u64 each), starts (keys + 1, u32), the checksums of the records' chunks
//   (u64 each), the records (u32); the checksum of a part covers its keys, starts and chunk
//   checksums, so that a lookup reads and checks only the chunks of the records it needs
constexpr char kMagic[8] = {'F', 'X', 'K', 'E', 'P', 'T', '0', '1'};
// Written in the computer's own byte order: a machine of the opposite order reads it as
// 0x04030201, and open refuses the file.
constexpr quint32 kOrderMark = 0x01020304;
constexpr int kMostColumns = 255;
// These three sizes must equal what save puts, field by field: 24 bytes before the state, 52 for
// the state without its last record, 60 for each column. open computes its reads from them.
constexpr qint64 kFixed = 8 + 4 * 4;
constexpr qint64 kStateBytes = 6 * 8 + 4;
constexpr qint64 kColumnBytes = 5 * 4 + 5 * 8;
constexpr quint64 kChunk = 16384; // records under one checksum

// Rounds up: 0 records need no chunk, 16384 need one, 16385 need two.
quint64 chunksOf(quint64 recs) {
    return (recs + kChunk - 1) / kChunk;
}
// Bytes of a column's part before its records.
quint64 headOfPart(quint64 keys, quint64 recs) {
    // Keys take 8 bytes each and starts 4 for each key plus one more, which gives keys * 12 + 4.
    // With 3 keys and 20000 records that is 40 bytes and two chunk sums of 8, so the records begin
    // 56 bytes into the part.
    return keys * 12 + 4 + chunksOf(recs) * 8;
}

// Mixes in whole 8-byte words, then the remaining bytes one by one, then the length. Passing an
// earlier result as h chains several blocks into one sum; as each call mixes in its own length,
// writer and reader must split the data into the same blocks in the same order.
quint64 checksum(const char* p, qint64 n, quint64 h = 0x9E3779B97F4A7C15ull) {
    qint64 i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        // Copied rather than read through a cast pointer, since p need not be aligned for a 64-bit
        // number.
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ quint8(p[i])) * 0x100000001B3ull;
    return h ^ quint64(n);
}

quint64 partChecksum(const std::vector<quint64>& keys, const std::vector<quint32>& starts,
                     const std::vector<quint64>& chunkSums) {
    quint64 h = checksum(reinterpret_cast<const char*>(keys.data()), qint64(keys.size() * 8));
    h = checksum(reinterpret_cast<const char*>(starts.data()), qint64(starts.size() * 4), h);
    return checksum(reinterpret_cast<const char*>(chunkSums.data()), qint64(chunkSums.size() * 8), h);
}

quint64 chunkChecksum(const quint32* recs, quint64 n) {
    return checksum(reinterpret_cast<const char*>(recs), qint64(n * 4));
}

// The type of v alone decides how many bytes are written, so callers cast to the exact width that
// open reads back.
template <typename T> void put(QByteArray& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Reads values one after the other from a byte array. It holds only a reference, so the array must
// outlive it. A read that would pass the end returns false and leaves both the position and the
// target as they were.
class Cursor {
public:
    Cursor(const QByteArray& b) : b_(b) {}
    template <typename T> bool get(T* v) {
        if (pos_ + qint64(sizeof(T)) > b_.size()) return false;
        std::memcpy(v, b_.constData() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    bool bytes(qint64 n, QByteArray* out) {
        if (n < 0 || pos_ + n > b_.size()) return false;
        *out = b_.mid(pos_, n);
        pos_ += n;
        return true;
    }
    qint64 pos() const { return pos_; }

private:
    const QByteArray& b_;
    qint64 pos_ = 0;
};

} // namespace

// The file's name is a hash of computer, path and both lengths, so a table whose header or record
// length changes gets another file. The canonical path lets links to one table share a file; it is
// empty when the table does not exist, and then the absolute path is used.
QString KeptIndexes::fileFor(const QString& tablePath, int headerLength, int recordLength) {
    const QString folder = platform::cacheFolder(QStringLiteral("indexes"));
    if (folder.isEmpty()) return {};
    QString canonical = QFileInfo(tablePath).canonicalFilePath();
    if (canonical.isEmpty()) canonical = QFileInfo(tablePath).absoluteFilePath();
    const QString key = QSysInfo::machineHostName() + QLatin1Char('|') + canonical + QLatin1Char('|') +
                        QString::number(headerLength) + QLatin1Char('|') + QString::number(recordLength);
    return folder + QLatin1Char('/') +
           QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

KeptIndexes::KeptIndexes() = default;
KeptIndexes::~KeptIndexes() = default;

// Checks the cheap facts first: size, magic, order mark and lengths, then the checksum over head
// and directory, and only after it the values of the entries. After false, what state_ and
// entries_ hold must not be used.
bool KeptIndexes::open(const QString& file, int headerLength, int recordLength) {
    if (file.isEmpty() || recordLength <= 0) return false;
    file_.setFileName(file);
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    fileSize_ = file_.size();
    const qint64 head = kFixed + kStateBytes + recordLength;
    // The smallest possible file: the head with its last record, and the checksum after an empty
    // directory.
    if (fileSize_ < head + 8) return false;
    QByteArray fixed = file_.read(head);
    if (fixed.size() != head || std::memcmp(fixed.constData(), kMagic, 8) != 0) return false;
    Cursor c(fixed);
    QByteArray magic;
    quint32 order = 0, hl = 0, rl = 0, count = 0;
    // Only moves past the magic, which has been compared already.
    c.bytes(8, &magic);
    if (!c.get(&order) || !c.get(&hl) || !c.get(&rl) || !c.get(&count)) return false;
    if (order != kOrderMark || hl != quint32(headerLength) || rl != quint32(recordLength) ||
        count > quint32(kMostColumns))
        return false;
    quint32 changes = 0;
    if (!c.get(&state_.device) || !c.get(&state_.inode) || !c.get(&state_.size) || !c.get(&state_.mtimeNs) ||
        !c.get(&state_.records) || !c.get(&state_.readAtMs) || !c.get(&changes) ||
        !c.bytes(recordLength, &state_.last))
        return false;
    state_.changes = quint16(changes);
    // The count is not yet covered by a verified checksum here, but its limit of 255 keeps this
    // read to at most 15308 bytes.
    const qint64 directoryBytes = qint64(count) * kColumnBytes;
    if (head + directoryBytes + 8 > fileSize_) return false;
    const QByteArray directory = file_.read(directoryBytes + 8);
    if (directory.size() != directoryBytes + 8) return false;
    quint64 stored = 0;
    std::memcpy(&stored, directory.constData() + directoryBytes, 8);
    // The same chain as in save: the head's sum starts the directory's sum. The stored sum itself
    // is left out.
    if (checksum(directory.constData(), directoryBytes, checksum(fixed.constData(), fixed.size())) != stored)
        return false;
    // Record numbers are kept in 32 bits, hence the upper limit. It also bounds the counts
    // compared with it below, so the 64-bit sizes computed from them cannot overflow; a negative
    // number would turn into a huge unsigned one there.
    if (state_.records < 0 || state_.records > 0xFFFFFFFFll || state_.size < 0) return false;
    Cursor d(directory);
    for (quint32 i = 0; i < count; ++i) {
        Entry e;
        qint32 column = 0, offset = 0, width = 0, type = 0, decimals = 0;
        // These reads cannot run short: the directory's size was checked to be exactly count
        // entries and the checksum.
        d.get(&column);
        d.get(&offset);
        d.get(&width);
        d.get(&type);
        d.get(&decimals);
        d.get(&e.stale);
        d.get(&e.keys);
        d.get(&e.recs);
        d.get(&e.offset);
        d.get(&e.checksum);
        e.column = column;
        e.signature = ColumnSignature{offset, width, char(type), decimals};
        // every part within the file, every count within the table
        if (e.recs > quint64(state_.records) || e.keys > e.recs || e.offset > quint64(fileSize_) ||
            headOfPart(e.keys, e.recs) + e.recs * 4 > quint64(fileSize_) - e.offset)
            return false;
        // The tests before this depend on their order: recs is limited before sizes are computed
        // from it, and offset is compared with the file's size before it is subtracted, which
        // would otherwise wrap around.
        entries_.push_back(e);
    }
    return true;
}

std::vector<int> KeptIndexes::columns() const {
    std::vector<int> out;
    for (const Entry& e : entries_)
        out.push_back(e.column);
    return out;
}

// An index without keys, as of an empty table, still gives 1, so that 0 can only mean that the
// column is not kept.
quint64 KeptIndexes::distinctOf(int column) const {
    for (const Entry& e : entries_)
        if (e.column == column) return qMax<quint64>(1, e.keys);
    return 0;
}

// The column number alone is not enough: an entry whose signature differs counts as missing,
// because its keys were made from other bytes of the record.
const KeptIndexes::Entry* KeptIndexes::entry(int column, const ColumnSignature& signature) const {
    for (const Entry& e : entries_)
        if (e.column == column) return e.signature == signature && file_.isOpen() ? &e : nullptr;
    return nullptr;
}

// Seeks every time, so callers may read in any order; a short read counts as a failure.
bool KeptIndexes::readAt(quint64 offset, void* into, quint64 n) {
    return file_.seek(qint64(offset)) && file_.read(static_cast<char*>(into), qint64(n)) == qint64(n);
}

// Fills keys and starts and leaves recs empty. The chunk checksums read on the way are stored in
// the entry for loadRecords, which is why the constness is cast away. out is changed only on
// success.
bool KeptIndexes::loadKeys(int column, const ColumnSignature& signature, ColumnIndex* out) {
    Entry* e = const_cast<Entry*>(entry(column, signature));
    if (!e) return false;
    ColumnIndex index;
    index.keys.resize(size_t(e->keys));
    index.starts.resize(size_t(e->keys + 1));
    std::vector<quint64> sums(size_t(chunksOf(e->recs)));
    // read straight into the arrays (bounded by the file's size, checked at open)
    if (!readAt(e->offset, index.keys.data(), e->keys * 8) ||
        !readAt(e->offset + e->keys * 8, index.starts.data(), (e->keys + 1) * 4) ||
        !readAt(e->offset + e->keys * 12 + 4, sums.data(), sums.size() * 8) ||
        partChecksum(index.keys, index.starts, sums) != e->checksum)
        return false;
    // keys ascending, each with records, the records' slices one after the other
    if (index.starts.front() != 0 || index.starts.back() != e->recs) return false;
    // Together with the ends checked above, strictly rising starts put every slice inside the
    // records, so load can index recs by them without further bounds checks. With no keys, the
    // single start must be 0 and recs too.
    for (size_t i = 0; i < index.keys.size(); ++i)
        if ((i > 0 && index.keys[i] <= index.keys[i - 1]) || index.starts[i + 1] <= index.starts[i])
            return false;
    // Kept only now that the part's checksum has vouched for them.
    e->chunkSums = std::move(sums);
    index.stale = qMax<qint64>(0, e->stale);
    *out = std::move(index);
    return true;
}

// The range must lie within one key's slice: the numbers are checked to rise throughout, and the
// next key's records may begin lower again.
bool KeptIndexes::loadRecords(int column, const ColumnSignature& signature, quint32 from, quint32 to,
                              std::vector<quint32>* out) {
    const Entry* e = entry(column, signature);
    // The size comparison fails when loadKeys has not yet stored the chunk sums of a column that
    // has records.
    if (!e || from > to || to > e->recs || e->chunkSums.size() != chunksOf(e->recs)) return false;
    // the whole chunks around them, each checked
    const quint64 first = from / kChunk, last = to == from ? first : (to - 1) / kChunk;
    // For records 16000 to 17000 of 20000, first is 0 and last is 1, so begin is 0 and end is
    // 20000: both chunks are read whole, the second holding only 3616 records. For an empty range
    // last equals first, which avoids taking 1 from a zero to.
    const quint64 begin = first * kChunk, end = qMin<quint64>(e->recs, (last + 1) * kChunk);
    std::vector<quint32> chunk(size_t(end - begin));
    if (!readAt(e->offset + headOfPart(e->keys, e->recs) + begin * 4, chunk.data(), chunk.size() * 4))
        return false;
    // begin equals end when the column has no records or an empty range sits at the end of a full
    // last chunk; then there is no sum to compare.
    for (quint64 c = first; c <= last && begin < end; ++c) {
        const quint64 at = c * kChunk - begin;
        if (chunkChecksum(chunk.data() + at, qMin<quint64>(kChunk, end - c * kChunk)) !=
            e->chunkSums[size_t(c)])
            return false;
    }
    out->assign(chunk.begin() + qsizetype(from - begin), chunk.begin() + qsizetype(to - begin));
    // ascending numbers of the table's records
    for (size_t i = 0; i < out->size(); ++i)
        if ((*out)[i] < 1 || qint64((*out)[i]) > state_.records || (i > 0 && (*out)[i] <= (*out)[i - 1]))
            return false;
    return true;
}

// Goes through loadKeys, then reads all records at once. The entry looked up afterwards is the one
// loadKeys has just given its chunk sums. out stays untouched unless every check passes.
bool KeptIndexes::load(int column, const ColumnSignature& signature, ColumnIndex* out) {
    ColumnIndex index;
    if (!loadKeys(column, signature, &index)) return false;
    const Entry* e = entry(column, signature);
    index.recs.resize(size_t(e->recs));
    if (!readAt(e->offset + headOfPart(e->keys, e->recs), index.recs.data(), e->recs * 4)) return false;
    for (quint64 c = 0; c < e->chunkSums.size(); ++c)
        if (chunkChecksum(index.recs.data() + c * kChunk, qMin<quint64>(kChunk, e->recs - c * kChunk)) !=
            e->chunkSums[size_t(c)])
            return false;
    // every key's records ascending numbers of the table's records
    for (size_t i = 0; i < index.keys.size(); ++i)
        for (quint32 r = index.starts[i]; r < index.starts[i + 1]; ++r) {
            const quint32 rec = index.recs[r];
            // Numbers must rise only within one key; at the start of a slice the comparison with
            // the record before is skipped.
            if (rec < 1 || qint64(rec) > state_.records || (r > index.starts[i] && rec <= index.recs[r - 1]))
                return false;
        }
    *out = std::move(index);
    return true;
}

// Each index must be merged, with one more start than keys: a part's layout is computed from the
// two counts alone. A state never filled in is refused by its records of -1, and a last record of
// another length because open takes its size from recordLength.
void KeptIndexes::save(const QString& file, int headerLength, int recordLength, const KeptState& state,
                       const std::map<int, Column>& columns) {
    if (file.isEmpty() || state.records < 0 || state.last.size() != recordLength || columns.empty() ||
        columns.size() > size_t(kMostColumns))
        return;
    QByteArray head;
    head.append(kMagic, 8);
    put(head, kOrderMark);
    put(head, quint32(headerLength));
    put(head, quint32(recordLength));
    put(head, quint32(columns.size()));
    put(head, state.device);
    put(head, state.inode);
    put(head, state.size);
    put(head, state.mtimeNs);
    put(head, state.records);
    put(head, state.readAtMs);
    put(head, quint32(state.changes));
    head.append(state.last);
    const qint64 headBytes = head.size();
    // Offsets count from the start of the file. With records of 100 bytes and two columns the head
    // is 176 bytes, the directory 120 and its checksum 8, so the first part begins at 304.
    quint64 offset = quint64(headBytes + qint64(columns.size()) * kColumnBytes + 8);
    QByteArray parts;
    QByteArray directory;
    for (const auto& [column, c] : columns) {
        const ColumnIndex& index = *c.index;
        // Where this column's part begins within parts; the directory stores it with the offset
        // above added.
        const qsizetype at = parts.size();
        std::vector<quint64> sums;
        for (quint64 from = 0; from < index.recs.size(); from += kChunk)
            sums.push_back(
                chunkChecksum(index.recs.data() + from, qMin<quint64>(kChunk, index.recs.size() - from)));
        parts.append(reinterpret_cast<const char*>(index.keys.data()), qsizetype(index.keys.size() * 8));
        parts.append(reinterpret_cast<const char*>(index.starts.data()), qsizetype(index.starts.size() * 4));
        parts.append(reinterpret_cast<const char*>(sums.data()), qsizetype(sums.size() * 8));
        parts.append(reinterpret_cast<const char*>(index.recs.data()), qsizetype(index.recs.size() * 4));
        put(directory, qint32(column));
        put(directory, qint32(c.signature.offset));
        put(directory, qint32(c.signature.width));
        put(directory, qint32(c.signature.type));
        put(directory, qint32(c.signature.decimals));
        put(directory, qint64(index.stale));
        put(directory, quint64(index.keys.size()));
        put(directory, quint64(index.recs.size()));
        put(directory, offset + quint64(at));
        put(directory, partChecksum(index.keys, index.starts, sums));
    }
    // The sum is computed before put appends it, so it covers the entries but not itself.
    put(directory, checksum(directory.constData(), directory.size(), checksum(head.constData(), headBytes)));
    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder)) return;
    // Pruned only when a new file is about to be added; replacing an existing one leaves their
    // number as it is.
    if (!QFileInfo::exists(file)) platform::pruneCache(folder, 64);
    // not flushed to the disk: a file a power cut leaves damaged fails its checks and is built again
    const QString part = file + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid()) +
                         QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 36) +
                         QStringLiteral(".part");
    // Process number and random number keep two writers of the same table off each other's
    // unfinished file. It lies in the same folder as the final one, so that it can be renamed into
    // place.
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    const bool written = out.write(head) == head.size() && out.write(directory) == directory.size() &&
                         out.write(parts) == parts.size();
    // Closed before the replacement, so that buffered bytes are handed over first.
    out.close();
    // After a failed write replaceFile is not called and the earlier file stays; either failure
    // removes the unfinished one.
    if (!written || !platform::replaceFile(part, file)) QFile::remove(part);
}

} // namespace fx::sql
