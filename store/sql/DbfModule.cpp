#include "store/sql/DbfModule.h"

#include "base/Cp1250.h"
#include "platform/SharedFile.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/FieldCodec.h"
#include "store/dbf/Transaction.h"
#include "store/sql/ColumnIndex.h"
#include "store/sql/KeptIndexes.h"
#include "store/sql/SqlError.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace fx::sql {

namespace {

using dbf::DbfTable;
using dbf::Dialect;
using dbf::FieldDef;
using platform::SharedFile;
namespace codec = dbf::codec;

constexpr qint64 kChunkBytes = 1 << 20;
constexpr qint64 kWindowBytes = 128 << 10;      // records of a list read together, checked while in the cache
constexpr qint64 kMaterializeBudget = 64 << 20; // bytes of records a cursor keeps in memory

// How SQL sees a column: also what the module can compare and order by itself.
enum class Cat : quint8 { Text, Number, Date, Logical, Other };

struct Column {
    int field = 0;
    Cat cat = Cat::Other;
    bool textDeclared = false; // declared TEXT: equality depends on the collation
    FieldDef def;
};

Cat categoryOf(const FieldDef& f, Dialect dialect) {
    switch (f.type) {
    case 'C':
    case 'V':
        return Cat::Text;
    case 'N':
    case 'F':
    case 'I':
    case '+':
    case 'Y':
    case 'O':
        return Cat::Number;
    case 'B':
        return dialect == Dialect::VisualFoxPro && f.width == 8 ? Cat::Number : Cat::Other;
    case 'D':
        return Cat::Date;
    case 'L':
        return Cat::Logical;
    default:
        return Cat::Other;
    }
}

const char* declaredType(const FieldDef& f, Cat cat) {
    switch (cat) {
    case Cat::Text:
    case Cat::Date:
        return "TEXT";
    case Cat::Logical:
        return "INTEGER";
    case Cat::Number:
        if (f.type == 'I' || f.type == '+') return "INTEGER";
        if ((f.type == 'N' || f.type == 'F') && f.decimals == 0) return "INTEGER";
        return "REAL";
    default:
        return f.type == 'Q' ? "BLOB" : "TEXT";
    }
}

bool isNullBit(const FieldDef& f, const char* rec, int nullFlags) {
    return f.nullBit >= 0 && nullFlags > 0 &&
           ((static_cast<unsigned char>(rec[nullFlags + f.nullBit / 8]) >> (f.nullBit % 8)) & 1);
}

// The number in a numeric column, Null when blank.
codec::Number numberAt(const Column& c, Dialect dialect, const char* rec, int nullFlags) {
    codec::Number n;
    if (isNullBit(c.def, rec, nullFlags)) return n;
    const char* p = rec + c.def.offset;
    switch (c.def.type) {
    case 'N':
    case 'F':
        n = codec::parseNumber(p, c.def.width);
        break;
    case 'I':
    case '+':
        if (c.def.width >= 4) {
            n.kind = codec::Number::Integer;
            n.i = codec::int32At(p, dialect);
        }
        break;
    default: {
        const QVariant v = codec::decode(c.def, dialect, rec, nullFlags);
        if (v.isValid()) {
            n.kind = codec::Number::Real;
            n.d = v.toDouble();
        }
    }
    }
    if (n.kind == codec::Number::Real && std::isnan(n.d)) n.kind = codec::Number::Null; // SQLite has no NaN
    // a column without decimals shows whole numbers as INTEGER; one with decimals shows REAL
    const bool wholeColumn = c.def.type == 'I' || c.def.type == '+' ||
                             ((c.def.type == 'N' || c.def.type == 'F') && c.def.decimals == 0);
    if (wholeColumn && n.kind == codec::Number::Real && std::trunc(n.d) == n.d && std::fabs(n.d) < 9.2e18) {
        n.kind = codec::Number::Integer;
        n.i = qint64(n.d);
    } else if (!wholeColumn && n.kind == codec::Number::Integer) {
        n.kind = codec::Number::Real;
        n.d = double(n.i);
    }
    return n;
}

quint64 fnv(const char* p, int n) {
    quint64 h = 1469598103934665603ull;
    for (int i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 1099511628211ull;
    }
    return h;
}

quint64 numberKey(const codec::Number& n) {
    if (n.kind == codec::Number::Integer) return quint64(n.i);
    if (std::trunc(n.d) == n.d && std::fabs(n.d) < 9.2e18) return quint64(qint64(n.d));
    quint64 bits;
    std::memcpy(&bits, &n.d, 8);
    return bits ^ 0x9E3779B97F4A7C15ull;
}

// The index key of a column's value; false when the value is null (never equal to anything).
bool keyAt(const Column& c, Dialect dialect, const char* rec, int nullFlags, quint64* key) {
    if (isNullBit(c.def, rec, nullFlags)) return false;
    const char* p = rec + c.def.offset;
    switch (c.cat) {
    case Cat::Text:
        *key = fnv(p, codec::trimmedLength(p, c.def.width));
        return true;
    case Cat::Number: {
        const codec::Number n = numberAt(c, dialect, rec, nullFlags);
        if (n.kind == codec::Number::Null) return false;
        *key = numberKey(n);
        return true;
    }
    case Cat::Date: {
        const int v = codec::parseDate(p, c.def.width);
        *key = quint64(v);
        return v != 0;
    }
    case Cat::Logical: {
        const int l = codec::parseLogical(p[0]);
        *key = quint64(l);
        return l >= 0;
    }
    default:
        return false;
    }
}

// An equality constraint applied while reading: a row passes when the column may equal one of
// the values (one for "=", the whole list of an IN handled at once).
struct MatchValue {
    quint64 key = 0;
    QByteArray text;      // Text: the value in Windows-1250
    codec::Number number; // Number
    int small = 0;        // Date: yyyymmdd; Logical: 0/1
};

struct Matcher {
    int column = 0;
    std::vector<MatchValue> values; // by key
};

enum class MatchArg { Usable, NotUsable, MatchesNothing };

// A value compared with a numeric column takes the column's numeric affinity, as in SQLite: text
// that reads as a number compares as that number, any other text or a BLOB equals no number.
MatchArg numberOf(sqlite3_value* v, codec::Number* n) {
    int t = sqlite3_value_type(v);
    if (t == SQLITE_TEXT) {
        sqlite3_value* copy = sqlite3_value_dup(v); // the conversion changes the value it is given
        if (!copy) throw std::bad_alloc();
        t = sqlite3_value_numeric_type(copy);
        if (t == SQLITE_INTEGER) n->i = sqlite3_value_int64(copy);
        if (t == SQLITE_FLOAT) n->d = sqlite3_value_double(copy);
        sqlite3_value_free(copy);
    } else if (t == SQLITE_INTEGER) {
        n->i = sqlite3_value_int64(v);
    } else if (t == SQLITE_FLOAT) {
        n->d = sqlite3_value_double(v);
    }
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        n->kind = t == SQLITE_INTEGER ? codec::Number::Integer : codec::Number::Real;
        return MatchArg::Usable;
    }
    return t == SQLITE_NULL ? MatchArg::NotUsable : MatchArg::MatchesNothing;
}

MatchArg makeValue(const Column& c, sqlite3_value* v, MatchValue* m) {
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL) return MatchArg::MatchesNothing; // "= NULL" is never true
    switch (c.cat) {
    case Cat::Text: {
        if (t != SQLITE_TEXT) return MatchArg::NotUsable;
        const QString s =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        bool lossless = true;
        m->text = cp1250::encode(s, &lossless);
        if (!lossless) return MatchArg::MatchesNothing; // the file cannot hold such a text
        m->key = fnv(m->text.constData(), int(m->text.size()));
        return MatchArg::Usable;
    }
    case Cat::Number: {
        const MatchArg how = numberOf(v, &m->number);
        if (how == MatchArg::Usable) m->key = numberKey(m->number);
        return how;
    }
    case Cat::Date: {
        if (t != SQLITE_TEXT) return MatchArg::NotUsable;
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
        if (sqlite3_value_bytes(v) != 10 || s[4] != '-' || s[7] != '-') return MatchArg::MatchesNothing;
        char digits[8] = {s[0], s[1], s[2], s[3], s[5], s[6], s[8], s[9]};
        m->small = codec::parseDate(digits, 8);
        if (!m->small) return MatchArg::MatchesNothing;
        m->key = quint64(m->small);
        return MatchArg::Usable;
    }
    case Cat::Logical: {
        codec::Number n;
        const MatchArg how = numberOf(v, &n);
        if (how != MatchArg::Usable) return how;
        const double d = n.kind == codec::Number::Integer ? double(n.i) : n.d;
        if (d != 0 && d != 1) return MatchArg::MatchesNothing;
        m->small = int(d);
        m->key = quint64(m->small);
        return MatchArg::Usable;
    }
    default:
        return MatchArg::NotUsable;
    }
}

bool equalsValue(const MatchValue& m, const Column& c, Dialect dialect, const char* rec, int nullFlags) {
    const char* p = rec + c.def.offset;
    switch (c.cat) {
    case Cat::Text: {
        const int n = codec::trimmedLength(p, c.def.width);
        return n == m.text.size() && std::memcmp(p, m.text.constData(), size_t(n)) == 0;
    }
    case Cat::Number: {
        const codec::Number n = numberAt(c, dialect, rec, nullFlags);
        if (n.kind == codec::Number::Null) return false;
        if (n.kind == codec::Number::Integer && m.number.kind == codec::Number::Integer)
            return n.i == m.number.i;
        const double a = n.kind == codec::Number::Integer ? double(n.i) : n.d;
        const double b = m.number.kind == codec::Number::Integer ? double(m.number.i) : m.number.d;
        return a == b;
    }
    case Cat::Date:
        return codec::parseDate(p, c.def.width) == m.small;
    case Cat::Logical:
        return codec::parseLogical(p[0]) == m.small;
    default:
        return true;
    }
}

constexpr size_t kFewValues = 4;      // up to this many values are compared one by one
constexpr size_t kProjectFrom = 1024; // rows a narrow statement reads through an index to earn a projection

bool matches(const Matcher& m, const Column& c, Dialect dialect, const char* rec, int nullFlags) {
    if (isNullBit(c.def, rec, nullFlags)) return false;
    if (m.values.size() <= kFewValues) {
        for (const MatchValue& v : m.values)
            if (equalsValue(v, c, dialect, rec, nullFlags)) return true;
        return false;
    }
    quint64 key;
    if (!keyAt(c, dialect, rec, nullFlags, &key)) return false;
    auto it = std::lower_bound(m.values.begin(), m.values.end(), key,
                               [](const MatchValue& v, quint64 k) { return v.key < k; });
    for (; it != m.values.end() && it->key == key; ++it)
        if (equalsValue(*it, c, dialect, rec, nullFlags)) return true;
    return false;
}

// The fields that narrow queries read (the list's row numbers and sort key, say), kept for every
// record in a compact copy, flag byte first: such a query through an index is answered from
// memory instead of reading whole records. A dBase record holds every field at its full width,
// several times what the few fields take.
struct Projection {
    static constexpr int kMaxWidth = 128;
    static constexpr qint64 kMaxBytes = 32 << 20;

    quint64 mask = 0;                       // the columns kept (each below 63)
    std::vector<Column> columns;            // every column; the kept ones with their offsets in the copy
    std::vector<std::pair<int, int>> parts; // (offset in the record, width) of each kept field
    int width = 1;
    QByteArray bytes; // records 1.., width bytes each

    Projection(const std::vector<Column>& all, quint64 kept) : mask(kept), columns(all) {
        for (size_t i = 0; i < all.size() && i < 63; ++i)
            if (kept & (quint64(1) << i)) {
                parts.emplace_back(all[i].def.offset, all[i].def.width);
                columns[i].def.offset = width;
                width += all[i].def.width;
            }
    }
    qint64 records() const { return bytes.size() / width; }
    const char* at(qint64 recNo) const { return bytes.constData() + (recNo - 1) * width; }
    void narrow(const char* rec, char* out) const {
        out[0] = rec[0];
        char* to = out + 1;
        for (const auto& [offset, w] : parts) {
            std::memcpy(to, rec + offset, size_t(w));
            to += w;
        }
    }
    void add(const char* rec) {
        const qsizetype at = bytes.size();
        bytes.resize(at + width);
        narrow(rec, bytes.data() + at);
    }
    void set(qint64 recNo, const char* rec) {
        if (recNo >= 1 && recNo <= records()) narrow(rec, bytes.data() + (recNo - 1) * width);
    }
};

// Records read by their number (the list's screens), kept while the file is as it was when they
// were read: the same stamp, count and change counter of header bytes 12-13 (which every writer
// of this program raises when it changes a record in place, on any computer). This connection's
// own writes are written into them.
struct RecordCache {
    static constexpr qsizetype kMaxBytes = 4 << 20;
    SharedFile::Stamp stamp;
    quint16 changes = 0;
    qint64 records = -1; // -1: no state of the file
    qint64 readAtMs = 0;
    QHash<quint32, qsizetype> at; // record -> its bytes' offset
    QByteArray bytes;

    void clear() {
        at.clear();
        bytes.clear();
        records = -1;
    }
    const char* find(quint32 rec) const {
        const auto it = at.constFind(rec);
        return it == at.cend() ? nullptr : bytes.constData() + *it;
    }
    void put(quint32 rec, const char* data, int length) {
        if (const auto it = at.constFind(rec); it != at.cend()) {
            std::memcpy(bytes.data() + *it, data, size_t(length));
            return;
        }
        if (bytes.size() + length > kMaxBytes) {
            at.clear();
            bytes.clear();
        }
        at.insert(rec, bytes.size());
        bytes.append(data, length);
    }
};

// The indexes of one table file and the state of the file they describe: its stamp, its count of
// changes in place and its records 1..records. This connection's own writes keep them up to date
// (they are told under the write lock); records other programs appended are added from the grown
// tail; any other change the file shows drops them.
struct TableIndexes {
    SharedFile::Stamp stamp;
    quint16 changes = 0;
    qint64 records = -1; // -1: they describe no state of the file
    std::map<int, ColumnIndex> columns;
    std::shared_ptr<Projection> projection; // shared with the cursors reading it
    // record `records` as they know it: other programs' appends are taken as such only while it is
    // unchanged (records cut away by an undone change and others appended in their place are not)
    QByteArray last;
    std::map<int, quint64> distinct; // as last counted, kept when the indexes are dropped: for the planner
    qint64 readAtMs = 0;             // when the state above was read from the file, or written by us

    // The indexes kept by a process before (KeptIndexes), read at connect: the state they describe
    // is the one above until the file proves it current (checked) or not; their columns are read
    // when first used.
    std::unique_ptr<KeptIndexes> kept;
    bool keptChecked = false;
    QString keptFile;
    int headerLength = 0;
    int recordLength = 0;
    std::vector<ColumnSignature> layout; // of every column, as the kept file names them
    struct Partial {
        ColumnIndex index;                             // keys and starts; recs not read
        std::map<size_t, std::vector<quint32>> groups; // the records of the keys looked up
    };
    std::map<int, Partial> partial;
    bool unsaved = false;     // the indexes hold more than the kept file
    int narrowStatements = 0; // narrow statements read through an index
    RecordCache recordCache;

    bool empty() const { return columns.empty() && !projection && !kept; }
    void forget() {
        columns.clear();
        partial.clear();
        projection.reset();
        last.clear();
        kept.reset();
        keptChecked = false;
    }
    void drop() {
        forget();
        recordCache.clear();
        records = -1;
    }
    // The projection, about to change: a cursor reading it keeps its copy, the table lets it go.
    Projection* changingProjection() {
        if (projection && projection.use_count() > 1) projection.reset();
        return projection.get();
    }
};

struct OrderTerm {
    int column = -1; // -1: rowid
    bool desc = false;
};

struct SortKey {
    quint64 prefix = 0; // Text: the first bytes' places in the order, 9 bits each
    qint64 i = 0;
    double d = 0;
    quint32 textOffset = 0;
    quint32 textLength = 0;
    bool isNull = false;
    bool isReal = false;
};

void saveKept(TableIndexes& t);

// What outlives a table's connection: SQLite disconnects virtual tables whenever the schema
// changes and connects them again when next used; the indexes are kept here, by file and layout,
// and what they gained is kept for the next process when the connection closes.
struct DbfVtab;

struct ModuleState {
    QHash<QString, std::shared_ptr<TableIndexes>> tables;
    QHash<QString, DbfVtab*> connected; // by the table file's path, as attached
    ModuleState() = default;
    ModuleState(const ModuleState&) = delete;
    ModuleState& operator=(const ModuleState&) = delete;
    ~ModuleState() {
        for (const std::shared_ptr<TableIndexes>& t : std::as_const(tables)) {
            try {
                if (t->unsaved) saveKept(*t);
            } catch (...) {
                // only a cache: the next process builds the indexes again
            }
        }
    }
};

// One write of the statement (or transaction) in progress, as it is undone: appended records
// taken away again, or the bytes a change overwrote written back.
struct UndoStep {
    bool append = false;
    qint64 first = 0;
    qint64 count = 0; // append: records
    int offset = 0;   // change: where the bytes lie in the record
    QByteArray bytes; // change: the bytes as they were
};

struct DbfVtab : sqlite3_vtab {
    ModuleState* state = nullptr;
    QString path;
    DbfTable table;
    std::vector<Column> columns;
    Dialect dialect = Dialect::Dbase;
    int nullFlags = 0;
    int recordLength = 0;
    std::shared_ptr<TableIndexes> indexes;

    // the buffers of the last cursor closed, so that the next one finds its memory ready
    QByteArray spareStore, spareBuffer, spareChunk, spareWindow;
    bool spareTaken = false;

    bool inTransaction = false;
    // the statement's writes in the folder's journal, so that a kill part-way leaves the table as
    // before (made at the statement's first write; none inside a change of this program)
    std::unique_ptr<dbf::Transaction> journal;
    std::vector<UndoStep> undo;
    std::vector<std::pair<int, size_t>> savepoints; // (savepoint, undo steps before it), ascending

    QString stateKey() const {
        return path + QLatin1Char('|') + QString::number(table.headerLength()) + QLatin1Char('|') +
               QString::number(recordLength);
    }
};

struct DbfCursor : sqlite3_vtab_cursor {
    DbfVtab* vt = nullptr;
    bool eof = true;
    qint64 rowid = 0;
    const char* current = nullptr;

    // streaming over the whole file
    bool streaming = false;
    qint64 last = 0;
    QByteArray chunk;
    qint64 chunkFirst = 0;
    qint64 chunkCount = 0;

    // a list of records in the order they are delivered
    std::vector<quint32> rows;
    std::vector<qint64> offsets; // offset in store per row, -1 when not kept in memory
    QByteArray store;
    size_t pos = 0;
    QByteArray window; // records [windowFirst, windowFirst + windowCount) for rows not in store
    qint64 windowFirst = 0;
    qint64 windowCount = 0;

    std::vector<Matcher> check;                   // list entries that may not match, checked as they are read
    std::shared_ptr<const Projection> projection; // when set, the list is read from it
    std::shared_ptr<const Projection> layout;     // when set, store holds the rows narrowed to it
    RecordCache* records = nullptr;               // when set, rows by number are read through it
    QByteArray buffer;                            // scratch for reading
    QByteArray text;                              // scratch for xColumn
    bool ownsSpare = false;
};

thread_local std::shared_ptr<const dbf::Error> lastTableError;

void setError(sqlite3_vtab* vt, const QString& message) {
    sqlite3_free(vt->zErrMsg);
    vt->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
}

int codeOf(const dbf::Error& e) {
    switch (e.reason()) {
    case dbf::Error::Reason::InUse:
        return SQLITE_BUSY;
    case dbf::Error::Reason::BadValue:
        return SQLITE_CONSTRAINT;
    case dbf::Error::Reason::Io:
        return SQLITE_IOERR;
    default:
        return SQLITE_ERROR;
    }
}

template <typename F> int guarded(sqlite3_vtab* vt, F f) {
    try {
        return f();
    } catch (const dbf::Error& e) {
        setError(vt, e.message());
        lastTableError = std::make_shared<const dbf::Error>(e);
        return codeOf(e);
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (const std::exception& e) {
        setError(vt, QString::fromUtf8(e.what()));
        return SQLITE_ERROR;
    } catch (...) {
        setError(vt, QStringLiteral("unexpected failure in the dBase module"));
        return SQLITE_ERROR;
    }
}

QString unquote(const char* arg) {
    QString s = QString::fromUtf8(arg).trimmed();
    if (s.size() >= 2 && (s.startsWith(QLatin1Char('\'')) || s.startsWith(QLatin1Char('"'))) &&
        s.back() == s.front()) {
        const QChar q = s.front();
        s = s.mid(1, s.size() - 2);
        s.replace(QString(2, q), QString(q));
    }
    return s;
}

QByteArray quoteIdentifier(const QString& name) {
    QByteArray n = name.toUtf8();
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

// ---- reading helpers -------------------------------------------------------------------------

// Calls f(recNo, raw) for every record of the file, reading it in large chunks.
template <typename F> void scanAll(DbfVtab* vt, qint64 count, QByteArray& buf, F f) {
    const qint64 len = vt->recordLength;
    const qint64 per = qBound<qint64>(1, kChunkBytes / len, qMax<qint64>(1, count));
    buf.resize(per * len);
    for (qint64 first = 1; first <= count; first += per) {
        const qint64 n = vt->table.readRecords(first, qMin(per, count - first + 1), buf.data());
        for (qint64 i = 0; i < n; ++i)
            f(first + i, buf.constData() + i * len);
        if (n < qMin(per, count - first + 1)) break; // cut short under us
    }
}

// Calls f(i, j) for each run rows[i..j) of records (ascending) close enough to be read together.
template <typename F> void forEachRun(const std::vector<quint32>& rows, qint64 recordLength, F f) {
    const qint64 maxRun = qMax<qint64>(1, kChunkBytes / recordLength);
    for (size_t i = 0, j = 0; i < rows.size(); i = j) {
        j = i + 1;
        while (j < rows.size() && rows[j] - rows[j - 1] <= 16 && rows[j] - rows[i] < quint32(maxRun))
            ++j;
        f(i, j);
    }
}

// Calls f(recNo, raw) for the given records (ascending), reading neighbours together.
template <typename F> void scanRows(DbfVtab* vt, const std::vector<quint32>& rows, QByteArray& buf, F f) {
    const qint64 len = vt->recordLength;
    forEachRun(rows, len, [&](size_t i, size_t j) {
        const qint64 first = rows[i];
        const qint64 n = qint64(rows[j - 1]) - first + 1;
        buf.resize(n * len);
        const qint64 got = vt->table.readRecords(first, n, buf.data());
        for (size_t k = i; k < j; ++k)
            if (qint64(rows[k]) - first < got) f(qint64(rows[k]), buf.constData() + (rows[k] - first) * len);
    });
}

// ---- the indexes and the undo log ------------------------------------------------------------

// Adds records first.. (count of them, raw, one after another) to every index and the projection.
void addRecords(DbfVtab* vt, TableIndexes& t, qint64 first, qint64 count, const char* records) {
    if (Projection* p = t.changingProjection()) {
        if (p->records() != first - 1) {
            t.projection.reset();
        } else {
            for (qint64 i = 0; i < count; ++i)
                p->add(records + i * vt->recordLength);
        }
    }
    for (auto& [column, index] : t.columns) {
        const Column& col = vt->columns[size_t(column)];
        for (qint64 i = 0; i < count; ++i) {
            const char* rec = records + i * vt->recordLength;
            quint64 key;
            if (rec[0] != '*' && keyAt(col, vt->dialect, rec, vt->nullFlags, &key))
                index.add(key, quint32(first + i));
        }
    }
    if (count > 0) t.last = QByteArray(records + (count - 1) * vt->recordLength, vt->recordLength);
}

constexpr qint64 kTimeResolutionMs = 2000; // of a modification time, on the coarsest shares

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// A kept column taken into the indexes once the state it describes is proven current: its keys
// only, the records of a key read when it is looked up.
void loadKept(TableIndexes& t, int column) {
    if (!t.kept || !t.keptChecked || t.columns.count(column) || t.partial.count(column) || column < 0 ||
        size_t(column) >= t.layout.size())
        return;
    ColumnIndex index;
    if (t.kept->loadKeys(column, t.layout[size_t(column)], &index))
        t.partial[column].index = std::move(index);
}

// Every kept column read whole into the indexes (before they change), the kept file let go.
void loadAllKept(TableIndexes& t) {
    if (!t.kept) return;
    if (t.keptChecked) {
        for (int column : t.kept->columns()) {
            if (t.columns.count(column) || column < 0 || size_t(column) >= t.layout.size()) continue;
            ColumnIndex index;
            if (t.kept->load(column, t.layout[size_t(column)], &index)) t.columns[column] = std::move(index);
        }
    }
    t.partial.clear();
    t.kept.reset();
}

const ColumnIndex* indexOf(const TableIndexes& t, int column) {
    if (const auto it = t.columns.find(column); it != t.columns.end()) return &it->second;
    if (const auto it = t.partial.find(column); it != t.partial.end()) return &it->second.index;
    return nullptr;
}

constexpr size_t kFewLookups = 16; // keys looked up in a kept column without reading it whole

// The records (up to count) of the values in the column's index; false when the kept records of
// a key could not be read (the kept file is then let go).
bool gatherCandidates(TableIndexes& t, int column, const std::vector<MatchValue>& values, qint64 count,
                      size_t expected, std::vector<quint32>* out) {
    out->reserve(expected);
    auto take = [&](quint32 r) {
        if (r <= count) out->push_back(r);
    };
    if (const auto it = t.columns.find(column); it != t.columns.end()) {
        for (const MatchValue& v : values)
            it->second.find(v.key, take);
        return true;
    }
    const auto it = t.partial.find(column);
    if (it == t.partial.end()) return false;
    if (values.size() > kFewLookups) {
        // many keys (the members of a month's applications): the column's records read and
        // checked once, instead of a chunk around every key
        ColumnIndex whole;
        if (!t.kept || !t.kept->load(column, t.layout[size_t(column)], &whole)) {
            t.partial.clear();
            t.kept.reset();
            return false;
        }
        t.partial.erase(it);
        ColumnIndex& index = t.columns[column] = std::move(whole);
        for (const MatchValue& v : values)
            index.find(v.key, take);
        return true;
    }
    TableIndexes::Partial& p = it->second;
    for (const MatchValue& v : values) {
        const auto k = std::lower_bound(p.index.keys.begin(), p.index.keys.end(), v.key);
        if (k == p.index.keys.end() || *k != v.key) continue;
        const size_t i = size_t(k - p.index.keys.begin());
        auto group = p.groups.find(i);
        if (group == p.groups.end()) {
            std::vector<quint32> recs;
            if (!t.kept || !t.kept->loadRecords(column, t.layout[size_t(column)], p.index.starts[i],
                                                p.index.starts[i + 1], &recs)) {
                t.partial.clear();
                t.kept.reset();
                out->clear();
                return false;
            }
            group = p.groups.emplace(i, std::move(recs)).first;
        }
        for (quint32 r : group->second)
            take(r);
    }
    return true;
}

// What the indexes know, for the next process of this user on this computer.
void saveKept(TableIndexes& t) {
    loadAllKept(t);
    t.unsaved = false;
    if (t.records < 0 || t.columns.empty() || t.last.size() != t.recordLength) return;
    std::map<int, KeptIndexes::Column> columns;
    for (auto& [column, index] : t.columns) {
        if (column < 0 || size_t(column) >= t.layout.size()) continue;
        index.merge();
        columns[column] = KeptIndexes::Column{t.layout[size_t(column)], &index};
    }
    KeptState state;
    state.device = t.stamp.device;
    state.inode = t.stamp.inode;
    state.size = t.stamp.size;
    state.mtimeNs = t.stamp.mtimeNs;
    state.records = t.records;
    state.changes = t.changes;
    state.readAtMs = t.readAtMs;
    state.last = t.last;
    KeptIndexes::save(t.keptFile, t.headerLength, t.recordLength, state, columns);
}

// The indexes another process kept for the table, taken as the indexes' state until the file
// proves it current or not.
void takeKept(TableIndexes& t) {
    auto kept = std::make_unique<KeptIndexes>();
    if (!kept->open(t.keptFile, t.headerLength, t.recordLength)) return;
    const KeptState& s = kept->state();
    t.stamp = SharedFile::Stamp{s.device, s.inode, s.size, s.mtimeNs};
    t.changes = s.changes;
    t.records = s.records;
    t.last = s.last;
    t.readAtMs = s.readAtMs;
    for (int column : kept->columns())
        t.distinct[column] = kept->distinctOf(column);
    t.kept = std::move(kept);
    t.keptChecked = false;
}

// Brings the table's indexes to the file as it is now (stamp, change count and records, read in
// that order before the records themselves): kept when nothing changed, the grown tail added when
// other programs only appended, dropped otherwise.
void bringUpToDate(DbfVtab* vt, const SharedFile::Stamp& now, quint16 changes, qint64 count,
                   qint64 readAtMs) {
    TableIndexes& t = *vt->indexes;
    if (t.kept && !t.keptChecked) {
        // Kept by another process: the same stamp proves nothing when the file may have been
        // written after that process read it, within the resolution of the modification time
        // (2 s on FAT and SMB shares): an outside writer that changes a record in place leaves the
        // size, the count and the change counter as they were.
        if (t.readAtMs < t.stamp.mtimeNs / 1000000 + kTimeResolutionMs)
            t.drop();
        else
            t.keptChecked = true;
    }
    if (t.records >= 0 && t.stamp == now && t.changes == changes && t.records == count) return;
    const bool appendedOnly = t.records >= 0 && now.size >= 0 && t.stamp.device == now.device &&
                              t.stamp.inode == now.inode && t.changes == changes && count > t.records &&
                              now.size >= t.stamp.size;
    const qint64 len = vt->recordLength;
    bool extend = appendedOnly && !t.empty();
    if (extend && t.records > 0) {
        QByteArray rec(len, Qt::Uninitialized);
        extend = vt->table.readRecords(t.records, 1, rec.data()) == 1 && rec == t.last;
    }
    if (extend) {
        loadAllKept(t); // every kept column gets the new records
        t.unsaved = true;
        QByteArray buf;
        const qint64 per = qMax<qint64>(1, kChunkBytes / len);
        for (qint64 first = t.records + 1; first <= count; first += per) {
            const qint64 n = qMin(per, count - first + 1);
            buf.resize(n * len);
            const qint64 got = vt->table.readRecords(first, n, buf.data());
            addRecords(vt, t, first, got, buf.constData());
            if (got < n) {
                count = first + got - 1; // cut short under us
                break;
            }
        }
    } else if (!appendedOnly || !t.empty()) {
        t.forget();
    }
    t.stamp = now;
    t.changes = changes;
    t.records = count;
    t.readAtMs = readAtMs;
}

// Bytes of a record a change overwrote, as runs to write back (runs close together joined).
void recordChange(DbfVtab* vt, qint64 recNo, const char* before, const char* after) {
    const int len = vt->recordLength;
    for (int i = 0; i < len;) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        int end = i + 1, same = 0;
        for (int k = end; k < len && same < 16; ++k) {
            if (before[k] == after[k]) {
                ++same;
            } else {
                same = 0;
                end = k + 1;
            }
        }
        UndoStep step;
        step.first = recNo;
        step.offset = i;
        step.bytes = QByteArray(before + i, end - i);
        vt->undo.push_back(std::move(step));
        i = end;
    }
}

// Told by the table of each write it made, under its write lock. An update may be of several
// records (Write::numbers), each told here as its own.
void observeWrite(DbfVtab* vt, const DbfTable::Write& w) {
    const qint64 len = vt->recordLength;
    const bool update = w.kind == DbfTable::Write::Kind::Update;
    const qint64 changed = w.kind == DbfTable::Write::Kind::Append ? 0 : (update ? w.count : 1);
    auto numberOf = [&](qint64 i) { return w.numbers ? w.numbers[i] : w.first + i; };
    if (vt->inTransaction) {
        if (w.kind == DbfTable::Write::Kind::Append) {
            if (!vt->undo.empty() && vt->undo.back().append &&
                vt->undo.back().first + vt->undo.back().count == w.first &&
                (vt->savepoints.empty() || vt->savepoints.back().second < vt->undo.size()))
                vt->undo.back().count += w.count;
            else
                vt->undo.push_back(UndoStep{true, w.first, w.count, 0, {}});
        } else {
            for (qint64 i = 0; i < changed; ++i)
                recordChange(vt, numberOf(i), w.previous + i * len, w.records + i * len);
        }
    }

    TableIndexes& t = *vt->indexes;
    RecordCache& rc = t.recordCache;
    if (rc.records >= 0 && rc.stamp == w.stampBefore && rc.changes == w.changesBefore &&
        (w.kind != DbfTable::Write::Kind::Append || rc.records == w.first - 1)) {
        if (w.kind == DbfTable::Write::Kind::Append) rc.records = w.first + w.count - 1;
        for (qint64 i = 0; i < changed; ++i)
            if (rc.find(quint32(numberOf(i)))) rc.put(quint32(numberOf(i)), w.records + i * len, int(len));
        rc.stamp = w.stampAfter;
        rc.changes = w.changesAfter;
        rc.readAtMs = nowMs();
    } else {
        rc.clear();
    }
    if (t.kept && !t.keptChecked)
        t.drop(); // kept by another process and never proven current
    else
        loadAllKept(t); // every kept column gets the write
    const qint64 highest = changed > 0 ? numberOf(changed - 1) : 0;
    const bool known =
        t.records >= 0 && t.stamp == w.stampBefore && t.changes == w.changesBefore &&
        (w.kind == DbfTable::Write::Kind::Append ? t.records == w.first - 1 : t.records >= highest);
    if (!known) return; // the next statement sees what else changed
    if (w.kind == DbfTable::Write::Kind::Append) {
        addRecords(vt, t, w.first, w.count, w.records);
        t.records = w.first + w.count - 1;
    } else {
        Projection* p = t.changingProjection();
        for (qint64 i = 0; i < changed; ++i) {
            if (p) p->set(numberOf(i), w.records + i * len);
            if (numberOf(i) == t.records) t.last = QByteArray(w.records + i * len, int(len));
        }
    }
    if (update) {
        for (auto it = t.columns.begin(); it != t.columns.end();) {
            const Column& col = vt->columns[size_t(it->first)];
            for (qint64 i = 0; i < changed; ++i) {
                quint64 was = 0, is = 0;
                const bool had = keyAt(col, vt->dialect, w.previous + i * len, vt->nullFlags, &was);
                const bool has = keyAt(col, vt->dialect, w.records + i * len, vt->nullFlags, &is);
                if (has && (!had || was != is)) it->second.add(is, quint32(numberOf(i)));
                if (had && (!has || was != is)) ++it->second.stale;
            }
            it = it->second.worn() ? t.columns.erase(it) : std::next(it);
        }
    }
    t.stamp = w.stampAfter;
    t.changes = w.changesAfter;
    t.readAtMs = nowMs();
    t.unsaved = true;
}

// Undoes the steps from the given one on, newest first. The indexes are dropped: the undo changes
// the file in place.
void undoFrom(DbfVtab* vt, size_t from) {
    std::exception_ptr failure;
    while (vt->undo.size() > from) {
        const UndoStep step = std::move(vt->undo.back());
        vt->undo.pop_back();
        try {
            if (step.append)
                vt->table.removeAppended(step.first, step.count);
            else
                vt->table.restoreBytes(step.first, step.offset, step.bytes);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    vt->indexes->drop();
    if (failure) std::rethrow_exception(failure);
}

// ---- the module's callbacks ------------------------------------------------------------------

int xConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
    if (argc < 4) {
        *err = sqlite3_mprintf("dbf: the table file is missing: USING dbf('path')");
        return SQLITE_ERROR;
    }
    auto vt = std::make_unique<DbfVtab>();
    std::memset(static_cast<sqlite3_vtab*>(vt.get()), 0, sizeof(sqlite3_vtab));
    vt->state = static_cast<ModuleState*>(aux);
    vt->path = unquote(argv[3]);
    try {
        try {
            vt->table = DbfTable::open(vt->path, DbfTable::Mode::ReadWrite);
        } catch (const dbf::Error& e) {
            if (e.reason() != dbf::Error::Reason::Io || !DbfTable::exists(vt->path)) throw;
            vt->table = DbfTable::open(vt->path, DbfTable::Mode::ReadOnly); // a read-only file or share
        }
    } catch (const dbf::Error& e) {
        *err = sqlite3_mprintf("%s", e.message().toUtf8().constData());
        lastTableError = std::make_shared<const dbf::Error>(e);
        return SQLITE_ERROR;
    } catch (const std::exception& e) {
        *err = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
    vt->dialect = vt->table.dialect();
    vt->nullFlags = vt->table.nullFlagsOffset();
    vt->recordLength = vt->table.recordLength();
    std::shared_ptr<TableIndexes>& shared = vt->state->tables[vt->stateKey()];
    const bool fresh = !shared;
    if (fresh) shared = std::make_shared<TableIndexes>();
    vt->indexes = shared;
    DbfVtab* self = vt.get();
    vt->table.setWriteObserver([self](const DbfTable::Write& w) { observeWrite(self, w); });
    QByteArray ddl = "CREATE TABLE x(";
    QHash<QString, int> seen;
    for (int i = 0; i < vt->table.fieldCount(); ++i) {
        const FieldDef& f = vt->table.field(i);
        Column c;
        c.field = i;
        c.def = f;
        c.cat = categoryOf(f, vt->dialect);
        const char* type = declaredType(f, c.cat);
        c.textDeclared = std::strcmp(type, "TEXT") == 0;
        vt->columns.push_back(c);
        if (fresh) shared->layout.push_back(ColumnSignature{f.offset, f.width, f.type, f.decimals});
        QString name = f.name;
        const int n = ++seen[name.toUpper()];
        if (n > 1) name += QStringLiteral("_%1").arg(n); // a damaged header may repeat a name
        if (i) ddl += ", ";
        ddl += quoteIdentifier(name) + ' ' + type;
    }
    ddl += ')';
    if (fresh) {
        shared->headerLength = vt->table.headerLength();
        shared->recordLength = vt->recordLength;
        shared->keptFile = KeptIndexes::fileFor(vt->path, shared->headerLength, shared->recordLength);
        takeKept(*shared);
    }
    const int rc = sqlite3_declare_vtab(db, ddl.constData());
    if (rc != SQLITE_OK) {
        *err = sqlite3_mprintf("dbf: cannot declare the columns of %s", vt->path.toUtf8().constData());
        return rc;
    }
    sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
    vt->state->connected.insert(vt->path, vt.get());
    *out = vt.release();
    return SQLITE_OK;
}

void disconnected(DbfVtab* vt) {
    const auto it = vt->state->connected.find(vt->path);
    if (it != vt->state->connected.end() && *it == vt) vt->state->connected.erase(it);
}

int xDisconnect(sqlite3_vtab* tab) {
    auto* vt = static_cast<DbfVtab*>(tab);
    disconnected(vt);
    delete vt;
    return SQLITE_OK;
}

int xDestroy(sqlite3_vtab* tab) {
    auto* vt = static_cast<DbfVtab*>(tab);
    try {
        if (vt->indexes->unsaved) saveKept(*vt->indexes);
    } catch (...) {
        // only a cache: the next process builds the indexes again
    }
    vt->state->tables.remove(vt->stateKey());
    disconnected(vt);
    delete vt;
    return SQLITE_OK;
}

int xBestIndex(sqlite3_vtab* tab, sqlite3_index_info* info) {
    auto* vt = static_cast<DbfVtab*>(tab);
    const double records = double(qMax<qint64>(1, vt->table.knownRecordCount()));

    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.usable && c.iColumn == -1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            info->aConstraintUsage[i].argvIndex = 1;
            if (sqlite3_vtab_in(info, i, -1)) {
                // a list of record numbers, read in one pass
                sqlite3_vtab_in(info, i, 1);
                info->idxNum = 3;
                info->estimatedCost = 10;
                info->estimatedRows = 10;
                return SQLITE_OK;
            }
            info->idxNum = 1;
            info->estimatedCost = 1;
            info->estimatedRows = 1;
            info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
            return SQLITE_OK;
        }
    }

    // Every usable equality goes to xFilter, which reads through the most selective one and checks
    // the others on the records; an IN list comes whole. The estimate is that of the most selective.
    QByteArray plan;
    int argv = 0;
    double rows = records;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ || c.iColumn < 0 ||
            c.iColumn >= int(vt->columns.size()))
            continue;
        const Column& col = vt->columns[size_t(c.iColumn)];
        if (col.cat == Cat::Other) continue;
        if (col.textDeclared) {
            const char* coll = sqlite3_vtab_collation(info, i);
            if (coll && sqlite3_stricmp(coll, "BINARY") != 0) continue;
        }
        info->aConstraintUsage[i].argvIndex = ++argv;
        info->aConstraintUsage[i].omit = 0; // SQLite checks again: the scan may let extra rows through
        const bool list = sqlite3_vtab_in(info, i, -1) != 0;
        if (list) sqlite3_vtab_in(info, i, 1);
        plan += (list ? 'i' : 'e') + QByteArray::number(c.iColumn) + ',';
        const auto known = vt->indexes->distinct.find(c.iColumn);
        double perValue = known != vt->indexes->distinct.end()
                              ? records / double(qMax<quint64>(1, known->second))
                              : std::sqrt(records);
        if (list) perValue *= 10; // a list of a few values
        rows = qMin(rows, perValue);
    }

    bool consumed = false;
    if (info->nOrderBy > 0) {
        bool sortable = true;
        for (int i = 0; i < info->nOrderBy; ++i) {
            const int col = info->aOrderBy[i].iColumn;
            if (col >= int(vt->columns.size()) || (col >= 0 && vt->columns[size_t(col)].cat == Cat::Other))
                sortable = false;
        }
        const bool byRowid = info->nOrderBy == 1 && info->aOrderBy[0].iColumn < 0 && !info->aOrderBy[0].desc;
        if (sortable && (argv > 0 || byRowid)) {
            consumed = true;
            plan += ';';
            for (int i = 0; i < info->nOrderBy; ++i)
                plan += 'o' + QByteArray::number(info->aOrderBy[i].iColumn) +
                        (info->aOrderBy[i].desc ? 'd' : 'a') + ',';
        }
    }
    plan += ";u" + QByteArray::number(quint64(info->colUsed), 16);
    info->orderByConsumed = consumed ? 1 : 0;
    info->idxNum = argv > 0 ? 2 : 0;
    info->idxStr = sqlite3_mprintf("%s", plan.constData());
    info->needToFreeIdxStr = 1;
    rows = qMax(1.0, rows);
    info->estimatedRows = sqlite3_int64(rows);
    info->estimatedCost = argv > 0 ? 20 + rows : records;
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab* tab, sqlite3_vtab_cursor** out) {
    auto* c = new (std::nothrow) DbfCursor;
    if (!c) return SQLITE_NOMEM;
    c->vt = static_cast<DbfVtab*>(tab);
    if (!c->vt->spareTaken) {
        c->vt->spareTaken = c->ownsSpare = true;
        c->store.swap(c->vt->spareStore);
        c->buffer.swap(c->vt->spareBuffer);
        c->chunk.swap(c->vt->spareChunk);
        c->window.swap(c->vt->spareWindow);
    }
    *out = c;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* cur) {
    auto* c = static_cast<DbfCursor*>(cur);
    if (c->ownsSpare && c->store.capacity() <= kMaterializeBudget / 4) {
        c->vt->spareStore.swap(c->store);
        c->vt->spareBuffer.swap(c->buffer);
        c->vt->spareChunk.swap(c->chunk);
        c->vt->spareWindow.swap(c->window);
    }
    if (c->ownsSpare) c->vt->spareTaken = false;
    delete c;
    return SQLITE_OK;
}

bool passesAll(const std::vector<Matcher>& matchers, const DbfVtab* vt, const std::vector<Column>& columns,
               const char* rec) {
    if (rec[0] == '*') return false;
    for (const Matcher& m : matchers)
        if (!matches(m, columns[size_t(m.column)], vt->dialect, rec, vt->nullFlags)) return false;
    return true;
}

// Reads the next record of the file into the chunk; false at the end.
bool streamNext(DbfCursor* c) {
    DbfVtab* vt = c->vt;
    const qint64 len = vt->recordLength;
    for (;;) {
        ++c->rowid;
        if (c->rowid > c->last) return false;
        if (const Projection* p = c->projection.get()) {
            c->current = p->at(c->rowid);
            if (c->current[0] == '*') continue;
            return true;
        }
        if (c->rowid >= c->chunkFirst + c->chunkCount) {
            const qint64 per = qMax<qint64>(1, kChunkBytes / len);
            const qint64 n = qMin(per, c->last - c->rowid + 1);
            c->chunk.resize(n * len);
            c->chunkFirst = c->rowid;
            c->chunkCount = vt->table.readRecords(c->rowid, n, c->chunk.data());
            if (c->chunkCount < 1) return false;
        }
        const char* rec = c->chunk.constData() + (c->rowid - c->chunkFirst) * len;
        if (rec[0] == '*') continue;
        c->current = rec;
        return true;
    }
}

// Positions the cursor on the list entry pos; false at the end.
bool listAt(DbfCursor* c) {
    DbfVtab* vt = c->vt;
    const qint64 len = vt->recordLength;
    for (; c->pos < c->rows.size(); ++c->pos) {
        const qint64 r = c->rows[c->pos];
        if (const Projection* p = c->projection.get()) {
            if (r > p->records()) continue;
            c->current = p->at(r);
            if (!passesAll(c->check, vt, p->columns, c->current)) continue;
        } else if (!c->offsets.empty() && c->offsets[c->pos] >= 0) {
            c->current = c->store.constData() + c->offsets[c->pos];
        } else {
            const char* cached = nullptr;
            if ((r < c->windowFirst || r >= c->windowFirst + c->windowCount) && c->records &&
                (cached = c->records->find(quint32(r)))) {
                c->window.resize(len);
                std::memcpy(c->window.data(), cached, size_t(len));
                c->windowFirst = r;
                c->windowCount = 1;
            }
            if (r < c->windowFirst || r >= c->windowFirst + c->windowCount) {
                // read this record with the following ones of the list that lie close behind it
                qint64 end = r;
                size_t last = c->pos;
                for (size_t j = c->pos + 1; j < c->rows.size() && j < c->pos + 4096; ++j) {
                    const qint64 n = c->rows[j];
                    if (n <= end || n - end > 16 || (n - r + 1) * len > kWindowBytes) break;
                    end = n;
                    last = j;
                }
                c->window.resize((end - r + 1) * len);
                c->windowFirst = r;
                c->windowCount = vt->table.readRecords(r, end - r + 1, c->window.data());
                if (c->windowCount < 1) continue; // gone (file cut short)
                if (c->records)
                    for (size_t j = c->pos; j <= last && qint64(c->rows[j]) < r + c->windowCount; ++j)
                        c->records->put(c->rows[j], c->window.constData() + (c->rows[j] - r) * len, int(len));
            }
            c->current = c->window.constData() + (r - c->windowFirst) * len;
            if (c->current[0] == '*') continue; // deleted since the filter ran
            if (!c->check.empty() && !passesAll(c->check, vt, vt->columns, c->current)) continue;
        }
        c->rowid = r;
        return true;
    }
    return false;
}

// Each byte's place in the order of the texts (by code point, as SQLite's BINARY on UTF-8 orders
// them), from 1; bytes of the same code point share their place.
const std::array<quint16, 256>& orderPlaces() {
    static const std::array<quint16, 256> places = [] {
        std::array<std::pair<char16_t, int>, 256> byPoint;
        for (int b = 0; b < 256; ++b)
            byPoint[size_t(b)] = {codec::codePoint(static_cast<unsigned char>(b)), b};
        std::sort(byPoint.begin(), byPoint.end());
        std::array<quint16, 256> out{};
        quint16 place = 0;
        for (size_t i = 0; i < 256; ++i) {
            if (i == 0 || byPoint[i].first != byPoint[i - 1].first) ++place;
            out[size_t(byPoint[i].second)] = place;
        }
        return out;
    }();
    return places;
}

// The places of the first 7 bytes, so that most comparisons of two texts are one of two numbers;
// a text shorter than 7 bytes is padded with place 0, before every byte.
quint64 textPrefix(const char* p, int n) {
    const std::array<quint16, 256>& places = orderPlaces();
    quint64 prefix = 0;
    for (int i = 0; i < 7; ++i)
        prefix = (prefix << 9) | (i < n ? places[static_cast<unsigned char>(p[i])] : 0);
    return prefix;
}

void fillKey(DbfVtab* vt, const std::vector<Column>& columns, const OrderTerm& t, qint64 recNo,
             const char* rec, QByteArray& arena, SortKey& k) {
    if (t.column < 0) {
        k.i = recNo;
        return;
    }
    const Column& col = columns[size_t(t.column)];
    if (isNullBit(col.def, rec, vt->nullFlags)) {
        k.isNull = true;
        return;
    }
    const char* p = rec + col.def.offset;
    switch (col.cat) {
    case Cat::Text: {
        const int n = codec::trimmedLength(p, col.def.width);
        k.textOffset = quint32(arena.size());
        k.textLength = quint32(n);
        arena.append(p, n);
        k.prefix = textPrefix(p, n);
        break;
    }
    case Cat::Number: {
        const codec::Number n = numberAt(col, vt->dialect, rec, vt->nullFlags);
        k.isNull = n.kind == codec::Number::Null;
        k.isReal = n.kind == codec::Number::Real;
        k.i = n.i;
        k.d = n.d;
        break;
    }
    case Cat::Date:
        k.i = codec::parseDate(p, col.def.width);
        k.isNull = k.i == 0;
        break;
    case Cat::Logical:
        k.i = codec::parseLogical(p[0]);
        k.isNull = k.i < 0;
        break;
    default:
        k.isNull = true;
    }
}

// SQLite's order: NULL first, numbers by value, text by code point (BINARY).
int compareKeys(Cat cat, const SortKey& a, const SortKey& b, const QByteArray& arena) {
    if (a.isNull || b.isNull) return int(b.isNull) - int(a.isNull);
    if (cat == Cat::Text) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
        const auto* x = reinterpret_cast<const unsigned char*>(arena.constData() + a.textOffset);
        const auto* y = reinterpret_cast<const unsigned char*>(arena.constData() + b.textOffset);
        const quint32 n = qMin(a.textLength, b.textLength);
        // the same prefix: the first 7 bytes are of the same code points (and a text shorter than
        // that is as long as the other), so the comparison goes on after them
        for (quint32 i = qMin<quint32>(n, 7); i < n; ++i)
            if (x[i] != y[i]) {
                const char16_t cx = codec::codePoint(x[i]), cy = codec::codePoint(y[i]);
                if (cx != cy) return cx < cy ? -1 : 1;
            }
        return a.textLength == b.textLength ? 0 : (a.textLength < b.textLength ? -1 : 1);
    }
    if (!a.isReal && !b.isReal) return a.i == b.i ? 0 : (a.i < b.i ? -1 : 1);
    const long double x = a.isReal ? a.d : (long double)a.i;
    const long double y = b.isReal ? b.d : (long double)b.i;
    return x == y ? 0 : (x < y ? -1 : 1);
}

void sortRows(DbfCursor* c, const std::vector<OrderTerm>& order) {
    DbfVtab* vt = c->vt;
    const size_t n = c->rows.size();
    const size_t terms = order.size();
    std::vector<SortKey> keys(n * terms);
    QByteArray arena;
    QByteArray buf;
    const std::vector<Column>* columns = &vt->columns;
    auto fill = [&](size_t i, qint64 recNo, const char* rec) {
        for (size_t t = 0; t < terms; ++t)
            fillKey(vt, *columns, order[t], recNo, rec, arena, keys[i * terms + t]);
    };
    if (!c->offsets.empty() &&
        std::all_of(c->offsets.begin(), c->offsets.end(), [](qint64 s) { return s >= 0; })) {
        if (c->layout) columns = &c->layout->columns;
        for (size_t i = 0; i < n; ++i)
            fill(i, c->rows[i], c->store.constData() + c->offsets[i]);
    } else {
        std::vector<quint32> ascending = c->rows; // rows are ascending before the sort
        size_t i = 0;
        scanRows(vt, ascending, buf, [&](qint64 recNo, const char* rec) {
            while (i < n && c->rows[i] < recNo)
                ++i;
            if (i < n && c->rows[i] == recNo) fill(i, recNo, rec);
        });
    }
    std::vector<Cat> cats(terms);
    for (size_t t = 0; t < terms; ++t)
        cats[t] = order[t].column < 0 ? Cat::Number : vt->columns[size_t(order[t].column)].cat;
    std::vector<quint32> perm(n);
    for (size_t i = 0; i < n; ++i)
        perm[i] = quint32(i);
    std::sort(perm.begin(), perm.end(), [&](quint32 a, quint32 b) {
        for (size_t t = 0; t < terms; ++t) {
            int r = compareKeys(cats[t], keys[a * terms + t], keys[b * terms + t], arena);
            if (order[t].desc) r = -r;
            if (r) return r < 0;
        }
        return c->rows[a] < c->rows[b];
    });
    std::vector<quint32> rows(n);
    std::vector<qint64> offsets(c->offsets.empty() ? 0 : n);
    for (size_t i = 0; i < n; ++i) {
        rows[i] = c->rows[perm[i]];
        if (!offsets.empty()) offsets[i] = c->offsets[perm[i]];
    }
    c->rows.swap(rows);
    c->offsets.swap(offsets);
}

// Keeps a record that passed the filter: its number, and its bytes while the budget allows.
void keep(DbfCursor* c, qint64 recNo, const char* rec, bool& materialize) {
    const qint64 len = c->vt->recordLength;
    c->rows.push_back(quint32(recNo));
    if (materialize && c->store.size() + len > kMaterializeBudget) {
        materialize = false;
        c->store.resize(0);
        c->offsets.clear();
    }
    if (materialize) {
        c->offsets.push_back(c->store.size());
        c->store.append(rec, len);
    }
}

// Keeps the given records (ascending) that pass the filter, reading neighbours together straight
// into the cursor's store while the budget allows.
template <typename Passes>
void keepCandidates(DbfCursor* c, const std::vector<quint32>& rows, Passes passes, bool& materialize,
                    const Projection* narrowTo) {
    DbfVtab* vt = c->vt;
    const qint64 len = vt->recordLength;
    if (narrowTo) {
        // only the statement's fields of each record kept, the records read into one buffer
        forEachRun(rows, len, [&](size_t i, size_t j) {
            const qint64 first = rows[i];
            const qint64 n = qint64(rows[j - 1]) - first + 1;
            c->buffer.resize(n * len);
            const qint64 got = vt->table.readRecords(first, n, c->buffer.data());
            for (size_t k = i; k < j; ++k) {
                const char* rec = c->buffer.constData() + (qint64(rows[k]) - first) * len;
                if (qint64(rows[k]) - first >= got || !passes(rec)) continue;
                c->rows.push_back(rows[k]);
                if (!materialize) continue;
                const qsizetype at = c->store.size();
                if (at + narrowTo->width > kMaterializeBudget) {
                    materialize = false;
                    c->store.resize(0);
                    c->offsets.clear();
                    continue;
                }
                c->store.resize(at + narrowTo->width);
                narrowTo->narrow(rec, c->store.data() + at);
                c->offsets.push_back(at);
            }
        });
        return;
    }
    forEachRun(rows, len, [&](size_t i, size_t j) {
        const qint64 first = rows[i];
        const qint64 n = qint64(rows[j - 1]) - first + 1;
        if (materialize && c->store.size() + n * len > kMaterializeBudget) {
            materialize = false;
            c->store.resize(0);
            c->offsets.clear();
        }
        QByteArray& into = materialize ? c->store : c->buffer;
        const qint64 at = materialize ? c->store.size() : 0;
        into.resize(at + n * len);
        const qint64 got = vt->table.readRecords(first, n, into.data() + at);
        for (size_t k = i; k < j; ++k) {
            const qint64 offset = at + (qint64(rows[k]) - first) * len;
            if (qint64(rows[k]) - first < got && passes(into.constData() + offset)) {
                c->rows.push_back(rows[k]);
                if (materialize) c->offsets.push_back(offset);
            }
        }
    });
}

// Builds the indexes of the given columns in one pass over the file, and keeps the records that
// pass the filter on the way.
template <typename Passes>
void buildIndexes(DbfCursor* c, const std::vector<int>& columns, qint64 count, Passes passes,
                  bool& materialize, quint64 projected) {
    DbfVtab* vt = c->vt;
    TableIndexes& t = *vt->indexes;
    std::shared_ptr<Projection> p =
        projected ? std::make_shared<Projection>(vt->columns, projected) : nullptr;
    if (p) p->bytes.reserve(count * p->width);
    std::vector<ColumnIndexBuilder> built(columns.size());
    scanAll(vt, count, c->buffer, [&](qint64 recNo, const char* rec) {
        if (p) p->add(rec);
        if (recNo == count) t.last = QByteArray(rec, vt->recordLength);
        if (rec[0] == '*') return;
        for (size_t k = 0; k < columns.size(); ++k) {
            quint64 key;
            if (keyAt(vt->columns[size_t(columns[k])], vt->dialect, rec, vt->nullFlags, &key))
                built[k].add(key, quint32(recNo));
        }
        if (passes(rec)) keep(c, recNo, rec, materialize);
    });
    for (size_t k = 0; k < columns.size(); ++k) {
        ColumnIndex& index = t.columns[columns[k]];
        index = built[k].finish();
        t.distinct[columns[k]] = index.distinct();
    }
    if (p && p->records() == count) t.projection = std::move(p);
    saveKept(t); // the whole file was read for them: the next process starts from them
}

// A projection of the given columns made by one pass over the file.
void project(DbfCursor* c, quint64 mask, qint64 count) {
    DbfVtab* vt = c->vt;
    auto p = std::make_shared<Projection>(vt->columns, mask);
    p->bytes.reserve(count * p->width);
    scanAll(vt, count, c->buffer, [&](qint64 recNo, const char* rec) {
        p->add(rec);
        if (recNo == count) vt->indexes->last = QByteArray(rec, vt->recordLength);
    });
    if (p->records() == count) vt->indexes->projection = std::move(p);
}

// Whether a projection of the records can hold the columns (a bit per column, the last for all
// from 63 on).
bool projectable(const DbfVtab* vt, quint64 mask, qint64 records) {
    if (vt->nullFlags || (mask >> 63)) return false;
    int width = 1;
    for (size_t i = 0; i < vt->columns.size() && i < 63; ++i)
        if (mask & (quint64(1) << i)) {
            if (vt->columns[i].cat == Cat::Other) return false;
            width += vt->columns[i].def.width;
        }
    return width <= Projection::kMaxWidth && width * records <= Projection::kMaxBytes;
}

// The columns of a new projection: those asked for, with the present projection's when all fit.
quint64 widened(const DbfVtab* vt, const TableIndexes& t, quint64 want, qint64 records) {
    const quint64 both = want | (t.projection ? t.projection->mask : 0);
    return projectable(vt, both, records) ? both : want;
}

bool covers(const TableIndexes& t, quint64 want, qint64 records) {
    return t.projection && (want & ~t.projection->mask) == 0 && t.projection->records() == records;
}

int xFilter(sqlite3_vtab_cursor* cur, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
    auto* c = static_cast<DbfCursor*>(cur);
    DbfVtab* vt = c->vt;
    return guarded(vt, [&]() -> int {
        c->eof = true;
        c->streaming = false;
        c->rows.clear();
        c->offsets.clear();
        c->check.clear();
        c->projection.reset();
        c->layout.reset();
        c->records = nullptr;
        c->store.resize(0);
        c->pos = 0;
        c->windowFirst = c->windowCount = 0;
        c->chunkFirst = c->chunkCount = 0;
        // the stamp before the header and the header before the records: what the indexes
        // remember of the file is never newer than what they hold
        const qint64 readAtMs = nowMs(); // before the stamp: a write after it may not show in it
        const SharedFile::Stamp now = vt->table.fileStamp();
        vt->table.refresh(); // rows appended elsewhere are seen; a changed layout fails here
        const qint64 count = vt->table.knownRecordCount();

        if (idxNum == 1 || idxNum == 3) {
            auto take = [&](sqlite3_value* v) {
                qint64 r = 0;
                if (sqlite3_value_type(v) == SQLITE_INTEGER)
                    r = sqlite3_value_int64(v);
                else if (const double d = sqlite3_value_double(v);
                         sqlite3_value_type(v) == SQLITE_FLOAT && std::trunc(d) == d && std::fabs(d) < 4e9)
                    r = qint64(d);
                else if (sqlite3_value_type(v) == SQLITE_TEXT)
                    r = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)))
                            .trimmed()
                            .toLongLong();
                if (r >= 1 && r <= count) c->rows.push_back(quint32(r));
            };
            // through the records kept from the statements before while the file is as it was
            RecordCache& kept = vt->indexes->recordCache;
            const quint16 changes = vt->table.changeCount();
            if (!(kept.records >= 0 && kept.stamp == now && kept.changes == changes &&
                  kept.records == count)) {
                kept.clear();
                kept.stamp = now;
                kept.changes = changes;
                kept.records = count;
                kept.readAtMs = readAtMs;
            }
            // read within the resolution of the file's time after a write: proves nothing, kept not
            if (kept.readAtMs >= now.mtimeNs / 1000000 + kTimeResolutionMs)
                c->records = &kept;
            else
                kept.clear();
            if (idxNum == 1) {
                take(argv[0]);
            } else {
                sqlite3_value* v = nullptr;
                int rc = sqlite3_vtab_in_first(argv[0], &v);
                for (; rc == SQLITE_OK && v; rc = sqlite3_vtab_in_next(argv[0], &v))
                    take(v);
                if (rc != SQLITE_OK && rc != SQLITE_DONE) return rc;
                std::sort(c->rows.begin(), c->rows.end());
                c->rows.erase(std::unique(c->rows.begin(), c->rows.end()), c->rows.end());
            }
            c->eof = !listAt(c);
            return SQLITE_OK;
        }

        std::vector<std::pair<int, bool>> eqColumns; // (column, a whole IN list)
        quint64 used = ~quint64(0);                  // the columns the statement reads
        std::vector<OrderTerm> order;
        for (const char* p = idxStr ? idxStr : ""; *p;) {
            const char tag = *p++;
            if (tag == ';' || tag == ',') continue;
            char* end = nullptr;
            if (tag == 'u') {
                used = std::strtoull(p, &end, 16);
                p = end;
                continue;
            }
            const long col = std::strtol(p, &end, 10);
            p = end;
            if (tag == 'e' || tag == 'i') eqColumns.emplace_back(int(col), tag == 'i');
            if (tag == 'o') {
                OrderTerm t;
                t.column = int(col);
                t.desc = *p == 'd';
                if (*p) ++p;
                order.push_back(t);
            }
        }
        std::vector<Matcher> matchers;
        for (size_t k = 0; k < eqColumns.size() && int(k) < argc; ++k) {
            const auto [column, list] = eqColumns[k];
            const Column& col = vt->columns[size_t(column)];
            Matcher m;
            m.column = column;
            bool usable = true;
            auto take = [&](sqlite3_value* v) {
                MatchValue value;
                const MatchArg how = makeValue(col, v, &value);
                if (how == MatchArg::NotUsable) usable = false;
                if (how == MatchArg::Usable) m.values.push_back(std::move(value));
            };
            if (list) {
                sqlite3_value* v = nullptr;
                int rc = sqlite3_vtab_in_first(argv[k], &v);
                for (; rc == SQLITE_OK && v; rc = sqlite3_vtab_in_next(argv[k], &v))
                    take(v);
                if (rc != SQLITE_OK && rc != SQLITE_DONE) return rc;
            } else {
                take(argv[k]);
            }
            if (!usable) continue;                  // SQLite's own check does it
            if (m.values.empty()) return SQLITE_OK; // eof: no value can match
            std::sort(m.values.begin(), m.values.end(),
                      [](const MatchValue& a, const MatchValue& b) { return a.key < b.key; });
            matchers.push_back(std::move(m));
        }
        const bool sorted = !order.empty() && !(order.size() == 1 && order[0].column < 0 && !order[0].desc);

        if (matchers.empty() && !sorted) {
            if (projectable(vt, used, count)) {
                // a narrow statement over the whole table reads it from memory (made now, when
                // missing: the statement reads every record anyway)
                bringUpToDate(vt, now, vt->table.changeCount(), count, readAtMs);
                TableIndexes& t = *vt->indexes;
                if (!covers(t, used, count)) project(c, widened(vt, t, used, count), count);
                if (covers(t, used, count)) c->projection = t.projection;
            }
            c->streaming = true;
            c->last = count;
            c->rowid = 0;
            c->eof = !streamNext(c);
            return SQLITE_OK;
        }

        auto passes = [&](const char* rec) { return passesAll(matchers, vt, vt->columns, rec); };
        bool materialize = true;
        if (!matchers.empty()) {
            bringUpToDate(vt, now, vt->table.changeCount(), count, readAtMs);
            TableIndexes& t = *vt->indexes;
            // the matcher with the fewest candidates among the indexed columns
            const Matcher* best = nullptr;
            size_t fewest = 0;
            std::vector<int> missing;
            for (const Matcher& m : matchers) {
                loadKept(t, m.column);
                const ColumnIndex* index = indexOf(t, m.column);
                if (!index) {
                    if (std::find(missing.begin(), missing.end(), m.column) == missing.end())
                        missing.push_back(m.column);
                    continue;
                }
                size_t n = 0;
                for (const MatchValue& v : m.values)
                    n += index->count(v.key);
                if (!best || n < fewest) {
                    best = &m;
                    fewest = n;
                }
            }
            // the columns of a narrow statement, which a projection can hold
            quint64 want = used;
            for (const Matcher& m : matchers)
                want |= quint64(1) << qMin(m.column, 63);
            const bool narrow = !sorted && projectable(vt, want, count);
            // an index the others lack is built when the known ones leave too much to read
            const size_t enough = size_t(qMax<qint64>(256, count / 64));
            std::vector<quint32> candidates;
            if (!(missing.empty() || (best && fewest <= enough)) ||
                !gatherCandidates(t, best->column, best->values, count, fewest, &candidates)) {
                if (best && std::find(missing.begin(), missing.end(), best->column) == missing.end() &&
                    !indexOf(t, best->column))
                    missing.push_back(best->column); // its kept records could not be read
                buildIndexes(c, missing, count, passes, materialize,
                             narrow ? widened(vt, t, want, count) : 0);
            } else {
                std::sort(candidates.begin(), candidates.end());
                candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
                if (sorted) {
                    // a narrow statement keeps only its fields of the rows it sorts
                    std::shared_ptr<const Projection> narrowTo =
                        projectable(vt, want, 0) ? std::make_shared<const Projection>(vt->columns, want)
                                                 : nullptr;
                    keepCandidates(c, candidates, passes, materialize, narrowTo.get());
                    if (materialize) c->layout = std::move(narrowTo);
                } else {
                    // a pass over the whole file for the copy, from the second such statement of
                    // one value on (the list of a month, asked again and again): a process that asks
                    // once (fornixa-cli) reads only the candidates, and so does a lookup of a list of
                    // keys (the members of a month's applications, a batch at a time), a one-off
                    if (narrow && !covers(t, want, count) && candidates.size() >= kProjectFrom &&
                        best->values.size() == 1 && ++t.narrowStatements > 1)
                        project(c, widened(vt, t, want, count), count);
                    if (narrow && covers(t, want, count)) c->projection = t.projection;
                    // checked as they are delivered, each while its bytes are fresh in the cache
                    c->rows = std::move(candidates);
                    c->check = std::move(matchers);
                    c->eof = !listAt(c);
                    return SQLITE_OK;
                }
            }
        } else {
            scanAll(vt, count, c->buffer, [&](qint64 recNo, const char* rec) {
                if (passes(rec)) keep(c, recNo, rec, materialize);
            });
        }
        if (!materialize) c->offsets.clear();
        if (sorted) sortRows(c, order);
        c->eof = !listAt(c);
        return SQLITE_OK;
    });
}

int xNext(sqlite3_vtab_cursor* cur) {
    auto* c = static_cast<DbfCursor*>(cur);
    return guarded(c->vt, [&]() -> int {
        if (c->streaming) {
            c->eof = !streamNext(c);
        } else {
            ++c->pos;
            c->eof = !listAt(c);
        }
        return SQLITE_OK;
    });
}

int xEof(sqlite3_vtab_cursor* cur) {
    return static_cast<DbfCursor*>(cur)->eof ? 1 : 0;
}

int xRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
    *rowid = static_cast<DbfCursor*>(cur)->rowid;
    return SQLITE_OK;
}

void resultVariant(sqlite3_context* ctx, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_result_int(ctx, v.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        sqlite3_result_int64(ctx, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_result_double(ctx, v.toDouble());
        return;
    case QMetaType::QDate:
        sqlite3_result_text(ctx, v.toDate().toString(Qt::ISODate).toUtf8().constData(), -1, SQLITE_TRANSIENT);
        return;
    case QMetaType::QDateTime:
        sqlite3_result_text(
            ctx, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8().constData(), -1,
            SQLITE_TRANSIENT);
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    }
}

int xColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
    auto* c = static_cast<DbfCursor*>(cur);
    DbfVtab* vt = c->vt;
    if (sqlite3_vtab_nochange(ctx)) return SQLITE_OK; // an UPDATE that leaves this column alone
    if (i < 0 || i >= int(vt->columns.size()) || !c->current) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    const Projection* narrow = c->projection ? c->projection.get() : c->layout.get();
    if (narrow && (i >= 63 || !((narrow->mask >> i) & 1))) {
        // SQLite asks only for the columns the statement uses, which the copy holds
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    const Column& col = narrow ? narrow->columns[size_t(i)] : vt->columns[size_t(i)];
    const char* rec = c->current;
    if (isNullBit(col.def, rec, vt->nullFlags)) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    const char* p = rec + col.def.offset;
    switch (col.cat) {
    case Cat::Text: {
        const int n = codec::trimmedLength(p, col.def.width);
        bool ascii = true;
        for (int k = 0; k < n && ascii; ++k)
            ascii = static_cast<unsigned char>(p[k]) < 0x80;
        if (ascii) {
            sqlite3_result_text(ctx, p, n, SQLITE_TRANSIENT);
        } else {
            c->text.resize(0); // its room kept for the next text
            codec::appendUtf8(c->text, p, n);
            sqlite3_result_text(ctx, c->text.constData(), int(c->text.size()), SQLITE_TRANSIENT);
        }
        return SQLITE_OK;
    }
    case Cat::Number: {
        const codec::Number n = numberAt(col, vt->dialect, rec, vt->nullFlags);
        if (n.kind == codec::Number::Integer)
            sqlite3_result_int64(ctx, n.i);
        else if (n.kind == codec::Number::Real)
            sqlite3_result_double(ctx, n.d);
        else
            sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    case Cat::Date: {
        const int v = codec::parseDate(p, col.def.width);
        if (!v) {
            sqlite3_result_null(ctx);
            return SQLITE_OK;
        }
        const char t[10] = {p[0], p[1], p[2], p[3], '-', p[4], p[5], '-', p[6], p[7]};
        sqlite3_result_text(ctx, t, 10, SQLITE_TRANSIENT);
        return SQLITE_OK;
    }
    case Cat::Logical: {
        const int l = codec::parseLogical(p[0]);
        if (l < 0)
            sqlite3_result_null(ctx);
        else
            sqlite3_result_int(ctx, l);
        return SQLITE_OK;
    }
    default:
        resultVariant(ctx, vt->table.decode(rec, col.field));
        return SQLITE_OK;
    }
}

// A value from SQL for a column, as the dBase engine takes it; wrong kinds are refused here.
QVariant fromSql(DbfVtab* vt, const Column& col, sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                 sqlite3_value_bytes(v));
    default:
        if (col.def.type == 'Q')
            return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        throw dbf::Error(dbf::Error::Reason::BadValue, vt->path,
                         QStringLiteral("column %1 does not take a BLOB").arg(col.def.name));
    }
}

// Before a statement's first write: the table's state in the folder's journal, its write lock held
// to the statement's end. Flushed to the system, not to the disk: a statement survives a kill.
void journalStatement(DbfVtab* vt) {
    if (vt->journal || !vt->inTransaction) return;
    const QString folder = QFileInfo(vt->path).absolutePath();
    if (dbf::Transaction::underWay(folder)) return;
    auto tx = std::make_unique<dbf::Transaction>(folder, QStringLiteral("O instructiune SQL"),
                                                 dbf::Transaction::Flush::ToSystem);
    tx->table(vt->path);
    vt->journal = std::move(tx);
}

int xUpdate(sqlite3_vtab* tab, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    auto* vt = static_cast<DbfVtab*>(tab);
    return guarded(vt, [&]() -> int {
        journalStatement(vt);
        if (argc == 1) {
            vt->table.markDeleted(sqlite3_value_int64(argv[0]));
            return SQLITE_OK;
        }
        const int n = int(vt->columns.size());
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            if (sqlite3_value_type(argv[1]) != SQLITE_NULL) {
                setError(vt,
                         vt->path + QStringLiteral(": the rowid is the record number and cannot be chosen"));
                return SQLITE_CONSTRAINT;
            }
            QVariantList values;
            values.reserve(n);
            for (int i = 0; i < n && 2 + i < argc; ++i)
                values.append(fromSql(vt, vt->columns[size_t(i)], argv[2 + i]));
            *rowid = vt->table.append(values);
            return SQLITE_OK;
        }
        const qint64 from = sqlite3_value_int64(argv[0]);
        if (sqlite3_value_type(argv[1]) != SQLITE_INTEGER || sqlite3_value_int64(argv[1]) != from) {
            setError(vt, vt->path + QStringLiteral(": the rowid is the record number and cannot change"));
            return SQLITE_CONSTRAINT;
        }
        QList<std::pair<int, QVariant>> changes;
        for (int i = 0; i < n && 2 + i < argc; ++i) {
            if (sqlite3_value_nochange(argv[2 + i])) continue;
            changes.append({vt->columns[size_t(i)].field, fromSql(vt, vt->columns[size_t(i)], argv[2 + i])});
        }
        if (!changes.isEmpty()) vt->table.update(from, changes);
        return SQLITE_OK;
    });
}

// A statement (or a transaction) over the table: the writes of this connection are logged as they
// are made and undone when it fails. Writes of other programs are never touched.
int xBegin(sqlite3_vtab* tab) {
    auto* vt = static_cast<DbfVtab*>(tab);
    vt->inTransaction = true;
    vt->undo.clear();
    vt->savepoints.clear();
    return SQLITE_OK;
}

int xSync(sqlite3_vtab*) {
    return SQLITE_OK; // every write is in the file already
}

int xCommit(sqlite3_vtab* tab) {
    auto* vt = static_cast<DbfVtab*>(tab);
    vt->inTransaction = false;
    vt->undo.clear();
    vt->savepoints.clear();
    std::unique_ptr<dbf::Transaction> journal = std::move(vt->journal);
    return guarded(vt, [&]() -> int {
        if (journal) journal->commit();
        return SQLITE_OK;
    });
}

int xRollback(sqlite3_vtab* tab) {
    auto* vt = static_cast<DbfVtab*>(tab);
    vt->inTransaction = false;
    vt->savepoints.clear();
    std::unique_ptr<dbf::Transaction> journal = std::move(vt->journal);
    return guarded(vt, [&]() -> int {
        if (journal) {
            // the statement's own change: the journal puts the table back as it found it, to the
            // byte (its header's date and change count too), whatever the statement wrote before
            // it was refused; nobody else wrote meanwhile, the table's write lock was ours
            vt->undo.clear();
            vt->indexes->drop();
            journal->rollback();
            return SQLITE_OK;
        }
        undoFrom(vt, 0);
        // the table is as before again: the journal has nothing left to undo
        if (journal) journal->commit();
        return SQLITE_OK;
    });
}

int xSavepoint(sqlite3_vtab* tab, int n) {
    auto* vt = static_cast<DbfVtab*>(tab);
    while (!vt->savepoints.empty() && vt->savepoints.back().first >= n)
        vt->savepoints.pop_back();
    vt->savepoints.emplace_back(n, vt->undo.size());
    return SQLITE_OK;
}

int xRelease(sqlite3_vtab* tab, int n) {
    auto* vt = static_cast<DbfVtab*>(tab);
    while (!vt->savepoints.empty() && vt->savepoints.back().first >= n)
        vt->savepoints.pop_back();
    return SQLITE_OK;
}

int xRollbackTo(sqlite3_vtab* tab, int n) {
    auto* vt = static_cast<DbfVtab*>(tab);
    // back to the oldest mark at or above the savepoint (it stays open); none at all: this table
    // joined after it, so all of its writes go
    size_t from = vt->savepoints.empty() ? 0 : vt->undo.size();
    for (const auto& [level, steps] : vt->savepoints)
        if (level >= n) {
            from = steps;
            break;
        }
    while (!vt->savepoints.empty() && vt->savepoints.back().first > n)
        vt->savepoints.pop_back();
    return guarded(vt, [&]() -> int {
        undoFrom(vt, from);
        return SQLITE_OK;
    });
}

sqlite3_module makeModule() {
    sqlite3_module m{};
    m.iVersion = 2;
    m.xCreate = xConnect;
    m.xConnect = xConnect;
    m.xBestIndex = xBestIndex;
    m.xDisconnect = xDisconnect;
    m.xDestroy = xDestroy;
    m.xOpen = xOpen;
    m.xClose = xClose;
    m.xFilter = xFilter;
    m.xNext = xNext;
    m.xEof = xEof;
    m.xColumn = xColumn;
    m.xRowid = xRowid;
    m.xUpdate = xUpdate;
    m.xBegin = xBegin;
    m.xSync = xSync;
    m.xCommit = xCommit;
    m.xRollback = xRollback;
    m.xSavepoint = xSavepoint;
    m.xRelease = xRelease;
    m.xRollbackTo = xRollbackTo;
    return m;
}

const sqlite3_module kModule = makeModule();

} // namespace

std::shared_ptr<const dbf::Error> takeTableError() {
    return std::exchange(lastTableError, nullptr);
}

namespace {

// The module's state of each connection it is registered with.
QMutex statesLock;
QHash<sqlite3*, ModuleState*>& states() {
    static QHash<sqlite3*, ModuleState*> all;
    return all;
}

} // namespace

void DbfModule::registerWith(sqlite3* db) {
    auto* state = new ModuleState;
    const int rc = sqlite3_create_module_v2(db, "dbf", &kModule, state, [](void* p) {
        auto* s = static_cast<ModuleState*>(p);
        {
            const QMutexLocker lock(&statesLock);
            for (auto it = states().begin(); it != states().end();)
                it = it.value() == s ? states().erase(it) : std::next(it);
        }
        delete s;
    });
    if (rc != SQLITE_OK)
        throw Error(rc, QStringLiteral("cannot register the dbf module: ") +
                            QString::fromUtf8(sqlite3_errmsg(db)));
    const QMutexLocker lock(&statesLock);
    states().insert(db, state);
}

namespace {

DbfVtab* connectedVtab(sqlite3* db, const QString& path) {
    ModuleState* state = nullptr;
    {
        const QMutexLocker lock(&statesLock);
        state = states().value(db);
    }
    return state ? state->connected.value(path) : nullptr;
}

} // namespace

dbf::DbfTable* DbfModule::connectedTable(sqlite3* db, const QString& path) {
    DbfVtab* vt = connectedVtab(db, path);
    return vt ? &vt->table : nullptr;
}

bool DbfModule::hasCurrentIndex(sqlite3* db, const QString& path, const QString& column) {
    DbfVtab* vt = connectedVtab(db, path);
    if (!vt) return false;
    const int c = vt->table.fieldIndex(column);
    const TableIndexes& t = *vt->indexes;
    if (c < 0 || t.records < 0) return false;
    const std::vector<int> kept = t.kept ? t.kept->columns() : std::vector<int>{};
    if (!t.columns.count(c) && !t.partial.count(c) && std::find(kept.begin(), kept.end(), c) == kept.end())
        return false;
    // as the next statement will find it (bringUpToDate): kept by another process only when read
    // late enough after the file's last change, and the same file since, with records appended at most
    if (t.kept && !t.keptChecked && t.readAtMs < t.stamp.mtimeNs / 1000000 + kTimeResolutionMs) return false;
    try {
        const SharedFile::Stamp now = vt->table.fileStamp();
        vt->table.refresh();
        return now.device == t.stamp.device && now.inode == t.stamp.inode && now.size >= t.stamp.size &&
               vt->table.changeCount() == t.changes && vt->table.knownRecordCount() >= t.records;
    } catch (const dbf::Error&) {
        return false;
    }
}

} // namespace fx::sql
