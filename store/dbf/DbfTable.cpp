/*
 * Reads and writes dBase-family tables in files that several programs may have open at once, or
 * reads them from a byte array. Opening takes the presence lock and parses the header into
 * HeaderInfo, on whose lengths and offsets the later reads and writes rest. Appends and changes in
 * place run under WriteGuard, which locks, reads the header again and so settles the record count;
 * they write the records first and the header after them. Packing and restructuring need exclusive
 * use and go through Impl::rewrite, which builds a new file beside the table and renames it over
 * the old one.
 */
#include "store/dbf/DbfTable.h"

#include "base/Cp1250.h"
#include "platform/FileReplace.h"
#include "platform/SharedFile.h"
#include "store/dbf/DbfLocks.h"
#include "store/dbf/JournalHooks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <tuple>

namespace fx::dbf {

using platform::SharedFile;

namespace {

// 1 MiB: the fill at which rewrite flushes its buffer, the most forEachRecord reads in one call
// and the longest run updateRecords writes in one call.
constexpr qint64 kChunk = 1 << 20;
// 64 KiB, the amount record() reads ahead: with records of 200 bytes that is 327 records from the
// one asked for onwards.
constexpr qint64 kValueCache = 64 << 10;
// The end mark, one byte behind the last record. Writers here put it there anew after each append,
// and countFrom uses it to tell left-over bytes from records.
constexpr char kEof = 0x1A;
// Header bytes 12-13 (reserved, zero, in every dialect): how many writes changed records in place,
// modulo 2^16. Appends leave it alone, so a reader that sees the same count and a longer file
// knows that only records were added.
constexpr int kChangeCountAt = 12;

// Kept in a function-local static, so it exists at its first use whatever the order in which other
// statics are initialised. The one hook is shared by all rewrites of the process.
std::function<void(const QString&)>& replaceHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// Reads two bytes, low byte first: 0x41 0x02 gives 0x0241, 577. The casts to unsigned char matter
// where char is signed: a low byte of 0xC8 would otherwise extend to a negative number and
// overwrite the high byte with ones.
quint16 u16le(const char* p) {
    return quint16(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

void putU16le(char* p, quint16 v) {
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}

// The dialect found here decides the size of the header's parts in parseHeader and the form of the
// year in fillDateAndCount. For an unknown version *dialect stays as it was, so the result must be
// tested before it is used.
bool knownVersion(quint8 v, Dialect* dialect) {
    switch (v) {
    case 0x03:
    case 0x83:
    case 0x8B:
    case 0x8E:
    case 0x43:
    case 0x63:
    case 0xCB:
    case 0x7B:
    case 0xB3:
        *dialect = Dialect::Dbase;
        return true;
    case 0xF5:
    case 0xFB:
    case 0xE5:
    case 0xF6:
        *dialect = Dialect::FoxPro;
        return true;
    case 0x30:
    case 0x31:
    case 0x32:
        *dialect = Dialect::VisualFoxPro;
        return true;
    case 0x04:
    case 0x8C:
        *dialect = Dialect::Dbase7;
        return true;
    default:
        return false;
    }
}

// A year byte of 99 gives 1999 and one of 124 gives 2024; a byte of 24 first gives 1924, lies
// below 1980 and so becomes 2024 too. An impossible month or day yields a null date instead of an
// error, so a table with a spoilt date still opens.
QDate headerDate(const char* h) {
    int y = 1900 + static_cast<unsigned char>(h[1]);
    if (y < 1980) y += 100; // writers that keep the year modulo 100
    const QDate d(y, static_cast<unsigned char>(h[2]), static_cast<unsigned char>(h[3]));
    return d.isValid() ? d : QDate();
}

// Today's local date, read again once a minute: every write stamps it into the header, and
// QDate::currentDate() reads the time zone anew at each call (a quarter of a one-row update). The
// local date turns only at the turn of a minute, so the cached one is never a day behind.
QDate today() {
    // Each thread has its own pair, so no lock is needed around them. The start value -1 equals no
    // present minute, which makes the first call read the date.
    thread_local qint64 minute = -1;
    thread_local QDate date;
    const qint64 now = QDateTime::currentSecsSinceEpoch() / 60;
    if (now != minute) {
        date = QDate::currentDate();
        minute = now;
    }
    return date;
}

// Bytes 1-7 of the header: date of the last update and the record count.
void fillDateAndCount(char* out7, Dialect dialect, qint64 count) {
    const QDate date = today();
    const int y = date.year();
    // The FoxPro dialects get the year modulo 100, the others the years since 1900: 2025 is
    // written as 25 or as 125, and headerDate reads both back as 2025.
    out7[0] = char(dialect == Dialect::FoxPro || dialect == Dialect::VisualFoxPro ? y % 100
                                                                                  : qBound(0, y - 1900, 255));
    out7[1] = char(date.month());
    out7[2] = char(date.day());
    codec::putU32le(out7 + 3, quint32(count));
}

// toUpper raises the x of the prefix along with the digits, and the replace lowers it again: 245
// becomes 0xf5, then 0XF5, then 0xF5.
QString hex2(quint8 v) {
    return QStringLiteral("0x%1")
        .arg(v, 2, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QLatin1String("0X"), QLatin1String("0x"));
}

// The parsed form of a header. headerCount is what the header claims and may disagree with the
// records the file holds; Impl::count is the number the table works with. A nullFlagsOffset of 0
// means there are no null flags, since offset 0 of a record is its deletion flag and can hold no
// column.
struct HeaderInfo {
    quint8 version = 0;
    Dialect dialect = Dialect::Dbase;
    int headerLength = 0;
    int recordLength = 0;
    qint64 headerCount = 0;
    quint8 flags28 = 0;
    quint8 language = 0;
    QDate lastUpdate;
    FieldList fields;
    int nullFlagsOffset = 0;
    int nullFlagsWidth = 0;
    int columnsEnd = 0; // 1 + the widths of the columns: where the padding of a longer record begins
    bool padded() const { return columnsEnd < recordLength; }
};

// Parses a whole header (head holds at least headerLength bytes). Throws BadFile.
HeaderInfo parseHeader(const QString& path, const QByteArray& head, qint64 fileSize) {
    auto bad = [&](const QString& text) { return Error(Error::Reason::BadFile, path, text); };
    if (fileSize == 0) throw bad(QStringLiteral("the file is empty, not a dBase table"));
    if (fileSize < 32)
        throw bad(QStringLiteral("the file is truncated (%1 bytes; a dBase header needs at least 32)")
                      .arg(fileSize));
    const char* h = head.constData();
    HeaderInfo info;
    info.version = static_cast<quint8>(h[0]);
    if (info.version == 0x02) throw bad(QStringLiteral("dBase II tables are not supported"));
    if (!knownVersion(info.version, &info.dialect))
        throw bad(QStringLiteral("not a dBase table (version byte %1)").arg(hex2(info.version)));
    info.lastUpdate = headerDate(h);
    info.headerCount = codec::u32le(h + 4);
    info.headerLength = u16le(h + 8);
    info.recordLength = u16le(h + 10);
    info.flags28 = static_cast<quint8>(h[28]);
    info.language = static_cast<quint8>(h[29]);
    const bool level7 = info.dialect == Dialect::Dbase7;
    // In a dBase 7 header the columns start at byte 68 and take 48 bytes each; in the other
    // dialects they start at 32 and take 32. The checks and the loop below work with these two
    // numbers alone.
    const int first = level7 ? 68 : 32;
    const int size = level7 ? 48 : 32;
    // There must be room for the fixed part and at least the 0x0D that ends the column list.
    if (info.headerLength < first + 1)
        throw bad(QStringLiteral("damaged header (header length %1)").arg(info.headerLength));
    if (info.headerLength > fileSize)
        throw bad(QStringLiteral("the file is truncated (the header needs %1 bytes, the file has %2)")
                      .arg(info.headerLength)
                      .arg(fileSize));
    // The shortest possible record has its deletion flag and one byte of one column. The check
    // also keeps the later divisions by recordLength away from zero.
    if (info.recordLength < 2)
        throw bad(QStringLiteral("damaged header (record length %1)").arg(info.recordLength));
    if (head.size() < info.headerLength) throw bad(QStringLiteral("the header cannot be read whole"));

    // A column as the header stores it. Its final width is settled only by layout() below, because
    // the meaning of dec for a text column depends on whether all columns together still fit the
    // record.
    struct Raw {
        FieldDef f;
        int len;
        int dec;
    };
    QList<Raw> raws;
    int pos = first;
    while (pos < info.headerLength) {
        if (h[pos] == 0x0D) break;
        // Tested before the descriptor is touched: head is only known to hold headerLength bytes,
        // so a descriptor reaching past that would be read from outside it.
        if (pos + size > info.headerLength)
            throw bad(QStringLiteral("damaged header (column list not terminated)"));
        const char* p = h + pos;
        const int nameMax = level7 ? 32 : 11;
        int nameLen = 0;
        // A name that fills its whole field has no NUL behind it, so the length is bounded by
        // nameMax as well.
        while (nameLen < nameMax && p[nameLen] != 0)
            ++nameLen;
        Raw r;
        r.f.name = cp1250::decode(p, nameLen).trimmed();
        r.f.type = p[level7 ? 32 : 11];
        r.len = static_cast<unsigned char>(p[level7 ? 33 : 16]);
        r.dec = static_cast<unsigned char>(p[level7 ? 34 : 17]);
        r.f.flags = level7 ? 0 : static_cast<quint8>(p[18]);
        const int n = int(raws.size()) + 1;
        if (r.f.name.isEmpty()) throw bad(QStringLiteral("damaged header (column %1 has no name)").arg(n));
        // A type byte from 0x80 upwards fails on either kind of platform: it is negative where
        // char is signed and above 0x7E where it is not.
        if (r.f.type < 0x20 || r.f.type > 0x7E)
            throw bad(QStringLiteral("damaged header (column %1 has the type byte %2)")
                          .arg(r.f.name, hex2(quint8(r.f.type))));
        raws.append(r);
        pos += size;
    }
    if (raws.isEmpty()) throw bad(QStringLiteral("damaged header (the table has no columns)"));
    if (raws.size() > 2048) throw bad(QStringLiteral("damaged header (too many columns)"));
    // The header length is where the column list ends (its 0x0D), with at most what writers put
    // after it: one byte (a NUL), Visual FoxPro's 263-byte backlink, dBase 7's column properties.
    // Any other length is a damaged header, whose records would be looked for in the wrong place.
    if (pos >= info.headerLength)
        throw bad(QStringLiteral("damaged header (the column list is not terminated within the header "
                                 "length %1)")
                      .arg(info.headerLength));
    // Three columns of a 32-byte layout end at 32 + 3 * 32 = 128, where the 0x0D lies. A header
    // length of 129 then leaves beyond at 0, and 130 leaves it at 1, the single NUL some writers
    // add.
    const int beyond = info.headerLength - (pos + 1);
    // The backlink takes 263 bytes, or 264 together with that extra byte.
    const bool backlink = info.dialect == Dialect::VisualFoxPro && (beyond == 263 || beyond == 264);
    if (beyond > 1 && !backlink && !level7)
        throw bad(QStringLiteral("damaged header (the header length %1 does not agree with its %2 columns, "
                                 "which end at byte %3)")
                      .arg(info.headerLength)
                      .arg(raws.size())
                      .arg(pos + 1));

    // Text columns wider than 255 keep the high byte of the width in the decimals byte (Clipper,
    // FoxPro); read it so only when the record has room for it.
    auto layout = [&](bool wideText) {
        FieldList fields;
        // Offset 0 of a record is its deletion flag, so the first column begins at 1.
        int offset = 1;
        for (const Raw& r : raws) {
            FieldDef f = r.f;
            if (f.type == 'C' && !level7) {
                // A text column of 300 characters is stored as 44 in the width byte and 1 in the
                // decimals byte: 44 + 256 * 1 = 300.
                f.width = wideText ? r.len + 256 * r.dec : r.len;
                f.decimals = 0;
            } else {
                f.width = r.len;
                f.decimals = r.dec;
            }
            f.offset = offset;
            offset += f.width;
            fields.append(f);
        }
        return std::make_pair(fields, offset);
    };
    // The wide reading is tried first. If a writer left a 2 in the decimals byte of a text column
    // 20 wide, that reading makes it 532 wide; when the columns then overrun the record, the plain
    // reading with width 20 takes its place. Columns that overrun the record even so mean a
    // damaged header.
    auto [fields, end] = layout(true);
    if (end > info.recordLength) std::tie(fields, end) = layout(false);
    if (end > info.recordLength)
        throw bad(QStringLiteral("damaged header (the columns need %1 bytes, a record has %2)")
                      .arg(end)
                      .arg(info.recordLength));
    for (const FieldDef& f : fields)
        if (f.width < 1) throw bad(QStringLiteral("damaged header (column %1 has width 0)").arg(f.name));
    // Still counts the hidden column, because its bytes belong to the record; columnsEnd below
    // recordLength therefore means real padding.
    info.columnsEnd = end;

    // Visual FoxPro: the hidden _NullFlags field holds one bit per nullable column.
    int nullBits = 0;
    for (const FieldDef& f : fields)
        if (f.type == '0') {
            info.nullFlagsOffset = f.offset;
            info.nullFlagsWidth = f.width;
            nullBits = f.width * 8;
        }
    int bit = 0;
    // Null bits are handed out in column order to the columns with flag 0x02, as far as the hidden
    // field has bits. That field itself is left out of info.fields, so callers never see it, while
    // the offsets of the other columns already allow for its bytes.
    for (FieldDef& f : fields) {
        if (f.type == '0') continue;
        if (info.nullFlagsOffset && (f.flags & 0x02) && bit < nullBits) f.nullBit = bit++;
        info.fields.append(f);
    }
    if (info.fields.isEmpty()) throw bad(QStringLiteral("damaged header (the table has no columns)"));
    return info;
}

// Refuses with BadCall a column list that cannot make a table: none or more than 255 columns, two
// names equal but for letter case, or a record longer than the 65535 bytes that the header's
// 16-bit length can state. restructure passes the present columns as old, so that a memo column
// already there is let through.
void checkNewFields(const QString& path, const FieldList& fields, const FieldList* old = nullptr) {
    if (fields.isEmpty())
        throw Error(Error::Reason::BadCall, path, QStringLiteral("a table needs at least one column"));
    if (fields.size() > 255)
        throw Error(Error::Reason::BadCall, path, QStringLiteral("a table has at most 255 columns"));
    QSet<QString> names;
    // Starts at 1 for the deletion flag.
    int length = 1;
    for (const FieldDef& f : fields) {
        QString why;
        // a memo column may be kept as it is, never made
        const bool keptMemo =
            old && f.type == 'M' &&
            std::any_of(old->begin(), old->end(), [&](const FieldDef& o) { return o.sameLayout(f); });
        if (!keptMemo) why = codec::checkNewField(f);
        if (!why.isEmpty()) throw Error(Error::Reason::BadCall, path, why);
        const QString key = f.name.toUpper();
        if (names.contains(key))
            throw Error(Error::Reason::BadCall, path,
                        QStringLiteral("the column %1 is given twice").arg(f.name));
        names.insert(key);
        length += f.width;
    }
    if (length > 65535)
        throw Error(Error::Reason::BadCall, path,
                    QStringLiteral("a record would be longer than 65535 bytes"));
}

// A dBase III header for the columns (offsets filled in); the count is set by the caller.
QByteArray makeHeader(FieldList& fields, quint8 version) {
    const int n = int(fields.size());
    // The fixed part, 32 bytes for each column and the closing 0x0D: 17 columns give 32 + 544 + 1
    // = 577. The 255 columns allowed by checkNewFields give 8193, which fits the 16-bit field.
    const int headerLength = 32 + 32 * n + 1;
    QByteArray h(headerLength, '\0');
    char* p = h.data();
    p[0] = char(version);
    fillDateAndCount(p + 1, Dialect::Dbase, 0);
    putU16le(p + 8, quint16(headerLength));
    int offset = 1;
    for (int i = 0; i < n; ++i) {
        FieldDef& f = fields[i];
        f.offset = offset;
        // The new header carries neither column flags nor a null field, so marks left from the
        // table the columns came from must not survive in the list.
        f.flags = 0;
        f.nullBit = -1;
        offset += f.width;
        char* d = p + 32 + 32 * i;
        const QByteArray name = f.name.toLatin1();
        // At most 10 bytes are copied, so the eleventh stays the NUL it was filled with and ends
        // the name.
        std::memcpy(d, name.constData(), size_t(qMin<qsizetype>(name.size(), 10)));
        d[11] = f.type;
        d[16] = char(f.width & 0xFF);
        // The high byte of a text width goes where parseHeader's wide reading looks for it: 300 is
        // stored as 44 and 1. Other types keep their decimals there.
        d[17] = char(f.type == 'C' ? f.width >> 8 : f.decimals);
    }
    putU16le(p + 10, quint16(offset));
    p[29] = char(0xC8); // code page 1250
    p[headerLength - 1] = 0x0D;
    return h;
}

} // namespace

// The state behind a DbfTable. header holds the raw bytes last read or written and info their
// parsed form; each header write brings both up to date, because the next one copies the lengths
// and the change count from header.
struct DbfTable::Impl {
    QString path;
    Mode mode = Mode::ReadOnly;
    SharedFile file;
    QString journalPath; // the journal of the table's folder (Transaction.h); empty in memory
    bool inMemory = false;
    QByteArray memory;

    HeaderInfo info;
    QByteArray header; // the whole header as last read
    // Records present by the file's size as countFrom finds them, not the number the header
    // states.
    qint64 count = 0;

    // Told of appends, updates and deletions by notify. While it is empty, the writers also skip
    // the file stamps and the copies of old records that only it needs.
    std::function<void(const Write&)> observer;

    QByteArray cache; // records [cacheFirst, cacheFirst + cacheCount)
    qint64 cacheFirst = 0;
    qint64 cacheCount = 0;

    Error error(Error::Reason r, const QString& text) const { return Error(r, path, text); }
    Error ioError(const QString& what) const {
        return Error(Error::Reason::Io, path,
                     what + QStringLiteral(" (") + file.errorText() + QLatin1Char(')'));
    }

    qint64 fileSize() const {
        if (inMemory) return memory.size();
        const qint64 s = file.size();
        if (s < 0) throw ioError(QStringLiteral("cannot read the file size"));
        return s;
    }

    // Returns how many bytes were read, which may be fewer than n at the end of the file. Only a
    // failed read throws, so a caller that needs all the bytes has to compare the result itself.
    qint64 readAt(qint64 offset, char* buf, qint64 n) const {
        if (inMemory) {
            if (offset >= memory.size()) return 0;
            const qint64 k = qMin(n, memory.size() - offset);
            std::memcpy(buf, memory.constData() + offset, size_t(k));
            return k;
        }
        const qint64 k = file.readAt(offset, buf, n);
        if (k < 0) throw ioError(QStringLiteral("cannot read"));
        return k;
    }

    // Has no branch for a table in memory, since requireWritable and requireExclusive refuse such
    // a table before any write gets here.
    void writeAt(qint64 offset, const char* buf, qint64 n) {
        if (!file.writeAt(offset, buf, n)) throw ioError(QStringLiteral("cannot write"));
    }

    // The 32 fixed bytes are read first because they state how long the whole header is. If that
    // length is below 33 or beyond the file, head stays at 32 bytes and parseHeader throws with
    // the fitting text.
    void readHeader() {
        const qint64 size = fileSize();
        QByteArray head(int(qMin<qint64>(size, 32)), '\0');
        readAt(0, head.data(), head.size());
        if (size >= 32) {
            const int want = u16le(head.constData() + 8);
            if (want > 32 && want <= size) {
                head.resize(want);
                if (readAt(0, head.data(), want) != want)
                    throw error(Error::Reason::BadFile, QStringLiteral("the header cannot be read whole"));
            }
        }
        info = parseHeader(path, head, size);
        header = head.left(info.headerLength);
        if (info.padded()) checkPadding(size);
        count = countFrom(size);
        dropCache();
    }

    // Records longer than their columns, as a dBase IV program pads them with NULs, are read as
    // such only in a whole table of that program: the file holding exactly the records its header
    // counts and the padding NUL. Otherwise the record length disagrees with the column list, and
    // the records lie elsewhere than the header says: the header is damaged.
    void checkPadding(qint64 size) const {
        // With a header of 129 bytes and 10 records of 50, the file must have 629 bytes, or 630
        // with the end mark.
        const qint64 exact = qint64(info.headerLength) + info.headerCount * info.recordLength;
        bool whole = size == exact || size == exact + 1;
        const int pad = info.recordLength - info.columnsEnd;
        // Looks at the padding of the first and of the last counted record. If the records lay
        // elsewhere than the header says, text from a column would turn up in one of these places.
        for (qint64 r : {qint64(1), info.headerCount}) {
            if (!whole || r < 1) break;
            QByteArray bytes(pad, '\0');
            whole = readAt(info.headerLength + (r - 1) * info.recordLength + info.columnsEnd, bytes.data(),
                           pad) == pad &&
                    bytes.count('\0') == pad;
        }
        if (!whole)
            throw error(
                Error::Reason::BadFile,
                QStringLiteral("damaged header (the record length %1 does not agree with its columns, "
                               "which need %2 bytes)")
                    .arg(info.recordLength)
                    .arg(info.columnsEnd));
    }

    // Counts whole records from the file's size, so that records whose append has not yet reached
    // the header are seen. A header of 129, records of 50 and a size of 700 give 571 / 50 = 11,
    // and the 21 bytes left over are ignored. If the header says 10, the byte at 129 + 10 * 50 =
    // 629 decides: an end mark there makes the count 10. A file holding fewer records than the
    // header claims gives the smaller number.
    qint64 countFrom(qint64 size) const {
        if (size <= info.headerLength) return 0;
        qint64 n = (size - info.headerLength) / info.recordLength;
        if (n > info.headerCount) {
            // an end marker where the header's count ends is no record
            char flag = 0;
            if (readAt(info.headerLength + info.headerCount * info.recordLength, &flag, 1) == 1 &&
                flag == kEof)
                n = info.headerCount;
        }
        return n;
    }

    // Picks up what other programs have written since the last look. Only the 32 fixed bytes are
    // read and the column list is not parsed again, so a changed version or length is refused: the
    // old offsets would read the wrong bytes.
    void refresh() {
        if (inMemory) return;
        char h[32];
        const qint64 size = fileSize();
        if (size < 32 || readAt(0, h, 32) != 32)
            throw error(Error::Reason::BadFile, QStringLiteral("the file is truncated (%1 bytes)").arg(size));
        if (u16le(h + 8) != info.headerLength || u16le(h + 10) != info.recordLength ||
            static_cast<quint8>(h[0]) != info.version)
            throw error(Error::Reason::BadFile,
                        QStringLiteral("another program changed the table's layout; open it again"));
        // The raw bytes must follow too, as changeCount and writeInPlaceChange read from them.
        std::memcpy(header.data(), h, 32);
        info.headerCount = codec::u32le(h + 4);
        info.flags28 = static_cast<quint8>(h[28]);
        info.lastUpdate = headerDate(h);
        count = countFrom(size);
        dropCache();
    }

    void dropCache() {
        cacheFirst = 0;
        cacheCount = 0;
    }

    // A number past the known count may belong to a record another program has just appended, so
    // the header is read again before the number is refused. Within the known count the file is
    // not touched.
    void checkRecNo(qint64 recNo) {
        if (recNo >= 1 && recNo <= count) return;
        refresh();
        if (recNo < 1 || recNo > count)
            throw error(Error::Reason::BadCall,
                        QStringLiteral("there is no record %1 (the table has %2)").arg(recNo).arg(count));
    }

    // Returns a pointer into the cache, good only until the cache is next filled. A miss reads
    // ahead from recNo, so walking forwards mostly hits the cache while walking backwards reads
    // the file at each step. A cached record is not looked at again until dropCache, so another
    // program's change to it shows only after a refresh.
    const char* record(qint64 recNo) {
        if (recNo < cacheFirst || recNo >= cacheFirst + cacheCount) {
            checkRecNo(recNo);
            const qint64 per = qMax<qint64>(1, kValueCache / info.recordLength);
            const qint64 n = qMin(per, count - recNo + 1);
            cache.resize(n * info.recordLength);
            const qint64 got =
                readAt(info.headerLength + (recNo - 1) * info.recordLength, cache.data(), cache.size());
            cacheFirst = recNo;
            // After a short read only whole records count as cached; a torn one at the end is
            // never handed out.
            cacheCount = got / info.recordLength;
            if (cacheCount < 1)
                throw error(Error::Reason::BadFile, QStringLiteral("record %1 cannot be read").arg(recNo));
        }
        return cache.constData() + (recNo - cacheFirst) * info.recordLength;
    }

    void requireWritable() const {
        if (inMemory || mode == Mode::ReadOnly)
            throw error(Error::Reason::BadCall, QStringLiteral("the table is open read-only"));
    }

    void requireExclusive(const char* what) const {
        if (inMemory || mode != Mode::Exclusive)
            throw error(Error::Reason::BadCall,
                        QStringLiteral("%1 needs the table open for exclusive use").arg(QLatin1String(what)));
    }

    // Used where records were only added. It stops before bytes 12-13, so the change count stays
    // and tells readers that the old records are as they were.
    void writeDateAndCount(qint64 n) {
        char h[7];
        fillDateAndCount(h, info.dialect, n);
        writeAt(1, h, 7);
        std::memcpy(header.data() + 1, h, 7);
        info.headerCount = n;
        info.lastUpdate = today();
    }

    quint16 changeCount() const { return u16le(header.constData() + kChangeCountAt); }

    // After a write that changed records already in the file (or took records away): the date,
    // the count and the change count one higher, in one write of bytes 1-13 (the header and record
    // lengths between them are rewritten as read under the lock).
    void writeInPlaceChange(qint64 n, qint64 writes = 1) {
        char h[13];
        fillDateAndCount(h, info.dialect, n);
        // h begins at byte 1 of the file, so the two lengths from bytes 8-11 go to h + 7 and the
        // change count of byte 12 goes to h + 11.
        std::memcpy(h + 7, header.constData() + 8, 4);
        // never raised by a multiple of 2^16, which would look to a reader like no change at all
        const quint16 raise = quint16(writes) == 0 ? 1 : quint16(writes);
        // The sum wraps at 2^16: a count of 65534 raised by 3 becomes 1. That does no harm,
        // because the count only has to differ from the one before.
        putU16le(h + 11, quint16(changeCount() + raise));
        writeAt(1, h, 13);
        std::memcpy(header.data() + 1, h, 13);
        info.headerCount = n;
        info.lastUpdate = today();
    }

    // Tells the observer of a write that has just been made under the guard.
    void notify(Write::Kind kind, qint64 first, qint64 n, const char* records, const char* previous,
                const SharedFile::Stamp& before, quint16 changesBefore, const qint64* numbers = nullptr) {
        if (!observer) return;
        Write w;
        w.kind = kind;
        w.first = first;
        w.count = n;
        w.numbers = numbers;
        // records, previous and numbers point into the caller's buffers, so an observer that wants
        // to keep them must copy them before it returns.
        w.records = records;
        w.previous = previous;
        w.stampBefore = before;
        // Taken here, so notify must come after the header has been written; otherwise the stamp
        // would miss part of the write.
        w.stampAfter = file.stamp();
        w.changesBefore = changesBefore;
        w.changesAfter = changeCount();
        observer(w);
    }

    // codec::encode answers with the reason a value does not fit, or with an empty text when it
    // has been put into rec. The index is used as given, so appendRows and update compare it with
    // the number of columns beforehand.
    void encodeInto(char* rec, int field, const QVariant& v) const {
        const QString why = codec::encode(info.fields[field], info.dialect, v, rec, info.nullFlagsOffset);
        if (!why.isEmpty()) throw error(Error::Reason::BadValue, why);
    }

    // Writes whole records and the end mark (buf) after the last record, then the header's count:
    // the count never disagrees with the file for longer than that one write.
    qint64 appendBuffer(const QByteArray& buf, qint64 records) {
        WriteGuard guard(*this);
        const SharedFile::Stamp before = observer ? file.stamp() : SharedFile::Stamp();
        // Read after the guard has refreshed it, so the new rows go behind those another program
        // appended in the meantime.
        const qint64 n = count;
        // Begins on the old end mark and overwrites it: with a header of 129 and 10 records of 50
        // the write starts at 629. The mark at the end of buf takes over its duty.
        writeAt(info.headerLength + n * info.recordLength, buf.constData(), buf.size());
        count = n + records;
        writeDateAndCount(count);
        dropCache();
        notify(Write::Kind::Append, n + 1, records, buf.constData(), nullptr, before, changeCount());
        return n + 1;
    }

    void blankRecord(char* rec) const {
        // The spaces also set the deletion flag to not deleted.
        std::memset(rec, ' ', size_t(info.recordLength));
        for (const FieldDef& f : info.fields)
            codec::blank(f, rec);
        if (info.nullFlagsOffset) {
            // nullable columns not given are null
            std::memset(rec + info.nullFlagsOffset, 0, size_t(info.nullFlagsWidth));
            // The bit lies in byte nullBit / 8 of the null field: bit 10 is in byte 1, with the
            // value 1 << 2 = 4.
            for (const FieldDef& f : info.fields)
                if (f.nullBit >= 0) rec[info.nullFlagsOffset + f.nullBit / 8] |= char(1 << (f.nullBit % 8));
        }
    }

    // Holds the write lock (not needed in exclusive use, nor under a transaction of this program
    // that holds it), settles an interrupted change of the folder first, and re-reads the header.
    struct WriteGuard {
        Impl& d;
        // True only when this guard took the lock itself. In exclusive use, or under a transaction
        // that already holds the lock, the destructor must leave it alone.
        bool locked = false;
        explicit WriteGuard(Impl& impl) : d(impl) {
            d.requireWritable();
            if (d.info.padded())
                // the program's records would not be padded like the others: read, never written
                throw d.error(
                    Error::Reason::BadCall,
                    QStringLiteral("a table whose records are longer than its columns is not written"));
            locked = journal::lockForWrite(d.file, d.path, d.journalPath, d.mode != Mode::Exclusive);
            // Comes after the lock: only while other writers are kept out do the count and the
            // change count stay true until the write that builds on them.
            d.refresh();
        }
        ~WriteGuard() {
            if (locked) DbfLocks::unlockWrite(d.file);
        }
    };

    // Writes a new file beside the table and renames it over the table. fill() writes everything
    // after the header into the new file (through append) and returns the record count.
    template <typename Fill> void rewrite(QByteArray newHeader, Fill fill) {
        journal::beforeRewrite(file, path, journalPath);
        // In the same folder as the table, so that the final step is a rename and not a copy
        // between volumes.
        const QString tmp = path + QStringLiteral(".tmp");
        QFile::remove(tmp); // a left-over of a rewrite that was cut short
        SharedFile out;
        if (!out.open(tmp, SharedFile::Access::ReadWrite, SharedFile::Create::New))
            throw Error(Error::Reason::Io, path,
                        QStringLiteral("cannot create %1 (%2)").arg(tmp, out.errorText()));
        try {
            // nobody may open the new table before we are done with it
            DbfLocks::holdPresence(out, true, 0);
            QByteArray buffer;
            buffer.reserve(kChunk + info.recordLength * 2);
            // The records start behind the place of the header, which is itself written last.
            qint64 written = newHeader.size();
            auto flush = [&] {
                if (!buffer.isEmpty() && !out.writeAt(written, buffer.constData(), buffer.size()))
                    throw Error(Error::Reason::Io, path,
                                QStringLiteral("cannot write %1 (%2)").arg(tmp, out.errorText()));
                written += buffer.size();
                buffer.clear();
            };
            auto append = [&](const char* data, qint64 n) {
                buffer.append(data, n);
                if (buffer.size() >= kChunk) flush();
            };
            // fill may throw, for instance on a value that does not fit its new column. The
            // handler below then removes the new file and the table stays as it was.
            const qint64 records = fill(append);
            buffer.append(kEof);
            flush();
            // The count is known only now that fill has run. The header is written and everything
            // synced before the rename, so the table's name does not move to a file whose contents
            // are still on their way to the disk.
            fillDateAndCount(newHeader.data() + 1, info.dialect, records);
            if (!out.writeAt(0, newHeader.constData(), newHeader.size()) || !out.sync())
                throw Error(Error::Reason::Io, path,
                            QStringLiteral("cannot write %1 (%2)").arg(tmp, out.errorText()));
            if (replaceHook()) replaceHook()(tmp);
            QString why;
            if (!SharedFile::replace(tmp, path, &why))
                throw Error(Error::Reason::Io, path,
                            QStringLiteral("cannot replace the table (%1)").arg(why));
        } catch (...) {
            // Closed first, because Windows may refuse to delete a file that is still open.
            out.close();
            QFile::remove(tmp);
            throw;
        }
        file = std::move(out); // keeps the exclusive presence lock, now on the new table
        // The lengths, columns and count may all differ from those of the old file, and the cache
        // still holds its records.
        readHeader();
    }

    // Calls f(recNo, raw) for every record in chunks.
    template <typename F> void forEachRecord(F f) {
        // As many whole records as fit in 1 MiB, at least one and no more than the table has:
        // records of 200 bytes give 5242 per read, while a table of 10 such records needs a buffer
        // for 10 only.
        const qint64 per = qBound<qint64>(1, kChunk / info.recordLength, qMax<qint64>(1, count));
        QByteArray buf(int(per * info.recordLength), Qt::Uninitialized);
        for (qint64 first = 1; first <= count; first += per) {
            const qint64 n = qMin(per, count - first + 1);
            const qint64 got = readAt(info.headerLength + (first - 1) * info.recordLength, buf.data(),
                                      n * info.recordLength);
            // A short read is an error here and not the end of the loop, since a rewrite that
            // stopped early would drop the remaining records without a word.
            if (got < n * info.recordLength)
                throw error(Error::Reason::BadFile, QStringLiteral("record %1 cannot be read").arg(first));
            for (qint64 i = 0; i < n; ++i)
                f(first + i, buf.constData() + i * info.recordLength);
        }
    }
};

DbfTable::DbfTable() : d(std::make_unique<Impl>()) {}
// Defined where Impl is complete, as the unique_ptr needs the full type to delete it.
DbfTable::~DbfTable() = default;
DbfTable::DbfTable(DbfTable&&) noexcept = default;
DbfTable& DbfTable::operator=(DbfTable&&) noexcept = default;

// On a file system that tells letter case apart, the folder is searched for a name that differs in
// case only, so CERERI.DBF finds Cereri.dbf. If nothing matches, the path comes back unchanged and
// the caller's own open or existence test gives the answer.
QString DbfTable::resolvePath(const QString& path) {
    const QFileInfo fi(path);
    if (fi.exists()) return platform::asSpeltOnDisk(path); // Windows finds it by any spelling
    const QDir dir = fi.absoluteDir();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(fi.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return path;
}

bool DbfTable::exists(const QString& path) {
    return QFileInfo(resolvePath(path)).isFile();
}

DbfTable DbfTable::open(const QString& path, Mode mode) {
    DbfTable t;
    Impl& d = *t.d;
    d.path = resolvePath(path);
    d.mode = mode;
    const auto access = mode == Mode::ReadOnly ? SharedFile::Access::Read : SharedFile::Access::ReadWrite;
    // The file is opened at most four times. Each turn takes the presence lock first and checks
    // the name afterwards: once the lock is held, a pack elsewhere can no longer get the exclusive
    // use it needs to swap this file.
    for (int attempt = 0;; ++attempt) {
        if (!d.file.open(d.path, access))
            throw Error(Error::Reason::Io, d.path,
                        QStringLiteral("cannot open the table (%1)").arg(d.file.errorText()));
        const bool exclusive = mode == Mode::Exclusive;
        if (!DbfLocks::holdPresence(d.file, exclusive,
                                    exclusive ? DbfLocks::kExclusiveWaitMs : DbfLocks::kOpenWaitMs)) {
            d.file.close();
            if (exclusive)
                throw Error(
                    Error::Reason::InUse, d.path,
                    QStringLiteral("the table is open in another program; this needs exclusive use of it"));
            throw Error(Error::Reason::InUse, d.path,
                        QStringLiteral("another program has the table in exclusive use; try again"));
        }
        // a pack or restructure elsewhere may have renamed a new table over the one we opened
        if (d.file.stillAt(d.path) || attempt >= 3) break;
        d.file.close();
    }
    d.journalPath = journal::journalFor(d.path);
    d.readHeader();
    return t;
}

// name is not looked up on disk; it only serves path() and the error texts. The table is marked
// both read-only and in memory, and either is enough for requireWritable to refuse a change.
DbfTable DbfTable::fromBytes(const QByteArray& bytes, const QString& name) {
    DbfTable t;
    Impl& d = *t.d;
    d.path = name;
    d.mode = Mode::ReadOnly;
    d.inMemory = true;
    d.memory = bytes;
    d.readHeader();
    return t;
}

DbfTable DbfTable::create(const QString& path, const FieldList& fields) {
    checkNewFields(path, fields);
    // Looked up without regard to letter case, so that no second table differing only in case is
    // made, of which resolvePath could find just one.
    const QString existing = resolvePath(path);
    if (QFileInfo::exists(existing))
        throw Error(Error::Reason::BadCall, existing, QStringLiteral("the table already exists"));
    FieldList laid = fields;
    QByteArray bytes = makeHeader(laid, 0x03);
    bytes.append(kEof);
    SharedFile f;
    if (!f.open(path, SharedFile::Access::ReadWrite, SharedFile::Create::New))
        throw Error(Error::Reason::Io, path,
                    QStringLiteral("cannot create the table (%1)").arg(f.errorText()));
    if (!f.writeAt(0, bytes.constData(), bytes.size())) {
        // The text is fetched before close, which might replace it; after that the half-written
        // file is removed, so that a later create does not find it in the way.
        const QString why = f.errorText();
        f.close();
        QFile::remove(path);
        throw Error(Error::Reason::Io, path, QStringLiteral("cannot write the new table (%1)").arg(why));
    }
    // Closed and opened again by name, so that a new table gets its presence lock, journal path
    // and parsed header in the same way as any other.
    f.close();
    return open(path, Mode::ReadWrite);
}

// d is null in a table that has been moved from.
bool DbfTable::isOpen() const {
    return d && (d->inMemory || d->file.isOpen());
}

// Leaves the path and the parsed header in place, so the plain accessors still answer afterwards.
// The locks go with the open file.
void DbfTable::close() {
    if (!d) return;
    d->file.close();
    d->memory.clear();
    d->inMemory = false;
}

const QString& DbfTable::path() const {
    return d->path;
}
DbfTable::Mode DbfTable::mode() const {
    return d->mode;
}
quint8 DbfTable::version() const {
    return d->info.version;
}
Dialect DbfTable::dialect() const {
    return d->info.dialect;
}
quint8 DbfTable::languageDriver() const {
    return d->info.language;
}
bool DbfTable::hasIndexFlag() const {
    return d->info.flags28 != 0;
}
QDate DbfTable::lastUpdate() const {
    return d->info.lastUpdate;
}
int DbfTable::headerLength() const {
    return d->info.headerLength;
}
int DbfTable::recordLength() const {
    return d->info.recordLength;
}
int DbfTable::nullFlagsOffset() const {
    return d->info.nullFlagsOffset;
}
const FieldList& DbfTable::fields() const {
    return d->info.fields;
}
int DbfTable::fieldCount() const {
    return int(d->info.fields.size());
}
const FieldDef& DbfTable::field(int index) const {
    return d->info.fields.at(index);
}

// Column names match whatever their letter case, and a name not found gives -1; requireField turns
// that into a BadCall error.
int DbfTable::fieldIndex(QStringView name) const {
    const FieldList& fs = d->info.fields;
    for (int i = 0; i < fs.size(); ++i)
        if (QStringView(fs[i].name).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int DbfTable::requireField(QStringView name) const {
    const int i = fieldIndex(name);
    if (i < 0) throw d->error(Error::Reason::BadCall, QStringLiteral("there is no column %1").arg(name));
    return i;
}

void DbfTable::refresh() {
    d->refresh();
}

// Reads the file size and header at each call and drops the cache, so a loop over the records does
// better to ask once. knownRecordCount gives the number from the last look without touching the
// file.
qint64 DbfTable::recordCount() {
    d->refresh();
    return d->count;
}

qint64 DbfTable::knownRecordCount() const {
    return d->count;
}
qint64 DbfTable::headerRecordCount() const {
    return d->info.headerCount;
}

SharedFile::Stamp DbfTable::fileStamp() const {
    // A table in memory has no file to take a stamp from, so only the size is filled in.
    if (d->inMemory) {
        SharedFile::Stamp s;
        s.size = d->memory.size();
        return s;
    }
    return d->file.stamp();
}

bool DbfTable::isDeleted(qint64 recNo) {
    return d->record(recNo)[0] == '*';
}

QVariant DbfTable::value(qint64 recNo, int field) {
    if (field < 0 || field >= fieldCount())
        throw d->error(Error::Reason::BadCall, QStringLiteral("there is no column number %1").arg(field));
    return decode(d->record(recNo), field);
}

QVariant DbfTable::value(qint64 recNo, QStringView name) {
    return value(recNo, requireField(name));
}

QVariantList DbfTable::values(qint64 recNo) {
    // One pointer serves the whole row, because decode works on the bytes given to it and does not
    // refill the cache.
    const char* rec = d->record(recNo);
    QVariantList out;
    out.reserve(fieldCount());
    for (int i = 0; i < fieldCount(); ++i)
        out.append(decode(rec, i));
    return out;
}

// Goes past the cache and does not compare with the known count: it returns the number of whole
// records the file yielded from firstRecNo on, 0 at its end. buffer needs room for count *
// recordLength bytes, and records marked deleted are included.
qint64 DbfTable::readRecords(qint64 firstRecNo, qint64 count, char* buffer) {
    if (firstRecNo < 1 || count <= 0) return 0;
    const qint64 got = d->readAt(d->info.headerLength + (firstRecNo - 1) * d->info.recordLength, buffer,
                                 count * d->info.recordLength);
    return got / d->info.recordLength;
}

QVariant DbfTable::decode(const char* record, int field) const {
    return codec::decode(d->info.fields[field], d->info.dialect, record, d->info.nullFlagsOffset);
}

qint64 DbfTable::append(const QVariantList& values) {
    return appendRows({values});
}

qint64 DbfTable::append(const QVariantMap& byName) {
    // Columns not named stay as invalid variants and are encoded like the others. A list shorter
    // than the table differs: its missing columns are not encoded and keep what blankRecord gave
    // them.
    QVariantList row(fieldCount());
    for (auto it = byName.begin(); it != byName.end(); ++it)
        row[requireField(it.key())] = it.value();
    return appendRows({row});
}

// All rows are encoded into one buffer before anything is written, so a value that does not fit
// throws with the table unchanged, and the rows get consecutive numbers. Returns the number of the
// first one.
qint64 DbfTable::appendRows(const QList<QVariantList>& rows) {
    d->requireWritable();
    // With nothing to add, the answer is the number the next record would get by the known count;
    // the file is not read for it.
    if (rows.isEmpty()) return d->count + 1;
    const int len = d->info.recordLength;
    QByteArray buf(rows.size() * len + 1, ' ');
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QVariantList& row = rows[r];
        if (row.size() > fieldCount())
            throw d->error(Error::Reason::BadCall,
                           QStringLiteral("%1 values for %2 columns").arg(row.size()).arg(fieldCount()));
        char* rec = buf.data() + r * len;
        d->blankRecord(rec);
        rec[0] = ' ';
        for (int i = 0; i < row.size(); ++i)
            d->encodeInto(rec, i, row[i]);
    }
    buf[buf.size() - 1] = kEof;
    return d->appendBuffer(buf, rows.size());
}

qint64 DbfTable::appendRecords(const char* records, qint64 count) {
    d->requireWritable();
    if (count <= 0) return d->count + 1;
    const qint64 len = d->info.recordLength;
    QByteArray buf(count * len + 1, Qt::Uninitialized);
    std::memcpy(buf.data(), records, size_t(count * len));
    // An added record always starts as not deleted, whatever flag it carried in the place it was
    // copied from.
    for (qint64 i = 0; i < count; ++i)
        if (buf[i * len] != ' ') buf[i * len] = ' ';
    buf[buf.size() - 1] = kEof;
    return d->appendBuffer(buf, count);
}

void DbfTable::encode(char* record, int field, const QVariant& value) const {
    d->encodeInto(record, field, value);
}

void DbfTable::update(qint64 recNo, const QVariantMap& byName) {
    QList<std::pair<int, QVariant>> changes;
    // Names are resolved before the lock is taken, so an unknown column fails without making other
    // writers wait.
    for (auto it = byName.begin(); it != byName.end(); ++it)
        changes.append({requireField(it.key()), it.value()});
    update(recNo, changes);
}

void DbfTable::update(qint64 recNo, const QList<std::pair<int, QVariant>>& byIndex) {
    d->requireWritable();
    for (const auto& [i, v] : byIndex)
        if (i < 0 || i >= fieldCount())
            throw d->error(Error::Reason::BadCall, QStringLiteral("there is no column number %1").arg(i));
    // The columns were checked without the lock, but the record number has to wait for it: only
    // the refreshed count tells whether the record exists.
    Impl::WriteGuard guard(*d);
    if (recNo < 1 || recNo > d->count)
        throw d->error(Error::Reason::BadCall,
                       QStringLiteral("there is no record %1 (the table has %2)").arg(recNo).arg(d->count));
    const int len = d->info.recordLength;
    const qint64 at = d->info.headerLength + (recNo - 1) * len;
    QByteArray rec(len, ' ');
    // The record is read under the lock and written back whole, so columns not named here keep the
    // values another program may have given them a moment ago. The cache could hold older bytes.
    if (d->readAt(at, rec.data(), len) != len)
        throw d->error(Error::Reason::BadFile, QStringLiteral("record %1 cannot be read").arg(recNo));
    const SharedFile::Stamp before = d->observer ? d->file.stamp() : SharedFile::Stamp();
    const quint16 changes = d->changeCount();
    const QByteArray previous = d->observer ? rec : QByteArray();
    // Encoding comes before the journal and the write, so a value that does not fit leaves the
    // file untouched.
    for (const auto& [i, v] : byIndex)
        d->encodeInto(rec.data(), i, v);
    // The journal has to know the place before its bytes change.
    journal::beforeChange(d->file, d->path, at, len);
    d->writeAt(at, rec.constData(), len);
    d->writeInPlaceChange(d->count);
    d->dropCache();
    d->notify(Write::Kind::Update, recNo, 1, rec.constData(), previous.constData(), before, changes);
}

// Rewrites many records in one go: reads them all, lets change edit copies, reports the differing
// bytes to the journal, and only then writes. recNos must ascend without repeats, because the
// grouping into runs depends on it and a repeated record would have two edited copies.
void DbfTable::updateRecords(const QList<qint64>& recNos, const std::function<void(qint64, char*)>& change) {
    d->requireWritable();
    if (recNos.isEmpty()) return;
    Impl::WriteGuard guard(*d);
    if (!journal::inChange(d->file))
        throw d->error(
            Error::Reason::BadCall,
            QStringLiteral("records are rewritten together only inside a change of several writes"));
    for (qsizetype i = 0; i < recNos.size(); ++i)
        if (recNos[i] < 1 || recNos[i] > d->count || (i > 0 && recNos[i] <= recNos[i - 1]))
            throw d->error(Error::Reason::BadCall, QStringLiteral("there is no record %1 (the table has %2), "
                                                                  "or the records are not in ascending order")
                                                       .arg(recNos[i])
                                                       .arg(d->count));
    const qint64 len = d->info.recordLength;
    const qint64 n = recNos.size();
    QByteArray previous(n * len, Qt::Uninitialized);
    // runs of consecutive records, each read and written in one call
    QList<std::pair<qsizetype, qsizetype>> runs; // [begin, end) in recNos
    // Records 4, 5, 6 and 9 form the runs [0, 3) and [3, 4): two reads and two writes instead of
    // four of each. A run also ends where one more record would take it over 1 MiB.
    for (qsizetype i = 0; i < n;) {
        qsizetype j = i + 1;
        while (j < n && recNos[j] == recNos[j - 1] + 1 && (j - i + 1) * len <= kChunk)
            ++j;
        runs.append({i, j});
        i = j;
    }
    QList<qint64> runAt;
    runAt.reserve(runs.size());
    for (const auto& [i, j] : runs) {
        const qint64 at = d->info.headerLength + (recNos[i] - 1) * len;
        if (d->readAt(at, previous.data() + i * len, (j - i) * len) != (j - i) * len)
            throw d->error(Error::Reason::BadFile, QStringLiteral("record %1 cannot be read").arg(recNos[i]));
        runAt.append(at);
    }
    // previous keeps the old bytes for the comparison and the observer, while change works on this
    // copy. Nothing has been written yet, so an exception from change leaves the table as it was.
    QByteArray records = previous;
    for (qsizetype i = 0; i < n; ++i)
        change(recNos[i], records.data() + i * len);
    // the journal keeps only the bytes that change (a few fields of each record), runs a few
    // bytes apart joined: what a kill leaves anywhere else is the same bytes as before
    QList<std::pair<qint64, qint64>> places;
    for (qsizetype i = 0; i < n; ++i) {
        const char* was = previous.constData() + i * len;
        const char* is = records.constData() + i * len;
        const qint64 at = d->info.headerLength + (recNos[i] - 1) * len;
        for (qint64 k = 0; k < len;) {
            if (was[k] == is[k]) {
                ++k;
                continue;
            }
            // end moves behind each differing byte found less than 16 bytes further on. With
            // differences at bytes 10, 20 and 60 the places are 10 to 20, 11 bytes long, and 60
            // alone.
            qint64 end = k + 1;
            for (qint64 m = end; m < len && m - end < 16; ++m)
                if (was[m] != is[m]) end = m + 1;
            places.append({at + k, end - k});
            k = end;
        }
    }
    const SharedFile::Stamp before = d->observer ? d->file.stamp() : SharedFile::Stamp();
    const quint16 changes = d->changeCount();
    journal::beforeChanges(d->file, places);
    for (qsizetype k = 0; k < runs.size(); ++k)
        d->writeAt(runAt[k], records.constData() + runs[k].first * len,
                   (runs[k].second - runs[k].first) * len);
    // Raises the change count by the number of records, not by one for the whole call.
    d->writeInPlaceChange(d->count, n);
    d->dropCache();
    d->notify(Write::Kind::Update, recNos.first(), n, records.constData(), previous.constData(), before,
              changes, recNos.constData());
}

void DbfTable::markDeleted(qint64 recNo) {
    Impl::WriteGuard guard(*d);
    if (recNo < 1 || recNo > d->count)
        throw d->error(Error::Reason::BadCall,
                       QStringLiteral("there is no record %1 (the table has %2)").arg(recNo).arg(d->count));
    const qint64 at = d->info.headerLength + (recNo - 1) * d->info.recordLength;
    QByteArray rec;
    const SharedFile::Stamp before = d->observer ? d->file.stamp() : SharedFile::Stamp();
    const quint16 changes = d->changeCount();
    // Deleting writes a single byte, so the whole record is read only when an observer wants to
    // see it.
    if (d->observer) {
        rec.resize(d->info.recordLength);
        if (d->readAt(at, rec.data(), rec.size()) != rec.size())
            throw d->error(Error::Reason::BadFile, QStringLiteral("record %1 cannot be read").arg(recNo));
    }
    const QByteArray previous = rec;
    const char flag = '*';
    journal::beforeChange(d->file, d->path, at, 1);
    d->writeAt(at, &flag, 1);
    d->writeInPlaceChange(d->count);
    d->dropCache();
    if (!rec.isEmpty()) rec[0] = flag;
    d->notify(Write::Kind::Delete, recNo, 1, rec.constData(), previous.constData(), before, changes);
}

// Puts bytes back at a place in a record. Offset 0 is the deletion flag, so a space there undoes a
// deletion. It counts as a change in place for readers, but the observer is not told.
void DbfTable::restoreBytes(qint64 recNo, int offset, const QByteArray& bytes) {
    Impl::WriteGuard guard(*d);
    if (recNo < 1 || recNo > d->count || offset < 0 || offset + bytes.size() > d->info.recordLength)
        throw d->error(Error::Reason::BadCall,
                       QStringLiteral("there is no such place in record %1").arg(recNo));
    const qint64 at = d->info.headerLength + (recNo - 1) * d->info.recordLength + offset;
    journal::beforeChange(d->file, d->path, at, bytes.size());
    d->writeAt(at, bytes.constData(), bytes.size());
    d->writeInPlaceChange(d->count);
    d->dropCache();
}

void DbfTable::removeAppended(qint64 first, qint64 count) {
    Impl::WriteGuard guard(*d);
    // With first 9 and count 2, last is 10. If the table still has 10 records, the file is cut
    // back to 8; if another program has added an eleventh, 9 and 10 are only marked deleted and 11
    // keeps its number.
    const qint64 last = first + count - 1;
    if (first < 1 || count < 1 || last > d->count)
        throw d->error(Error::Reason::BadCall, QStringLiteral("there are no records %1-%2 (the table has %3)")
                                                   .arg(first)
                                                   .arg(last)
                                                   .arg(d->count));
    const qint64 len = d->info.recordLength;
    if (last == d->count) {
        // still the last ones: the file is cut before them (a cut short file is read as such
        // should the end marker or the header not follow)
        const qint64 end = d->info.headerLength + (first - 1) * len;
        if (!d->file.truncate(end)) throw d->ioError(QStringLiteral("cannot shorten the file"));
        d->writeAt(end, &kEof, 1);
        d->count = first - 1;
    } else {
        // others appended after them: the numbers stay taken
        const char flag = '*';
        for (qint64 r = first; r <= last; ++r) {
            journal::beforeChange(d->file, d->path, d->info.headerLength + (r - 1) * len, 1);
            d->writeAt(d->info.headerLength + (r - 1) * len, &flag, 1);
        }
    }
    // Records were taken away or marked, so the change count must rise even though this undoes an
    // append.
    d->writeInPlaceChange(d->count);
    d->dropCache();
}

quint16 DbfTable::changeCount() const {
    return d->changeCount();
}

// There is one observer for each table: a new one replaces the old and an empty function ends the
// reports. It is called before the write guard lets go, so a slow observer keeps other writers
// waiting.
void DbfTable::setWriteObserver(std::function<void(const Write&)> observer) {
    d->observer = std::move(observer);
}

// Puts right the end of a table whose last append was interrupted; returns true when it changed
// something.
bool DbfTable::settleEnd() {
    // Asked before the guard is made, because the guard throws for a table with padded records.
    if (d->info.padded()) return false;
    Impl::WriteGuard guard(*d);
    const qint64 end = d->info.headerLength + d->count * d->info.recordLength;
    const qint64 size = d->fileSize();
    char first = 0;
    // Torn means that less than a record follows the last whole one and does not begin with the
    // end mark. With a header of 129, 11 records of 50 and a size of 700, end is 679 and 21 bytes
    // are left to judge.
    const bool torn =
        size > end && size - end < d->info.recordLength && !(d->readAt(end, &first, 1) == 1 && first == kEof);
    // Only what a stopped append leaves: its records written, the count not yet (behind them) and
    // perhaps half a record after them. A count ahead of the records is no append's: a file cut
    // short, or a damaged count, left as it is for whoever puts it right from a save.
    if (d->info.headerCount > d->count) return false;
    if (d->info.headerCount == d->count && !torn) return false;
    if (torn) {
        if (!d->file.truncate(end)) throw d->ioError(QStringLiteral("cannot cut the torn record off"));
        d->writeAt(end, &kEof, 1);
    }
    // Written as for an append, with the change count left alone: the records a reader already
    // knew are the same.
    d->writeDateAndCount(d->count);
    d->dropCache();
    return true;
}

// Goes through the table twice, first to count the deleted records and then to copy the others, so
// a table with nothing to remove is not rewritten. The records after a removed one move up and get
// new numbers.
qint64 DbfTable::pack() {
    d->requireExclusive("pack");
    d->refresh();
    qint64 deleted = 0;
    d->forEachRecord([&](qint64, const char* rec) { deleted += rec[0] == '*'; });
    const qint64 size = d->fileSize();
    const qint64 exact = d->info.headerLength + d->count * d->info.recordLength;
    // Even without deleted records the table is rewritten when the header's count or the file's
    // length disagrees with the records; the result is then 0 all the same.
    if (deleted == 0 && d->info.headerCount == d->count && (size == exact || size == exact + 1)) return 0;
    // The old header is passed on as it is, so the columns, language byte and change count carry
    // over; rewrite only sets the date and the count.
    d->rewrite(d->header, [&](auto&& append) {
        qint64 kept = 0;
        d->forEachRecord([&](qint64, const char* rec) {
            if (rec[0] == '*') return;
            append(rec, d->info.recordLength);
            ++kept;
        });
        return kept;
    });
    return deleted;
}

// Decides once for each new column how its values are obtained, then builds every record anew in a
// new file. Old columns are found by name, so their order may change freely, and one that is not
// in newFields is dropped.
void DbfTable::restructure(const FieldList& newFields, const ValueChange& change) {
    d->requireExclusive("restructure");
    if (d->info.dialect == Dialect::VisualFoxPro || d->info.dialect == Dialect::Dbase7)
        throw d->error(Error::Reason::BadCall,
                       QStringLiteral("only dBase III/IV and FoxPro 2 tables can be restructured"));
    // A reference into d->info, which rewrite replaces only after the last record has been copied;
    // it must not be used after that call.
    const FieldList& old = d->info.fields;
    checkNewFields(d->path, newFields, &old);
    d->refresh();

    bool memo = false;
    for (const FieldDef& f : newFields)
        memo = memo || f.type == 'M';
    FieldList laid = newFields;
    // Without a memo column the result is a plain dBase III table. With one the version byte
    // stays, since it also tells programs that the table has a memo file.
    const quint8 version = memo ? d->info.version : 0x03;
    QByteArray header = makeHeader(laid, version);

    // Blank is for a column the old table lacks, Raw for one whose type, width and decimals stay,
    // Text for a text column of another width, and Convert for the remaining cases.
    enum class Copy { Blank, Raw, Text, Convert };
    struct Plan {
        Copy how = Copy::Blank;
        int from = -1;
    };
    QList<Plan> plan;
    for (const FieldDef& f : laid) {
        Plan p;
        p.from = fieldIndex(f.name);
        if (p.from >= 0) {
            const FieldDef& o = old[p.from];
            if (o.type == f.type && o.width == f.width && o.decimals == f.decimals && o.nullBit < 0)
                p.how = Copy::Raw;
            else if (o.type == 'C' && f.type == 'C')
                p.how = Copy::Text;
            else
                p.how = Copy::Convert;
        }
        plan.append(p);
    }
    const int newLength = 1 + std::accumulate(laid.begin(), laid.end(), 0,
                                              [](int s, const FieldDef& f) { return s + f.width; });
    d->rewrite(header, [&](auto&& append) {
        QByteArray out(newLength, ' ');
        qint64 n = 0;
        d->forEachRecord([&](qint64 recNo, const char* rec) {
            char* o = out.data();
            // Deleted records are copied with their mark, so the record numbers stay the same.
            o[0] = rec[0] == '*' ? '*' : ' ';
            for (int i = 0; i < laid.size(); ++i) {
                const FieldDef& f = laid[i];
                const Plan& p = plan[i];
                switch (p.how) {
                case Copy::Blank:
                    codec::blank(f, o);
                    break;
                case Copy::Raw:
                    std::memcpy(o + f.offset, rec + old[p.from].offset, size_t(f.width));
                    break;
                case Copy::Text: {
                    const FieldDef& src = old[p.from];
                    const int len = codec::trimmedLength(rec + src.offset, src.width);
                    // Only the text without its trailing blanks has to fit, so a column may be
                    // narrowed as far as its contents allow. A longer text stops the whole
                    // restructure instead of being cut.
                    if (len > f.width)
                        throw d->error(
                            Error::Reason::BadValue,
                            QStringLiteral("record %1: the text of column %2 does not fit %3 characters")
                                .arg(recNo)
                                .arg(f.name)
                                .arg(f.width));
                    std::memcpy(o + f.offset, rec + src.offset, size_t(len));
                    // out is used again for each record, so the rest of the column must be
                    // cleared: after "Comuna", a bare "Sat" would otherwise read "Satuna".
                    std::memset(o + f.offset + len, ' ', size_t(f.width - len));
                    break;
                }
                case Copy::Convert: {
                    // Goes by way of the value: decoded by the old column and dialect, then
                    // encoded for the new column in dBase form.
                    const QVariant v =
                        codec::decode(old[p.from], d->info.dialect, rec, d->info.nullFlagsOffset);
                    const QString why = codec::encode(f, Dialect::Dbase, v, o, 0);
                    if (!why.isEmpty())
                        throw d->error(Error::Reason::BadValue,
                                       QStringLiteral("record %1: %2").arg(recNo).arg(why));
                    break;
                }
                }
            }
            // Runs after the copying, so the values it returns replace the copied ones. The
            // function it is given reads the old record by column name, dropped columns included,
            // and answers an unknown name with an invalid variant.
            if (change) {
                const QVariantMap values = change([&](QStringView name) {
                    const int i = fieldIndex(name);
                    return i < 0 ? QVariant()
                                 : codec::decode(old[i], d->info.dialect, rec, d->info.nullFlagsOffset);
                });
                for (auto it = values.begin(); it != values.end(); ++it) {
                    const auto f = std::find_if(laid.begin(), laid.end(), [&](const FieldDef& x) {
                        return x.name.compare(it.key(), Qt::CaseInsensitive) == 0;
                    });
                    if (f == laid.end())
                        throw d->error(Error::Reason::BadCall,
                                       QStringLiteral("there is no column %1").arg(it.key()));
                    const QString why = codec::encode(*f, Dialect::Dbase, it.value(), o, 0);
                    if (!why.isEmpty())
                        throw d->error(Error::Reason::BadValue,
                                       QStringLiteral("record %1: %2").arg(recNo).arg(why));
                }
            }
            append(o, newLength);
            ++n;
        });
        return n;
    });
}

qint64 DbfTable::packFile(const QString& path) {
    DbfTable t = open(path, Mode::Exclusive);
    return t.pack();
}

void DbfTable::restructureFile(const QString& path, const FieldList& newFields, const ValueChange& change) {
    DbfTable t = open(path, Mode::Exclusive);
    t.restructure(newFields, change);
}

// Changes one width and has the whole table rewritten. The other columns keep their layout and are
// copied byte for byte.
void DbfTable::widenColumn(const QString& path, const QString& column, int width) {
    DbfTable t = open(path, Mode::Exclusive);
    FieldList fields = t.fields();
    FieldDef& f = fields[t.requireField(column)];
    if (f.width >= width) return; // already that wide: widening never narrows
    f.width = width;
    t.restructure(fields);
}

void DbfTable::alterColumns(const QString& path, const FieldList& add, const QStringList& drop,
                            const ValueChange& change) {
    // A name may be both dropped and added. restructure then finds the old column under that name
    // and carries its values into the new layout, with the column moved to the end.
    DbfTable t = open(path, Mode::Exclusive);
    QSet<int> dropped;
    for (const QString& name : drop)
        dropped.insert(t.requireField(name));
    FieldList fields;
    for (int i = 0; i < t.fieldCount(); ++i)
        if (!dropped.contains(i)) fields.append(t.field(i));
    for (const FieldDef& f : add) {
        const int i = t.fieldIndex(f.name);
        // An added name may match an old column only if that one is being dropped, compared
        // without regard to letter case.
        if (i >= 0 && !dropped.contains(i))
            throw Error(Error::Reason::BadCall, t.path(),
                        QStringLiteral("the column %1 exists already").arg(f.name));
        fields.append(f);
    }
    t.restructure(fields, change);
}

void DbfTable::clearIndexFlag(const QString& path) {
    {
        // The inner block ends the write lock and closes the table before the index file is
        // deleted.
        DbfTable t = open(path, Mode::ReadWrite);
        Impl::WriteGuard guard(*t.d);
        const char zero = 0;
        t.d->writeAt(28, &zero, 1);
    }
    const QFileInfo fi(resolvePath(path));
    // The index has the table's name with another extension, so Cereri.dbf leads to Cereri.mdx in
    // the same folder, in any letter case. If there is none, clearing the byte is all there is to
    // do.
    const QString mdx =
        resolvePath(fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".mdx"));
    if (QFileInfo::exists(mdx) && !QFile::remove(mdx))
        throw Error(Error::Reason::Io, mdx, QStringLiteral("cannot delete the index file"));
}

// The hook gets the path of the finished new file just before it is renamed over the table. If it
// throws, rewrite removes that file and the old table stays.
void DbfTable::setBeforeReplaceHook(std::function<void(const QString&)> hook) {
    replaceHook() = std::move(hook);
}

} // namespace fx::dbf
