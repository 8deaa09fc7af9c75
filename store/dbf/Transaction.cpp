#include "store/dbf/Transaction.h"

#include "store/dbf/DbfLocks.h"
#include "store/dbf/JournalHooks.h"

#include <QDataStream>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QThread>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

namespace fx::dbf {

using platform::SharedFile;

namespace {

const QString kJournalName = QStringLiteral("Fornixa.jnl");
const QString kKeptSuffix = QStringLiteral(".jnl-old");
constexpr qint64 kJournalLockByte = DbfLocks::kJournalByte; // past any journal's content
constexpr int kRetryPauseMs = 10;

// ---- the journal's blocks ---------------------------------------------------------------------
// [u32 length of kind + payload][u32 crc32 of kind + payload][kind][payload]; a block that does
// not read whole with its checksum is the torn end of the journal (its write was cut short, and
// the change it announced never began).

enum Kind : char {
    kHeader = 'H',   // what the change is
    kTable = 'T',    // a table's state before the change
    kRecords = 'R',  // present bytes of records about to change in place
    kFile = 'F',     // a file about to be replaced
    kCommitted = 'C' // the change is complete: only the kept files are left to remove
};

struct TableState {
    qint32 id = 0;
    QString name; // file name in the folder
    qint32 headerLength = 0;
    qint32 recordLength = 0;
    qint64 count = 0; // whole records
    QByteArray head;  // the first 32 bytes
    QByteArray tail;  // the bytes past the last whole record (the end mark, a torn record)
    // The checksum of the column list and of the last record before the change, as they were:
    // the table undone is the one the change found (not another table of that name, nor the same
    // table at another moment, as an old or a planted journal would have it).
    quint32 proof = 0;
    qint64 base() const { return headerLength + count * recordLength; }
};

// The former bytes of one place in a table. The table is named by its TableState id, and the
// offset counts from the start of the file.
struct Image {
    qint32 table = 0;
    qint64 offset = 0;
    QByteArray bytes;
};

struct Swap {
    QString target; // file names in the folder
    QString kept;
    bool existed = false;
    // the new file put in place: a target that was not there before is removed only when it is
    // still this file
    qint64 newSize = -1;
    quint32 newCrc = 0;
};

struct Journal {
    QString what;
    QList<TableState> tables;
    QList<Image> images;
    QList<Swap> swaps;
    bool committed = false;
    // why the journal cannot be followed (a block that fails its checksum with more after it, an
    // entry that cannot be read or names no file of the folder, a file named twice): kept aside
    Transaction::Recovery::Unusable unusable = Transaction::Recovery::Unusable::None;
    QString why;
    // Images alone do not count: without the state of their table there is nothing to put them
    // back into.
    bool empty() const { return tables.isEmpty() && swaps.isEmpty() && !committed; }
};

quint32 crcOf(const char* data, qint64 n, quint32 crc = 0) {
    return quint32(::crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(n)));
}

// Writer and reader may be different programs on different machines, so the stream format and byte
// order are fixed here. Both payload and parse must go through this, or they would not agree on
// the bytes.
QDataStream& stream(QDataStream& s) {
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::LittleEndian);
    return s;
}

// The length counts the kind byte but not the 8 bytes before it: a kCommitted block without
// payload has length 1 and takes 9 bytes in the file.
QByteArray block(Kind kind, const QByteArray& payload) {
    QByteArray body;
    body.reserve(payload.size() + 1);
    body.append(char(kind));
    body.append(payload);
    QByteArray out(8, '\0');
    const quint32 length = quint32(body.size());
    const quint32 crc =
        quint32(::crc32(0L, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    // Lowest byte first, as u32 in parse puts them together again.
    for (int i = 0; i < 4; ++i) {
        out[i] = char(length >> (8 * i));
        out[4 + i] = char(crc >> (8 * i));
    }
    return out + body;
}

template <typename F> QByteArray payload(F write) {
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    stream(s);
    write(s);
    return bytes;
}

// The journal lies in a shared folder: what it names must be a file of that folder, never a
// path that leads out of it.
bool plainName(const QString& name) {
    // The backslash separates folders on Windows, and a NUL would end the name early in a system
    // call, so both are refused along with the slash.
    return !name.isEmpty() && name.size() < 256 && name != QLatin1String(".") &&
           name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

Journal parse(const QByteArray& all) {
    using Unusable = Transaction::Recovery::Unusable;
    Journal j;
    auto unusable = [&](Unusable u, const QString& why) {
        if (j.unusable == Unusable::None) {
            j.unusable = u;
            j.why = why;
        }
    };
    qsizetype at = 0;
    auto u32 = [&](qsizetype p) {
        quint32 v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | quint8(all[p + i]);
        return v;
    };
    while (at + 8 <= all.size()) {
        const quint32 length = u32(at);
        const quint32 crc = u32(at + 4);
        if (length < 1) {
            // zeros where a power cut left the end unwritten; anything else is damage
            if (all.mid(at).count('\0') != all.size() - at)
                unusable(Unusable::Damaged, QStringLiteral("a block of no length at byte %1").arg(at));
            break;
        }
        if (qint64(length) > all.size() - at - 8) break; // the last block, cut short: the torn end
        const char* body = all.constData() + at + 8;
        if (crcOf(body, length) != crc) {
            // the last block torn by a power cut; one with more blocks after it is damage (a bad
            // sector, another program's write): the change it belongs to cannot be read
            if (at + 8 + qint64(length) < all.size())
                unusable(Unusable::Damaged,
                         QStringLiteral("the block at byte %1 fails its checksum").arg(at));
            break;
        }
        const QByteArray data = QByteArray::fromRawData(body + 1, qsizetype(length) - 1);
        QDataStream s(data);
        stream(s);
        switch (Kind(body[0])) {
        case kHeader:
            s >> j.what;
            break;
        case kTable: {
            TableState t;
            s >> t.id >> t.name >> t.headerLength >> t.recordLength >> t.count >> t.head >> t.tail >> t.proof;
            if (s.status() != QDataStream::Ok) break;
            if (plainName(t.name) && t.head.size() == 32 && t.headerLength > 32 && t.recordLength > 1 &&
                t.count >= 0 && t.count < (qint64(1) << 40))
                j.tables.append(t);
            else
                unusable(Unusable::Damaged, QStringLiteral("a table entry names no table of the folder"));
            break;
        }
        case kRecords: {
            qint32 table = 0, n = 0;
            s >> table >> n;
            for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
                Image im;
                im.table = table;
                s >> im.offset >> im.bytes;
                j.images.append(im);
            }
            break;
        }
        case kFile: {
            Swap w;
            s >> w.target >> w.kept >> w.existed >> w.newSize >> w.newCrc;
            if (s.status() != QDataStream::Ok) break;
            if (plainName(w.target) && w.kept == w.target + kKeptSuffix)
                j.swaps.append(w);
            else
                unusable(Unusable::Damaged, QStringLiteral("a file entry names no file of the folder"));
            break;
        }
        case kCommitted:
            j.committed = true;
            break;
        default:
            unusable(Unusable::Damaged, QStringLiteral("a block of an unknown kind at byte %1").arg(at));
            break;
        }
        if (s.status() != QDataStream::Ok) {
            unusable(Unusable::Damaged, QStringLiteral("the block at byte %1 cannot be read").arg(at));
            break;
        }
        if (j.unusable != Unusable::None) break;
        at += 8 + qsizetype(length);
    }
    // one file named twice: its two states cannot both be put back
    QSet<QString> names, targets;
    QSet<qint32> ids;
    for (const TableState& t : std::as_const(j.tables)) {
        if (names.contains(t.name.toLower()) || ids.contains(t.id))
            unusable(Unusable::Twice, QStringLiteral("the table %1 is named twice").arg(t.name));
        names.insert(t.name.toLower());
        ids.insert(t.id);
    }
    for (const Swap& w : std::as_const(j.swaps)) {
        if (targets.contains(w.target.toLower()))
            unusable(Unusable::Twice, QStringLiteral("the file %1 is named twice").arg(w.target));
        targets.insert(w.target.toLower());
    }
    return j;
}

// A journal holds the records a change rewrites in place; no change of the program's makes one
// near this size, and a larger file is read no further.
constexpr qint64 kJournalMost = qint64(512) << 20;

QByteArray readAll(const SharedFile& f) {
    const qint64 size = qMin(f.size(), kJournalMost);
    if (size <= 0) return {};
    QByteArray all(size, Qt::Uninitialized);
    const qint64 got = f.readAt(0, all.data(), size);
    all.resize(qMax<qint64>(0, got));
    return all;
}

QString inFolder(const QString& folder, const QString& name) {
    return DbfTable::resolvePath(QDir(folder).filePath(name));
}

Error ioError(const QString& path, const QString& what, const SharedFile& f) {
    return Error(Error::Reason::Io, path, what + QStringLiteral(" (") + f.errorText() + QLatin1Char(')'));
}

// A stamp with a negative size matches nothing, not even another one like it. Otherwise device and
// inode decide: two paths to one file are the same, while a new file under an old name is another.
bool sameFile(const SharedFile::Stamp& a, const SharedFile::Stamp& b) {
    return a.size >= 0 && b.size >= 0 && a.device == b.device && a.inode == b.inode;
}

// The proof of a table's state (TableState::proof): the checksum of its column list and of the
// last record before the change, as they were (the journal's copies of changed records put over
// the present bytes, the earliest copy of a place last). -1 when they cannot be read.
qint64 proofOf(const SharedFile& f, int headerLength, int recordLength, qint64 count, qint32 id,
               const QList<Image>& images) {
    QByteArray bytes(headerLength - 32, Qt::Uninitialized);
    if (f.readAt(32, bytes.data(), bytes.size()) != bytes.size()) return -1;
    if (count > 0) {
        const qint64 at = headerLength + (count - 1) * qint64(recordLength);
        QByteArray last(recordLength, Qt::Uninitialized);
        if (f.readAt(at, last.data(), recordLength) != recordLength) return -1;
        for (qsizetype i = images.size() - 1; i >= 0; --i) {
            const Image& im = images[i];
            const qint64 from = qMax(at, im.offset),
                         to = qMin(at + recordLength, im.offset + im.bytes.size());
            if (im.table != id || from >= to) continue;
            std::memcpy(last.data() + (from - at), im.bytes.constData() + (from - im.offset),
                        size_t(to - from));
        }
        bytes += last;
    }
    return crcOf(bytes.constData(), bytes.size());
}

// Puts a table back as the journal found it. f is open ReadWrite and its writes are ours alone.
void undoTable(SharedFile& f, const QString& path, const TableState& t, const QList<Image>& images,
               bool flush, Transaction::Recovery& r) {
    const QString name = QFileInfo(path).fileName();
    char h[12];
    if (f.readAt(0, h, 12) != 12) {
        r.problems << path + QStringLiteral(": the header cannot be read; left as it is");
        r.untouched << name;
        return;
    }
    const int headerLength = quint8(h[8]) | quint8(h[9]) << 8;
    const int recordLength = quint8(h[10]) | quint8(h[11]) << 8;
    if (headerLength != t.headerLength || recordLength != t.recordLength) {
        r.problems << path + QStringLiteral(": the table's layout changed since; left as it is");
        r.untouched << name;
        return;
    }
    const qint64 base = t.base();
    if (f.size() < base) {
        // shorter than the change found it: cut by someone else since, nothing of it is ours to put back
        r.problems << path + QStringLiteral(": the table is shorter than the change found it; left as it is");
        r.untouched << name;
        return;
    }
    if (proofOf(f, headerLength, recordLength, t.count, t.id, images) != qint64(t.proof)) {
        // not the table the change found: another of that name, or this one at another moment
        r.problems << path + QStringLiteral(": the journal does not match the table; left as it is");
        r.untouched << name;
        return;
    }
    if (!std::any_of(images.begin(), images.end(), [&](const Image& im) { return im.table == t.id; }) &&
        f.size() == base + t.tail.size()) {
        // nothing of the change reached the table (a change refused after its check, say): left
        // untouched, not even its bytes written again as they are
        QByteArray now(32 + int(t.tail.size()), Qt::Uninitialized);
        if (f.readAt(0, now.data(), 32) == 32 &&
            f.readAt(base, now.data() + 32, t.tail.size()) == t.tail.size() && now == t.head + t.tail)
            return;
    }
    // the earliest copy of a place is its state before the change: put back last
    for (qsizetype i = images.size() - 1; i >= 0; --i) {
        const Image& im = images[i];
        if (im.table != t.id || im.offset < 32 || im.offset + im.bytes.size() > base) continue;
        if (!f.writeAt(im.offset, im.bytes.constData(), im.bytes.size()))
            throw ioError(path, QStringLiteral("cannot put a record back"), f);
    }
    if (!f.truncate(base) || (!t.tail.isEmpty() && !f.writeAt(base, t.tail.constData(), t.tail.size())) ||
        !f.writeAt(0, t.head.constData(), t.head.size()) || (flush && !f.sync()))
        throw ioError(path, QStringLiteral("cannot cut the table back"), f);
    r.files << name;
}

// The size and checksum of a whole plain file of the folder; size -1 when it cannot be read.
std::pair<qint64, quint32> fileProof(const QString& path) {
    SharedFile f;
    if (!f.open(path, SharedFile::Access::Read, SharedFile::Create::OpenExisting,
                SharedFile::Links::NoSymlink))
        return {-1, 0};
    const qint64 size = f.size();
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    quint32 crc = crcOf(nullptr, 0);
    for (qint64 at = 0; at < size;) {
        const qint64 n = f.readAt(at, chunk.data(), qMin<qint64>(chunk.size(), size - at));
        if (n <= 0) return {-1, 0};
        crc = crcOf(chunk.constData(), n, crc);
        at += n;
    }
    return {size, crc};
}

void undoSwap(const QString& folder, const Swap& w, Transaction::Recovery& r) {
    const QString target = QDir(folder).filePath(w.target);
    const QString kept = QDir(folder).filePath(w.kept);
    QString why;
    if (SharedFile::nameExists(kept)) {
        if (!SharedFile::isPlainFile(kept)) {
            r.problems << kept + QStringLiteral(": not a plain file of the folder; left as it is");
            r.untouched << w.target;
            return;
        }
        if (!SharedFile::replace(kept, target, &why)) {
            r.problems << target + QStringLiteral(": cannot put the old file back (") + why +
                              QLatin1Char(')');
            throw Error(Error::Reason::Io, target,
                        QStringLiteral("cannot put the old file back (%1)").arg(why));
        }
        r.files << w.target;
    } else if (!w.existed && SharedFile::nameExists(target)) {
        // removed only when it is still the file the change put there: a journal cannot have a
        // table or any other file of the folder deleted by saying that it made it
        if (fileProof(target) != std::pair<qint64, quint32>{w.newSize, w.newCrc}) {
            r.problems << target + QStringLiteral(": not the file the change put there; left as it is");
            r.untouched << w.target;
            return;
        }
        if (!QFile::remove(target))
            throw Error(Error::Reason::Io, target, QStringLiteral("cannot remove the new file"));
        r.files << w.target;
    }
}

// A file that cannot be removed is passed over; replaceFile clears the name again before it sets
// another file aside there.
void removeKept(const QString& folder, const QList<Swap>& swaps) {
    for (const Swap& w : swaps)
        QFile::remove(QDir(folder).filePath(w.kept));
}

// Empties the journal and removes it (while its lock is still held: a program waiting for it
// finds it gone and makes a new one); where a share refuses the removal, the empty file stays.
bool emptyJournal(SharedFile& j, const QString& path, bool flush) {
    // Cutting to zero is what ends the change, so it comes first and its failure is reported. The
    // result of the removal does not matter, because settle takes an empty journal for none.
    if (!j.truncate(0) || (flush && !j.sync())) return false;
    QFile::remove(path);
    return true;
}

} // namespace

// ---- a transaction of this program ------------------------------------------------------------

struct LiveTable {
    // The number by which the journal's images refer to this table; it equals the table's place in
    // Impl::tables.
    qint32 id = 0;
    QString path;
    SharedFile lock; // holds the write byte; also the handle that undoes
    std::unique_ptr<DbfTable> table;
    SharedFile::Stamp stamp;
    // Where the records present at the start of the transaction end. Bytes from here on need no
    // image, since undo cuts the file at this offset.
    qint64 base = 0;
    QHash<qint64, qint64> kept; // offset -> length of the bytes kept there
};

struct Transaction::Impl {
    QString folder;
    QString journalPath;
    Flush flush = Flush::ToDisk;
    SharedFile journal;
    SharedFile::Stamp journalStamp;
    // Where the next block goes. The journal is empty when a transaction starts, so this begins at
    // 0.
    qint64 journalEnd = 0;
    std::vector<std::unique_ptr<LiveTable>> tables;
    QList<Swap> swaps;
    bool active = false;

    bool flushes() const { return flush == Flush::ToDisk; }

    // Callers alter a table or file only after this returns. With Flush::ToDisk the block has been
    // synced by then, so a power cut cannot leave a changed record whose former bytes were still
    // in memory. journalEnd moves on only after success, so a block that failed is overwritten by
    // the next.
    void write(Kind kind, const QByteArray& data) {
        const QByteArray b = block(kind, data);
        if (!journal.writeAt(journalEnd, b.constData(), b.size()) || (flushes() && !journal.sync()))
            throw ioError(journalPath, QStringLiteral("cannot write the journal"), journal);
        journalEnd += b.size();
    }

    LiveTable* find(const SharedFile::Stamp& s) {
        for (auto& t : tables)
            if (sameFile(t->stamp, s)) return t.get();
        return nullptr;
    }

    // Keeps bytes [offset, offset + n) of the table (only what lies before its first appended byte).
    void keep(LiveTable& t, const QList<std::pair<qint64, qint64>>& places) {
        QList<Image> images;
        for (auto [offset, n] : places) {
            if (offset < 32 || offset >= t.base) continue; // the header is kept whole; appends are cut
            // A place that reaches over base is shortened: with base 197, offset 177 and n 40, 20
            // bytes are kept.
            n = qMin(n, t.base - offset);
            // The first copy holds the state before the change, so a place already kept at this
            // length or longer is skipped. A longer place at the same offset is kept again, and
            // its front may hold changed bytes by then; undoTable writes images from last to first
            // so that the earlier copy wins.
            if (t.kept.value(offset, 0) >= n) continue;
            Image im;
            im.table = t.id;
            im.offset = offset;
            im.bytes.resize(n);
            if (t.lock.readAt(offset, im.bytes.data(), n) != n)
                throw ioError(t.path, QStringLiteral("cannot read a record to keep"), t.lock);
            images.append(im);
        }
        if (images.isEmpty()) return;
        // All places go into one block, so a change of many records costs a single flush of the
        // journal.
        write(kRecords, payload([&](QDataStream& s) {
                  s << t.id << qint32(images.size());
                  for (const Image& im : images)
                      s << im.offset << im.bytes;
              }));
        // Marked as kept only now: had the write failed, a later attempt must not take these
        // places for saved.
        for (const Image& im : images)
            t.kept[im.offset] = im.bytes.size();
    }

    void release();
};

namespace {

// The number of entries in liveTransactions. While it is 0, liveTableOf answers from this one load
// and spares each write the cost of asking for the file's stamp.
std::atomic<int> liveCount{0};

// The pointers are borrowed: the constructor of Transaction enters them, and release takes them
// out before the Impl goes away.
std::vector<Transaction::Impl*>& liveTransactions() {
    static std::vector<Transaction::Impl*> all;
    return all;
}

LiveTable* liveTableOf(const SharedFile& f, Transaction::Impl** owner = nullptr) {
    if (liveCount.load(std::memory_order_relaxed) == 0) return nullptr;
    const SharedFile::Stamp s = f.stamp();
    for (Transaction::Impl* tx : liveTransactions())
        if (LiveTable* t = tx->find(s)) {
            if (owner) *owner = tx;
            return t;
        }
    return nullptr;
}

bool isOurJournal(const SharedFile::Stamp& s) {
    for (Transaction::Impl* tx : liveTransactions())
        if (sameFile(tx->journalStamp, s)) return true;
    return false;
}

// A journal that cannot be followed, out of the way so that the data set opens: a name that is
// not a plain file of the folder (a link: removing the name never touches what it leads to) is
// removed, a damaged journal renamed beside it and kept (Recovery::keptAs).
void setAside(const QString& journalPath, Transaction::Recovery& r) {
    const QFileInfo fi(journalPath);
    if (!fi.isDir() && !SharedFile::isPlainFile(journalPath, SharedFile::Links::Alone)) {
        r.linkRemoved = true;
        if (!QFile::remove(journalPath))
            throw Error(Error::Reason::Io, journalPath, QStringLiteral("cannot remove the planted journal"));
        return;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1;; ++n) {
        const QString name = fi.fileName() + QLatin1Char('.') + stamp +
                             (n > 1 ? QLatin1Char('-') + QString::number(n) : QString()) +
                             QStringLiteral(".pastrat");
        const QString aside = fi.absoluteDir().filePath(name);
        if (SharedFile::nameExists(aside)) continue;
        if (!QFile::rename(journalPath, aside))
            throw Error(Error::Reason::Io, journalPath,
                        QStringLiteral("cannot set the damaged journal aside"));
        SharedFile::syncFolderOf(aside);
        r.keptAs = name;
        return;
    }
}

// Undone also stands for a committed change whose kept files were cleared away. Retry asks the
// caller to give up its table lock for a moment and try again.
enum class Settled { Nothing, Undone, Retry };

// Settles the folder's journal for a writer or an opener. held: a table this caller holds the
// write lock of (its writes need no more locking), or null. waitMs: how long to wait for a journal
// locked by another program. Returns Retry when that program may need held's lock first.
Settled settle(const QString& folder, const QString& journalPath, SharedFile* held, int waitMs,
               Transaction::Recovery* out) {
    using Unusable = Transaction::Recovery::Unusable;
    Transaction::Recovery r;
    const auto told = [&](Settled s) {
        if (out) *out = r;
        return s;
    };
    if (!SharedFile::nameExists(journalPath)) return Settled::Nothing;
    if (!SharedFile::isPlainFile(journalPath, SharedFile::Links::Alone)) {
        // a link (to a file anywhere), a name of a file that has others, a folder: not a journal
        // of this folder's programs, and never opened
        r.unusable = Unusable::NotAFile;
        r.problems << journalPath + QStringLiteral(": not a plain file of the folder; set aside unread");
        setAside(journalPath, r);
        return told(Settled::Nothing);
    }
    const SharedFile::Stamp st = SharedFile::stampOf(journalPath);
    if (st.size <= 0 || isOurJournal(st)) return Settled::Nothing;
    SharedFile j;
    if (!j.open(journalPath, SharedFile::Access::ReadWrite, SharedFile::Create::OpenExisting,
                SharedFile::Links::Alone)) {
        if (!SharedFile::nameExists(journalPath)) return Settled::Nothing;
        throw ioError(journalPath, QStringLiteral("cannot open the journal of an interrupted change"), j);
    }
    const SharedFile::Stamp heldStamp = held ? held->stamp() : SharedFile::Stamp{};
    auto names = [&](const Journal& jn) {
        for (const TableState& t : jn.tables)
            if (sameFile(SharedFile::stampOf(inFolder(folder, t.name)), heldStamp)) return true;
        return false;
    };
    const QDeadlineTimer deadline(waitMs);
    while (!j.tryLock(kJournalLockByte, 1, SharedFile::LockKind::Exclusive)) {
        // another program's change is under way, or another program is undoing this one
        if (held) return names(parse(readAll(j))) ? Settled::Retry : Settled::Nothing;
        if (deadline.hasExpired()) return Settled::Nothing; // its own end settles it
        QThread::msleep(kRetryPauseMs);
    }
    if (!j.stillAt(journalPath)) return Settled::Retry;
    const Journal jn = parse(readAll(j));
    r.what = jn.what;
    if (jn.unusable != Unusable::None) {
        // nothing of it is followed (half of a change put back would be worse than none), and it
        // is kept, for whoever looks into what happened; the data set opens
        r.unusable = jn.unusable;
        r.problems << journalPath + QStringLiteral(": ") + jn.why +
                          QStringLiteral("; set aside, nothing undone");
        setAside(journalPath, r);
        return told(Settled::Nothing);
    }
    if (jn.committed) {
        removeKept(folder, jn.swaps);
        r.finished = true;
    } else if (!jn.empty()) {
        // every table of the change locked before any is touched; only plain files of the folder,
        // never through a link
        std::vector<SharedFile> locks(size_t(jn.tables.size()));
        std::vector<SharedFile*> handles(size_t(jn.tables.size()), nullptr);
        for (qsizetype i = 0; i < jn.tables.size(); ++i) {
            const QString path = inFolder(folder, jn.tables[i].name);
            if (held && sameFile(SharedFile::stampOf(path), heldStamp) && SharedFile::isPlainFile(path)) {
                handles[size_t(i)] = held;
                continue;
            }
            SharedFile& f = locks[size_t(i)];
            if (!f.open(path, SharedFile::Access::ReadWrite, SharedFile::Create::OpenExisting,
                        SharedFile::Links::NoSymlink)) {
                r.problems << path + QStringLiteral(": ") + f.errorText() + QStringLiteral("; left as it is");
                if (SharedFile::nameExists(path)) r.untouched << jn.tables[i].name;
                continue;
            }
            if (!DbfLocks::lockWrite(f))
                throw Error(Error::Reason::InUse, path,
                            QStringLiteral("an interrupted change cannot be undone: another program keeps "
                                           "the table locked; try again"));
            handles[size_t(i)] = &f;
        }
        for (qsizetype i = 0; i < jn.tables.size(); ++i)
            if (SharedFile* f = handles[size_t(i)])
                undoTable(*f, inFolder(folder, jn.tables[i].name), jn.tables[i], jn.images, true, r);
        for (qsizetype i = jn.swaps.size() - 1; i >= 0; --i)
            undoSwap(folder, jn.swaps[i], r);
        r.undone = true;
    }
    if (!emptyJournal(j, journalPath, true))
        throw ioError(journalPath, QStringLiteral("cannot empty the journal"), j);
    return told(r.undone || r.finished ? Settled::Undone : Settled::Nothing);
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// A change or a write that met a journal it could not follow refuses, telling why.
void refuseIfNotFollowed(const QString& folder, const Transaction::Recovery& r) {
    if (r.unusable != Transaction::Recovery::Unusable::None || !r.untouched.isEmpty())
        throw JournalNotFollowed(folder, r);
}

} // namespace

// Ends the transaction in memory and does not touch the journal's content: commit and rollback
// empty it beforehand, while the destructor, after a failed rollback, leaves it for a later
// recovery. The journal's lock goes last, so a program that then gets it finds the table locks
// free. References given out by table() end here.
void Transaction::Impl::release() {
    auto& all = liveTransactions();
    const auto it = std::find(all.begin(), all.end(), this);
    if (it != all.end()) {
        all.erase(it);
        liveCount.fetch_sub(1, std::memory_order_relaxed);
    }
    for (auto& t : tables) {
        if (t->table) t->table->close();
        t->lock.close(); // with it the write lock
    }
    tables.clear();
    journal.close();
    active = false;
}

QString Transaction::journalPath(const QString& folder) {
    return QDir(folder).filePath(kJournalName);
}

bool Transaction::underWay(const QString& folder) {
    const QFileInfo f(folder);
    for (Impl* tx : liveTransactions())
        if (QFileInfo(tx->folder) == f) return true;
    return false;
}

Transaction::Transaction(const QString& folder, const QString& what, Flush flush)
    : d(std::make_unique<Impl>()) {
    d->folder = QFileInfo(folder).absoluteFilePath();
    d->journalPath = journalPath(d->folder);
    d->flush = flush;
    for (Impl* tx : liveTransactions())
        if (QFileInfo(tx->folder) == QFileInfo(d->folder))
            throw Error(Error::Reason::BadCall, d->folder,
                        QStringLiteral("a change of this folder is already under way in this program"));
    // a name there that is no plain file (a link planted in the shared folder) is set aside first:
    // the journal is written only as a file of the folder
    if (SharedFile::nameExists(d->journalPath) &&
        !SharedFile::isPlainFile(d->journalPath, SharedFile::Links::Alone))
        refuseIfNotFollowed(d->folder, recover(d->folder));
    const QDeadlineTimer deadline(DbfLocks::kWriteWaitMs);
    for (;;) {
        const bool made = !SharedFile::nameExists(d->journalPath);
        if (!d->journal.open(d->journalPath, SharedFile::Access::ReadWrite, SharedFile::Create::OrExisting,
                             SharedFile::Links::Alone))
            throw ioError(d->journalPath, QStringLiteral("cannot open the journal"), d->journal);
        if (!d->journal.lock(kJournalLockByte, 1, SharedFile::LockKind::Exclusive,
                             int(qMax<qint64>(0, deadline.remainingTime()))))
            throw Error(Error::Reason::InUse, d->folder,
                        QStringLiteral("another program is changing the data; try again"));
        if (d->journal.stillAt(d->journalPath)) {
            // the journal's name must survive a power cut with what it will hold
            if (made && d->flushes()) SharedFile::syncFolderOf(d->journalPath);
            break;
        }
        d->journal.close(); // the change before ours removed it: take the new one
    }
    if (d->journal.size() > 0) {
        // left by a program that died: undone before this change begins
        d->journal.unlock(kJournalLockByte, 1);
        d->journal.close();
        refuseIfNotFollowed(d->folder, recover(d->folder));
        if (!d->journal.open(d->journalPath, SharedFile::Access::ReadWrite, SharedFile::Create::OrExisting,
                             SharedFile::Links::Alone) ||
            !d->journal.lock(kJournalLockByte, 1, SharedFile::LockKind::Exclusive, DbfLocks::kWriteWaitMs))
            throw Error(Error::Reason::InUse, d->folder,
                        QStringLiteral("another program is changing the data; try again"));
        if (d->journal.size() > 0)
            throw Error(Error::Reason::InUse, d->folder,
                        QStringLiteral("an interrupted change of the data cannot be undone"));
    }
    d->journalStamp = d->journal.stamp();
    d->active = true;
    liveTransactions().push_back(d.get());
    liveCount.fetch_add(1, std::memory_order_relaxed);
    try {
        d->write(kHeader, payload([&](QDataStream& s) { s << what; }));
    } catch (...) {
        emptyJournal(d->journal, d->journalPath, false);
        d->release();
        throw;
    }
}

// A transaction that was neither committed nor rolled back is undone here. No exception may leave
// a destructor, hence the catch.
Transaction::~Transaction() {
    if (!d || !d->active) return;
    try {
        rollback();
    } catch (...) {
        // the journal keeps what is left to undo; the next open of the folder does it
        d->release();
    }
}

bool Transaction::isActive() const {
    return d->active;
}

DbfTable& Transaction::table(const QString& path) {
    if (!d->active) throw Error(Error::Reason::BadCall, path, QStringLiteral("the transaction is over"));
    const QString resolved = DbfTable::resolvePath(path);
    if (QFileInfo(folderOf(resolved)) != QFileInfo(d->folder))
        throw Error(Error::Reason::BadCall, resolved,
                    QStringLiteral("the table is not in the folder of the transaction"));
    const SharedFile::Stamp there = SharedFile::stampOf(resolved);
    if (LiveTable* t = d->find(there)) return *t->table;

    // the journal names it by its file name: only a plain file of the folder, never a symbolic
    // link (recovery, on any computer, opens the name it is given and no link)
    if (!SharedFile::isPlainFile(resolved))
        throw Error(Error::Reason::BadCall, resolved,
                    QStringLiteral(
                        "the table is not a plain file of the folder (a symbolic link); it is not changed"));
    auto t = std::make_unique<LiveTable>();
    t->id = qint32(d->tables.size());
    t->path = resolved;
    t->table = std::make_unique<DbfTable>(DbfTable::open(resolved, DbfTable::Mode::ReadWrite));
    if (!t->lock.open(resolved, SharedFile::Access::ReadWrite, SharedFile::Create::OpenExisting,
                      SharedFile::Links::NoSymlink))
        throw ioError(resolved, QStringLiteral("cannot open the table"), t->lock);
    if (!DbfLocks::lockWrite(t->lock))
        throw Error(Error::Reason::InUse, resolved,
                    QStringLiteral("another program keeps the table locked for writing; try again"));
    t->stamp = t->lock.stamp();
    if (!sameFile(t->stamp, t->table->fileStamp()))
        throw Error(Error::Reason::InUse, resolved,
                    QStringLiteral("the table was replaced meanwhile; try again"));

    TableState state;
    state.id = t->id;
    state.name = QFileInfo(resolved).fileName();
    state.headerLength = t->table->headerLength();
    state.recordLength = t->table->recordLength();
    state.count = t->table->recordCount(); // under the write lock: nobody appends meanwhile
    state.head.resize(32);
    if (t->lock.readAt(0, state.head.data(), 32) != 32)
        throw ioError(resolved, QStringLiteral("cannot read the header"), t->lock);
    const qint64 size = t->lock.size();
    if (size > state.base()) {
        state.tail.resize(size - state.base());
        if (t->lock.readAt(state.base(), state.tail.data(), state.tail.size()) != state.tail.size())
            throw ioError(resolved, QStringLiteral("cannot read the table's end"), t->lock);
    }
    const qint64 proof = proofOf(t->lock, state.headerLength, state.recordLength, state.count, state.id, {});
    if (proof < 0) throw ioError(resolved, QStringLiteral("cannot read the table's columns"), t->lock);
    state.proof = quint32(proof);
    t->base = state.base();
    d->write(kTable, payload([&](QDataStream& s) {
                 s << state.id << state.name << state.headerLength << state.recordLength << state.count
                   << state.head << state.tail << state.proof;
             }));
    d->tables.push_back(std::move(t));
    return *d->tables.back()->table;
}

// Keeps whole records in one block ahead of their change. A later write that starts at the same
// offset finds its bytes kept and adds nothing to the journal.
void Transaction::keep(DbfTable& table, const QList<qint64>& recNos) {
    LiveTable* t = d->find(table.fileStamp());
    if (!t)
        throw Error(Error::Reason::BadCall, table.path(),
                    QStringLiteral("the table is not in the transaction"));
    QList<std::pair<qint64, qint64>> places;
    places.reserve(recNos.size());
    // Records count from 1: with a header of 97 bytes and records of 20, record 3 starts at 97 + 2
    // * 20 = 137. Smaller numbers are passed over.
    for (qint64 r : recNos)
        if (r >= 1)
            places.append(
                {table.headerLength() + (r - 1) * qint64(table.recordLength()), table.recordLength()});
    d->keep(*t, places);
}

void Transaction::deleteRecords(DbfTable& table, const QList<qint64>& recNos) {
    // Keeping the whole list beforehand puts it into one block, where keeping each record at its
    // own deletion could cost a flush for each.
    keep(table, recNos);
    for (qint64 r : recNos)
        table.markDeleted(r);
}

void Transaction::removeFile(const QString& target) {
    if (QFileInfo::exists(DbfTable::resolvePath(target))) replaceFile(target, {});
}

void Transaction::replaceFile(const QString& target, const QString& newFile) {
    if (!d->active) throw Error(Error::Reason::BadCall, target, QStringLiteral("the transaction is over"));
    const QString resolved = DbfTable::resolvePath(target);
    if (QFileInfo(folderOf(resolved)) != QFileInfo(d->folder) ||
        (!newFile.isEmpty() && QFileInfo(folderOf(newFile)) != QFileInfo(d->folder)))
        throw Error(Error::Reason::BadCall, resolved,
                    QStringLiteral("the file is not in the folder of the transaction"));
    Swap w;
    w.target = QFileInfo(resolved).fileName();
    w.kept = w.target + kKeptSuffix;
    w.existed = SharedFile::nameExists(resolved);
    if ((w.existed && !SharedFile::isPlainFile(resolved)) ||
        (!newFile.isEmpty() && !SharedFile::isPlainFile(newFile)))
        throw Error(Error::Reason::BadCall, resolved,
                    QStringLiteral("not a plain file of the folder (a link)"));
    if (!newFile.isEmpty()) {
        std::tie(w.newSize, w.newCrc) = fileProof(newFile);
        if (w.newSize < 0)
            throw Error(Error::Reason::Io, newFile, QStringLiteral("cannot read the new file"));
    }
    const QString kept = QDir(d->folder).filePath(w.kept);
    QFile::remove(kept);
    d->write(kFile,
             payload([&](QDataStream& s) { s << w.target << w.kept << w.existed << w.newSize << w.newCrc; }));
    d->swaps.append(w);
    QString why;
    if (w.existed && !SharedFile::replace(resolved, kept, &why))
        throw Error(Error::Reason::Io, resolved,
                    QStringLiteral("cannot set the old file aside (%1)").arg(why));
    if (!newFile.isEmpty() && !SharedFile::replace(newFile, resolved, &why))
        throw Error(Error::Reason::Io, resolved,
                    QStringLiteral("cannot put the new file in place (%1)").arg(why));
}

void Transaction::commit() {
    if (!d->active) throw Error(Error::Reason::BadCall, d->folder, QStringLiteral("the transaction is over"));
    // The tables must reach the disk before the journal is emptied, for after that nothing could
    // restore a table whose writes were lost.
    if (d->flushes())
        for (auto& t : d->tables)
            if (!t->lock.sync())
                throw ioError(t->path, QStringLiteral("cannot flush the table to disk"), t->lock);
    // Once the first kept file is gone the change can no longer be undone in full, so the mark
    // goes in before any removal and tells settle to finish the clearing. Without replaced files
    // no mark is needed: cutting the journal to zero completes the change in one step.
    if (!d->swaps.isEmpty()) {
        d->write(kCommitted, {});
        removeKept(d->folder, d->swaps);
    }
    if (!emptyJournal(d->journal, d->journalPath, d->flushes()))
        throw ioError(d->journalPath, QStringLiteral("cannot empty the journal"), d->journal);
    d->release();
}

void Transaction::rollback() {
    if (!d->active) return;
    Recovery r;
    // Works from the journal file itself, as a later recovery would, and matches its states to the
    // open tables by id. If a step throws, the transaction stays active with its journal intact,
    // and the destructor tries once more.
    const Journal jn = parse(readAll(d->journal));
    for (auto& t : d->tables)
        for (const TableState& s : jn.tables)
            if (s.id == t->id) undoTable(t->lock, t->path, s, jn.images, d->flushes(), r);
    for (qsizetype i = jn.swaps.size() - 1; i >= 0; --i)
        undoSwap(d->folder, jn.swaps[i], r);
    if (!emptyJournal(d->journal, d->journalPath, d->flushes()))
        throw ioError(d->journalPath, QStringLiteral("cannot empty the journal"), d->journal);
    d->release();
}

QString Transaction::Recovery::clerkText() const {
    QString text;
    const QString journal = QStringLiteral("Jurnalul schimbarilor de date (") + kJournalName + u')';
    const QString unfinished = QStringLiteral(
        "\rDaca programul s-a oprit pe neasteptate in timpul unei schimbari a datelor, aceasta poate fi "
        "facuta doar pe jumatate: verificati datele introduse ultima data sau puneti la loc datele dintr-o "
        "salvare.");
    switch (unusable) {
    case Unusable::None:
        break;
    case Unusable::NotAFile:
        text += QStringLiteral("\r") + journal +
                QStringLiteral(
                    " nu era un fisier al dosarului de date, ci o legatura catre alt fisier, si a fost "
                    "sters; fisierul catre care ducea nu a fost atins.");
        break;
    case Unusable::Damaged:
    case Unusable::Twice:
        text += QStringLiteral("\r") + journal +
                (unusable == Unusable::Twice ? QStringLiteral(" numeste de doua ori acelasi fisier")
                                             : QStringLiteral(" este deteriorat")) +
                QStringLiteral(" si nu a fost folosit: nu s-a anulat nimic. L-am pus deoparte ca ") + keptAs +
                u'.' + unfinished;
        break;
    }
    if (undone && !files.isEmpty())
        text += QStringLiteral("\rO schimbare a datelor oprita pe neasteptate (") + what +
                QStringLiteral(") a fost anulata: datele sunt ca inainte de ea.\rAu fost puse la loc: ") +
                files.join(QStringLiteral(", ")) + u'.';
    if (!untouched.isEmpty())
        text +=
            QStringLiteral("\rNu am schimbat ") + untouched.join(QStringLiteral(", ")) +
            QStringLiteral(": jurnalul schimbarilor nu se potriveste cu ") +
            (untouched.size() == 1 ? QStringLiteral("acest fisier.") : QStringLiteral("aceste fisiere.")) +
            (unusable == Unusable::None ? unfinished : QString());
    return text;
}

JournalNotFollowed::JournalNotFollowed(const QString& folder, const Transaction::Recovery& r)
    : Error(Reason::InUse, folder,
            QStringLiteral("the journal of an interrupted change was not followed: ") +
                r.problems.join(u"; ")),
      recovery_(r) {}

QString JournalNotFollowed::clerkText() const {
    return recovery_.clerkText() + QStringLiteral("\rIncercati din nou.");
}

// No table is held here, so settle may wait for a journal locked by another program. The result
// stays empty when there was nothing to settle.
Transaction::Recovery Transaction::recover(const QString& folder) {
    Recovery r;
    const QString abs = QFileInfo(folder).absoluteFilePath();
    settle(abs, journalPath(abs), nullptr, DbfLocks::kWriteWaitMs, &r);
    return r;
}

// ---- the hooks of DbfTable --------------------------------------------------------------------

namespace journal {

QString journalFor(const QString& tablePath) {
    return Transaction::journalPath(folderOf(tablePath));
}

bool lockForWrite(SharedFile& f, const QString& tablePath, const QString& journal, bool takeLock) {
    if (liveTableOf(f)) return false; // a transaction of this program holds it
    const QDeadlineTimer deadline(DbfLocks::kWriteWaitMs);
    for (;;) {
        if (takeLock && !DbfLocks::lockWrite(f, int(qMax<qint64>(0, deadline.remainingTime()))))
            throw Error(Error::Reason::InUse, tablePath,
                        QStringLiteral("another program keeps the table locked for writing; try again"));
        Settled s = Settled::Nothing;
        try {
            Transaction::Recovery r;
            if (!journal.isEmpty()) s = settle(folderOf(journal), journal, &f, 0, &r);
            refuseIfNotFollowed(folderOf(journal), r);
        } catch (...) {
            if (takeLock) DbfLocks::unlockWrite(f);
            throw;
        }
        if (s != Settled::Retry) return takeLock;
        // another program undoes a change of this table and needs its lock
        if (takeLock) DbfLocks::unlockWrite(f);
        if (deadline.hasExpired())
            throw Error(Error::Reason::InUse, tablePath,
                        QStringLiteral("another program is changing the data; try again"));
        QThread::msleep(kRetryPauseMs);
    }
}

void beforeChange(const SharedFile& f, const QString&, qint64 offset, qint64 n) {
    beforeChanges(f, {{offset, n}});
}

void beforeChanges(const SharedFile& f, const QList<std::pair<qint64, qint64>>& places) {
    Transaction::Impl* owner = nullptr;
    if (LiveTable* t = liveTableOf(f, &owner)) owner->keep(*t, places);
}

bool inChange(const SharedFile& f) {
    return liveTableOf(f) != nullptr;
}

void beforeRewrite(SharedFile& f, const QString& tablePath, const QString& journal) {
    if (liveTableOf(f))
        throw Error(
            Error::Reason::BadCall, tablePath,
            QStringLiteral("a table cannot be packed or restructured inside a change of several writes"));
    if (journal.isEmpty()) return;
    Transaction::Recovery r;
    if (settle(folderOf(journal), journal, &f, 0, &r) == Settled::Retry)
        throw Error(Error::Reason::InUse, tablePath,
                    QStringLiteral("another program is changing the data; try again"));
    refuseIfNotFollowed(folderOf(journal), r);
}

} // namespace journal

} // namespace fx::dbf
