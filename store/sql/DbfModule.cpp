#include "store/sql/DbfModule.h"

#include "base/Cp1250.h"
#include "platform/SharedFile.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/FieldCodec.h"
#include "store/sql/SqlError.h"

#include <QDateTime>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
constexpr qint64 kMaterializeBudget = 64 << 20; // bytes of records a cursor keeps in memory
constexpr qint64 kRacyMs = 100; // an index built this close to the file's last change is not trusted later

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

// An equality constraint applied while reading: a row passes when the column may equal the value.
struct Matcher {
    int column = 0;
    quint64 key = 0;
    QByteArray text;      // Text: the value in Windows-1250
    codec::Number number; // Number
    int small = 0;        // Date: yyyymmdd; Logical: 0/1
};

enum class MatchArg { Usable, NotUsable, MatchesNothing };

MatchArg makeMatcher(const Column& c, int column, sqlite3_value* v, Matcher* m) {
    m->column = column;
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
    case Cat::Number:
        if (t == SQLITE_INTEGER) {
            m->number.kind = codec::Number::Integer;
            m->number.i = sqlite3_value_int64(v);
        } else if (t == SQLITE_FLOAT) {
            m->number.kind = codec::Number::Real;
            m->number.d = sqlite3_value_double(v);
        } else {
            return MatchArg::NotUsable;
        }
        m->key = numberKey(m->number);
        return MatchArg::Usable;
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
    case Cat::Logical:
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v);
            if (d != 0 && d != 1) return MatchArg::MatchesNothing;
            m->small = int(d);
            m->key = quint64(m->small);
            return MatchArg::Usable;
        }
        return MatchArg::NotUsable;
    default:
        return MatchArg::NotUsable;
    }
}

bool matches(const Matcher& m, const Column& c, Dialect dialect, const char* rec, int nullFlags) {
    if (isNullBit(c.def, rec, nullFlags)) return false;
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

// value -> rows of one column, for the equality constraints; valid while the file's stamp is.
struct ColumnIndex {
    SharedFile::Stamp stamp;
    bool racy = false;
    qint64 records = 0;
    quint64 distinct = 1;
    std::vector<std::pair<quint64, quint32>> entries; // (key, record number), sorted
};

struct OrderTerm {
    int column = -1; // -1: rowid
    bool desc = false;
};

struct SortKey {
    qint64 i = 0;
    double d = 0;
    quint32 textOffset = 0;
    quint32 textLength = 0;
    bool isNull = false;
    bool isReal = false;
};

// What outlives a table's connection: SQLite disconnects virtual tables whenever the schema
// changes and connects them again when next used; the indexes are kept here, by file and column.
struct ModuleState {
    QHash<QString, std::shared_ptr<ColumnIndex>> indexes;
};

struct DbfVtab : sqlite3_vtab {
    ModuleState* state = nullptr;
    QString path;
    DbfTable table;
    std::vector<Column> columns;
    Dialect dialect = Dialect::Dbase;
    int nullFlags = 0;
    int recordLength = 0;

    QString indexKey(int column) const {
        return path + QLatin1Char('|') + QString::number(column) + QLatin1Char('|') +
               QString::number(table.headerLength()) + QLatin1Char('|') + QString::number(recordLength);
    }
    std::shared_ptr<ColumnIndex> index(int column) const { return state->indexes.value(indexKey(column)); }
    void forgetIndexes() {
        for (auto it = state->indexes.begin(); it != state->indexes.end();)
            it = it.key().startsWith(path + QLatin1Char('|')) ? state->indexes.erase(it) : std::next(it);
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

    QHash<int, std::shared_ptr<ColumnIndex>> used; // indexes of this statement's earlier filters
    QByteArray text;                               // scratch for xColumn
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

// Calls f(recNo, raw) for the given records (ascending), reading neighbours together.
template <typename F> void scanRows(DbfVtab* vt, const std::vector<quint32>& rows, QByteArray& buf, F f) {
    const qint64 len = vt->recordLength;
    const qint64 maxRun = qMax<qint64>(1, kChunkBytes / len);
    size_t i = 0;
    while (i < rows.size()) {
        size_t j = i + 1;
        while (j < rows.size() && rows[j] - rows[j - 1] <= 16 && rows[j] - rows[i] < quint32(maxRun))
            ++j;
        const qint64 first = rows[i];
        const qint64 n = qint64(rows[j - 1]) - first + 1;
        buf.resize(n * len);
        const qint64 got = vt->table.readRecords(first, n, buf.data());
        for (size_t k = i; k < j; ++k)
            if (qint64(rows[k]) - first < got) f(qint64(rows[k]), buf.constData() + (rows[k] - first) * len);
        i = j;
    }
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
        QString name = f.name;
        const int n = ++seen[name.toUpper()];
        if (n > 1) name += QStringLiteral("_%1").arg(n); // a damaged header may repeat a name
        if (i) ddl += ", ";
        ddl += quoteIdentifier(name) + ' ' + type;
    }
    ddl += ')';
    const int rc = sqlite3_declare_vtab(db, ddl.constData());
    if (rc != SQLITE_OK) {
        *err = sqlite3_mprintf("dbf: cannot declare the columns of %s", vt->path.toUtf8().constData());
        return rc;
    }
    sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
    *out = vt.release();
    return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab* tab) {
    delete static_cast<DbfVtab*>(tab);
    return SQLITE_OK;
}

int xDestroy(sqlite3_vtab* tab) {
    auto* vt = static_cast<DbfVtab*>(tab);
    vt->forgetIndexes();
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
            info->idxNum = 1;
            info->estimatedCost = 1;
            info->estimatedRows = 1;
            info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
            return SQLITE_OK;
        }
    }

    QByteArray plan;
    int argv = 0;
    double rows = records;
    int firstEq = -1;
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
        plan += 'e' + QByteArray::number(c.iColumn) + ',';
        if (firstEq < 0) {
            firstEq = c.iColumn;
            const auto known = vt->index(c.iColumn);
            rows = known ? records / double(known->distinct) : std::sqrt(records);
        } else {
            rows /= 10;
        }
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
    *out = c;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* cur) {
    delete static_cast<DbfCursor*>(cur);
    return SQLITE_OK;
}

// Reads the next record of the file into the chunk; false at the end.
bool streamNext(DbfCursor* c) {
    DbfVtab* vt = c->vt;
    const qint64 len = vt->recordLength;
    for (;;) {
        ++c->rowid;
        if (c->rowid > c->last) return false;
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
        if (!c->offsets.empty() && c->offsets[c->pos] >= 0) {
            c->current = c->store.constData() + c->offsets[c->pos];
        } else {
            if (r < c->windowFirst || r >= c->windowFirst + c->windowCount) {
                // read this record with the following ones of the list that lie close behind it
                qint64 end = r;
                for (size_t j = c->pos + 1; j < c->rows.size() && j < c->pos + 4096; ++j) {
                    const qint64 n = c->rows[j];
                    if (n <= end || n - end > 16 || (n - r + 1) * len > kChunkBytes) break;
                    end = n;
                }
                c->window.resize((end - r + 1) * len);
                c->windowFirst = r;
                c->windowCount = vt->table.readRecords(r, end - r + 1, c->window.data());
                if (c->windowCount < 1) continue; // gone (file cut short)
            }
            c->current = c->window.constData() + (r - c->windowFirst) * len;
            if (c->current[0] == '*') continue; // deleted since the filter ran
        }
        c->rowid = r;
        return true;
    }
    return false;
}

void fillKey(DbfVtab* vt, const OrderTerm& t, qint64 recNo, const char* rec, QByteArray& arena, SortKey& k) {
    if (t.column < 0) {
        k.i = recNo;
        return;
    }
    const Column& col = vt->columns[size_t(t.column)];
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
        const auto* x = reinterpret_cast<const unsigned char*>(arena.constData() + a.textOffset);
        const auto* y = reinterpret_cast<const unsigned char*>(arena.constData() + b.textOffset);
        const quint32 n = qMin(a.textLength, b.textLength);
        for (quint32 i = 0; i < n; ++i)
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
    auto fill = [&](size_t i, qint64 recNo, const char* rec) {
        for (size_t t = 0; t < terms; ++t)
            fillKey(vt, order[t], recNo, rec, arena, keys[i * terms + t]);
    };
    if (!c->offsets.empty() &&
        std::all_of(c->offsets.begin(), c->offsets.end(), [](qint64 s) { return s >= 0; })) {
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
        c->store.clear();
        c->offsets.clear();
    }
    if (materialize) {
        c->offsets.push_back(c->store.size());
        c->store.append(rec, len);
    }
}

std::shared_ptr<ColumnIndex> freshIndex(DbfCursor* c, int column, const SharedFile::Stamp& now) {
    if (const auto it = c->used.constFind(column); it != c->used.cend() && (*it)->stamp == now) return *it;
    if (auto known = c->vt->index(column); known && known->stamp == now && !known->racy) return known;
    return nullptr;
}

int xFilter(sqlite3_vtab_cursor* cur, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
    auto* c = static_cast<DbfCursor*>(cur);
    DbfVtab* vt = c->vt;
    return guarded(vt, [&]() -> int {
        c->eof = true;
        c->streaming = false;
        c->rows.clear();
        c->offsets.clear();
        c->store.clear();
        c->pos = 0;
        c->windowFirst = c->windowCount = 0;
        c->chunkFirst = c->chunkCount = 0;
        vt->table.refresh(); // rows appended elsewhere are seen; a changed layout fails here
        const qint64 count = vt->table.knownRecordCount();

        if (idxNum == 1) {
            sqlite3_value* v = argv[0];
            qint64 r = 0;
            if (sqlite3_value_type(v) == SQLITE_INTEGER)
                r = sqlite3_value_int64(v);
            else if (const double d = sqlite3_value_double(v);
                     sqlite3_value_type(v) == SQLITE_FLOAT && std::trunc(d) == d && std::fabs(d) < 4e9)
                r = qint64(d);
            else if (sqlite3_value_type(v) == SQLITE_TEXT)
                r = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v))).trimmed().toLongLong();
            if (r >= 1 && r <= count) c->rows.push_back(quint32(r));
            c->eof = !listAt(c);
            return SQLITE_OK;
        }

        std::vector<int> eqColumns;
        std::vector<OrderTerm> order;
        for (const char* p = idxStr ? idxStr : ""; *p;) {
            const char tag = *p++;
            if (tag == ';' || tag == ',') continue;
            char* end = nullptr;
            const long col = std::strtol(p, &end, 10);
            p = end;
            if (tag == 'e') eqColumns.push_back(int(col));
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
            Matcher m;
            const MatchArg how = makeMatcher(vt->columns[size_t(eqColumns[k])], eqColumns[k], argv[k], &m);
            if (how == MatchArg::MatchesNothing) return SQLITE_OK; // eof
            if (how == MatchArg::Usable) matchers.push_back(std::move(m));
        }
        const bool sorted = !order.empty() && !(order.size() == 1 && order[0].column < 0 && !order[0].desc);

        if (matchers.empty() && !sorted) {
            c->streaming = true;
            c->last = count;
            c->rowid = 0;
            c->eof = !streamNext(c);
            return SQLITE_OK;
        }

        auto passes = [&](const char* rec) {
            if (rec[0] == '*') return false;
            for (const Matcher& m : matchers)
                if (!matches(m, vt->columns[size_t(m.column)], vt->dialect, rec, vt->nullFlags)) return false;
            return true;
        };
        bool materialize = true;
        QByteArray buf;
        if (!matchers.empty()) {
            const Matcher& key = matchers.front();
            const Column& col = vt->columns[size_t(key.column)];
            const SharedFile::Stamp before = vt->table.fileStamp();
            std::shared_ptr<ColumnIndex> index = freshIndex(c, key.column, before);
            if (index) {
                c->used.insert(key.column, index);
                auto range = std::equal_range(index->entries.begin(), index->entries.end(),
                                              std::make_pair(key.key, quint32(0)),
                                              [](const auto& a, const auto& b) { return a.first < b.first; });
                std::vector<quint32> candidates;
                for (auto it = range.first; it != range.second; ++it)
                    if (it->second <= count) candidates.push_back(it->second);
                scanRows(vt, candidates, buf, [&](qint64 recNo, const char* rec) {
                    if (passes(rec)) keep(c, recNo, rec, materialize);
                });
            } else {
                // one pass builds the column's index and picks the rows of this filter
                auto built = std::make_shared<ColumnIndex>();
                built->stamp = before;
                built->records = count;
                built->racy =
                    std::llabs(QDateTime::currentMSecsSinceEpoch() - before.mtimeNs / 1000000) < kRacyMs;
                built->entries.reserve(size_t(count));
                scanAll(vt, count, buf, [&](qint64 recNo, const char* rec) {
                    if (rec[0] == '*') return;
                    quint64 k;
                    if (keyAt(col, vt->dialect, rec, vt->nullFlags, &k)) {
                        built->entries.emplace_back(k, quint32(recNo));
                        if (k == key.key && passes(rec)) keep(c, recNo, rec, materialize);
                    }
                });
                std::sort(built->entries.begin(), built->entries.end());
                quint64 distinct = 0;
                for (size_t i = 0; i < built->entries.size(); ++i)
                    if (i == 0 || built->entries[i].first != built->entries[i - 1].first) ++distinct;
                built->distinct = qMax<quint64>(1, distinct);
                vt->state->indexes.insert(vt->indexKey(key.column), built);
                c->used.insert(key.column, built);
            }
        } else {
            scanAll(vt, count, buf, [&](qint64 recNo, const char* rec) {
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
    const Column& col = vt->columns[size_t(i)];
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
            c->text.clear();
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

int xUpdate(sqlite3_vtab* tab, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    auto* vt = static_cast<DbfVtab*>(tab);
    return guarded(vt, [&]() -> int {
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

sqlite3_module makeModule() {
    sqlite3_module m{};
    m.iVersion = 1;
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
    return m;
}

const sqlite3_module kModule = makeModule();

} // namespace

std::shared_ptr<const dbf::Error> takeTableError() {
    return std::exchange(lastTableError, nullptr);
}

void DbfModule::registerWith(sqlite3* db) {
    auto* state = new ModuleState;
    const int rc = sqlite3_create_module_v2(db, "dbf", &kModule, state,
                                            [](void* p) { delete static_cast<ModuleState*>(p); });
    if (rc != SQLITE_OK)
        throw Error(rc, QStringLiteral("cannot register the dbf module: ") +
                            QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace fx::sql
