/*
 * Runs SQL over dBase files through one in-memory SQLite connection, in which attach() declares a
 * file as a virtual table of the temp schema. Statements pass through prepare(), which takes an
 * idle one from the cache or compiles it, binds the values and marks it in use; release() must
 * follow. Rows reach the callers through step(), on which the row, table, scalar and number
 * readers are built, while exec() steps by itself. The maps keyed by the upper-case table name
 * (path, spelling, open hold) change together with SQLite's own tables, so a cached statement must
 * be let go before its table is dropped.
 */
#include "store/sql/Database.h"

#include "store/dbf/DbfTable.h"
#include "store/sql/DbfModule.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace fx::sql {

namespace {

// Reaching this many entries drops the idle statements together, not just the oldest, before the
// next one is stored.
constexpr int kCacheSize = 64;

// SQLite cannot bind a table name as a value, so it goes into the statement's text: a"b becomes
// "a""b".
QByteArray quoteIdentifier(const QString& name) {
    QByteArray n = name.toUtf8();
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

// For the path given to CREATE VIRTUAL TABLE, where no value can be bound either: it's becomes
// 'it''s'.
QByteArray quoteLiteral(const QString& text) {
    QByteArray t = text.toUtf8();
    t.replace('\'', "''");
    return '\'' + t + '\'';
}

// Gives parameter i (counted from 1) the SQLite type nearest to the variant's. The texts and blobs
// made here are locals that end with the call, hence SQLITE_TRANSIENT: SQLite takes its own copy.
// The result code is left to the caller to check.
int bind(sqlite3_stmt* st, int i, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::ULongLong:
        // SQLite's integers are signed 64-bit: 9223372036854775807 still goes in exactly, while
        // 9223372036854775808 would turn negative and is bound as a double, rounded to its
        // precision.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return sqlite3_bind_double(st, i, v.toDouble());
        return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    // As text, 2024-03-05: the order of such texts is the order of the dates, so comparisons and
    // ORDER BY work on them.
    case QMetaType::QDate: {
        const QByteArray t = v.toDate().toString(Qt::ISODate).toUtf8();
        return sqlite3_bind_text64(st, i, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    // With a space and whole seconds, 2024-03-05 14:07:09; milliseconds and the time zone are
    // dropped.
    case QMetaType::QDateTime: {
        const QByteArray t = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        return sqlite3_bind_text64(st, i, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text64(st, i, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    }
}

} // namespace

// Copies texts and blobs out of the view, so the result may outlive the row; NULL becomes an
// invalid QVariant.
QVariant ValueView::toVariant() const {
    switch (type) {
    case Integer:
        return qlonglong(integer);
    case Real:
        return real;
    case Text:
        return QString::fromUtf8(bytes);
    case Blob:
        return bytes.toByteArray();
    default:
        return {};
    }
}

QString ValueView::toString() const {
    if (type == Text) return QString::fromUtf8(bytes);
    return type == Null ? QString() : toVariant().toString();
}

// Numbers are converted directly; a text goes through QVariant, so "2.5" gives 2.5, and NULL or a
// text that is no number gives 0.
double ValueView::toDouble() const {
    if (type == Integer) return double(integer);
    if (type == Real) return real;
    return toVariant().toDouble();
}

// A text must be a whole number to count: "12" gives 12, "12.5" gives 0.
qint64 ValueView::toLongLong() const {
    return type == Integer ? integer : toVariant().toLongLong();
}

// Reads the column by the accessor of its own type, so SQLite converts nothing. Text and blob
// bytes stay SQLite's memory: they hold only until the statement is stepped, reset or finalized,
// and whoever needs them longer must copy them.
ValueView RowView::at(int i) const {
    ValueView v;
    switch (sqlite3_column_type(st_, i)) {
    case SQLITE_INTEGER:
        v.type = ValueView::Integer;
        v.integer = sqlite3_column_int64(st_, i);
        break;
    case SQLITE_FLOAT:
        v.type = ValueView::Real;
        v.real = sqlite3_column_double(st_, i);
        break;
    case SQLITE_TEXT:
        v.type = ValueView::Text;
        v.bytes = QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(st_, i)),
                                 sqlite3_column_bytes(st_, i));
        break;
    case SQLITE_BLOB:
        v.type = ValueView::Blob;
        v.bytes = QByteArrayView(static_cast<const char*>(sqlite3_column_blob(st_, i)),
                                 sqlite3_column_bytes(st_, i));
        break;
    default:
        break;
    }
    return v;
}

// Cells lie row after row: with 3 columns, row 2, column 1 is cell 2 * 3 + 1 = 7. The indexes are
// not checked here. Text and blob views point into the table's own buffer and must not outlive it.
ValueView Table::at(qsizetype row, int column) const {
    const Cell& c = cells_[size_t(row * columns_ + column)];
    ValueView v;
    v.type = c.type;
    if (c.type == ValueView::Integer)
        v.integer = c.integer;
    else if (c.type == ValueView::Real)
        v.real = c.real;
    else if (c.type != ValueView::Null)
        v.bytes = QByteArrayView(bytes_.constData() + c.text.offset, c.text.length);
    return v;
}

// A compiled statement with its state. inUse is set from prepare() to release() and keeps others
// from resetting it under its user; cached says that cache_ holds it, otherwise release() deletes
// it. The column names are read once, at compilation.
struct Database::Statement {
    sqlite3_stmt* stmt = nullptr;
    QString sql;
    bool inUse = false;
    bool cached = false;
    QStringList columns;
};

Database::Database(const QString& privateFolder) {
    const int rc = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands back a connection even when opening fails; it carries the message and
    // must be closed here, since the destructor does not run after a constructor that throws.
    if (rc != SQLITE_OK) {
        const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(rc, QStringLiteral("cannot open the SQL engine: ") + msg);
    }
    // Only primary result codes are returned, so the codes put into Error are the plain SQLITE_
    // ones.
    sqlite3_extended_result_codes(db_, 0);
    DbfModule::registerWith(db_);
    // sqlite3_temp_directory is one variable for the whole program: the first folder set stays,
    // and a later connection does not replace it. SQLite wants its memory from its own allocator,
    // hence sqlite3_mprintf.
    if (!privateFolder.isEmpty() && QFileInfo(privateFolder).isDir() && !sqlite3_temp_directory) {
        // one connection per program: its private folder takes SQLite's temporary files
        sqlite3_temp_directory = sqlite3_mprintf(
            "%s", QDir::toNativeSeparators(QFileInfo(privateFolder).absoluteFilePath()).toUtf8().constData());
    }
}

// The idle statements are finalized first; sqlite3_close_v2 puts off the closing, instead of
// refusing it, if one is still open.
Database::~Database() {
    clearCache();
    if (db_) sqlite3_close_v2(db_);
}

// Never returns. The error carries SQLite's message and, as its cause, whatever takeTableError()
// hands over from the dBase side.
void Database::fail(int rc, const QString& context) const {
    QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
    if (!context.isEmpty()) msg = context + QStringLiteral(": ") + msg;
    throw Error(rc, msg, takeTableError());
}

// Lets go of the idle statements and with them of the virtual tables they refer to. One in use is
// only struck from the cache: its ownership passes to its user's release().
void Database::clearCache() {
    for (Statement* s : std::as_const(cache_)) {
        if (s->inUse) {
            s->cached = false; // finalized by release() when its user is done
            continue;
        }
        sqlite3_finalize(s->stmt);
        delete s;
    }
    cache_.clear();
}

// Returns the statement bound and marked in use; the caller owes one release(). When this throws,
// nothing is left to release. The same SQL run again from inside its own row callback finds the
// cached copy busy and gets a second one, which lives for that run only.
Database::Statement* Database::prepare(const QString& sql, const QVariantList& params) {
    takeTableError(); // a table error of an earlier statement is not this one's
    Statement* s = nullptr;
    if (auto it = cache_.find(sql); it != cache_.end() && !(*it)->inUse) {
        s = *it;
        sqlite3_reset(s->stmt);
        sqlite3_clear_bindings(s->stmt);
    } else {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                          &st, &tail);
        if (rc != SQLITE_OK) fail(rc, QString());
        // A text that is empty or only a comment compiles without an error but yields no
        // statement.
        if (!st) throw Error(SQLITE_MISUSE, QStringLiteral("no SQL statement given"));
        // SQLite compiles the first statement and leaves the rest in tail, where it would be
        // ignored silently. Spaces and semicolons may follow: "SELECT 1; ;" passes, "SELECT 1;
        // SELECT 2" is refused, and so is a comment after the semicolon.
        for (const char* p = tail; p && *p; ++p)
            if (!QChar::isSpace(static_cast<unsigned char>(*p)) && *p != ';') {
                sqlite3_finalize(st);
                throw Error(SQLITE_MISUSE,
                            QStringLiteral("one SQL statement at a time: ") + QString::fromUtf8(p).left(40));
            }
        s = new Statement;
        s->stmt = st;
        s->sql = sql;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            s->columns.append(QString::fromUtf8(sqlite3_column_name(st, i)));
        // When a busy copy already stands under this text, the new one stays outside the cache and
        // release() deletes it.
        if (!cache_.contains(sql)) {
            if (cache_.size() >= kCacheSize) {
                for (auto it = cache_.begin(); it != cache_.end();) {
                    // Statements in use must survive, so with 64 busy ones the cache grows past
                    // its size.
                    if ((*it)->inUse) {
                        ++it;
                        continue;
                    }
                    sqlite3_finalize((*it)->stmt);
                    delete *it;
                    it = cache_.erase(it);
                }
            }
            cache_.insert(sql, s);
            s->cached = true;
        }
    }
    s->inUse = true;
    // This is the highest parameter number, not the count of question marks: "a = ?1 OR b = ?1"
    // takes one value.
    const int expected = sqlite3_bind_parameter_count(s->stmt);
    if (expected != params.size()) {
        release(s);
        throw Error(
            SQLITE_RANGE,
            QStringLiteral("the statement takes %1 values, %2 given").arg(expected).arg(params.size()));
    }
    for (int i = 0; i < params.size(); ++i) {
        const int rc = bind(s->stmt, i + 1, params[i]);
        if (rc != SQLITE_OK) {
            release(s);
            fail(rc, QStringLiteral("cannot bind value %1").arg(i + 1));
        }
    }
    return s;
}

// The reset ends the statement's read, and clearing the bindings frees the copied values, so an
// idle cached statement holds neither. One outside the cache ends here, and s must not be used
// afterwards.
void Database::release(Statement* s) {
    sqlite3_reset(s->stmt);
    sqlite3_clear_bindings(s->stmt);
    s->inUse = false;
    if (!s->cached) {
        sqlite3_finalize(s->stmt);
        delete s;
    }
}

// Stops at the first false from onRow. The list of values is reused from row to row and refilled
// with copies.
void Database::forEach(const QString& sql, const QVariantList& params,
                       const std::function<bool(const Row&)>& onRow) {
    QVariantList values;
    step(sql, params, [&](const QStringList& columns, const RowView& row) {
        values.resize(row.count());
        for (int i = 0; i < row.count(); ++i)
            values[i] = row.at(i).toVariant();
        return onRow(Row(columns, values));
    });
}

// Collects the whole result with one shared buffer for the texts and blobs instead of one
// allocation per cell.
Table Database::table(const QString& sql, const QVariantList& params) {
    Table t;
    forEachView(sql, params, [&](const RowView& row) {
        t.columns_ = row.count();
        for (int i = 0; i < row.count(); ++i) {
            const ValueView v = row.at(i);
            Table::Cell c;
            c.type = v.type;
            if (v.type == ValueView::Integer)
                c.integer = v.integer;
            else if (v.type == ValueView::Real)
                c.real = v.real;
            else {
                // An offset, not a pointer, because the buffer moves as it grows: "ab" then "cde"
                // in an empty table give {0, 2} and {2, 3}. A NULL comes here too and adds no
                // bytes.
                c.text = {quint32(t.bytes_.size()), quint32(v.bytes.size())};
                t.bytes_.append(v.bytes);
            }
            t.cells_.push_back(c);
        }
        return true;
    });
    return t;
}

void Database::forEachView(const QString& sql, const QVariantList& params,
                           const std::function<bool(const RowView&)>& onRow) {
    step(sql, params, [&](const QStringList&, const RowView& row) { return onRow(row); });
}

void Database::step(const QString& sql, const QVariantList& params,
                    const std::function<bool(const QStringList&, const RowView&)>& onRow) {
    Statement* s = prepare(sql, params);
    // Releases the statement on every way out, also when onRow throws; otherwise it would stay
    // marked in use.
    struct Releaser {
        Database* db;
        Statement* s;
        ~Releaser() { db->release(s); }
    } releaser{this, s};
    const QStringList columns = s->columns;
    const RowView row(s->stmt, sqlite3_column_count(s->stmt));
    for (;;) {
        const int rc = sqlite3_step(s->stmt);
        if (rc == SQLITE_DONE) break;
        // The message and the table's error are taken while the exception is built, before the
        // releaser resets the statement.
        if (rc != SQLITE_ROW) throw Error(rc, QString::fromUtf8(sqlite3_errmsg(db_)), takeTableError());
        if (!onRow(columns, row)) break;
    }
}

// The names come with the first row. After an empty result the statement is prepared once more,
// usually from the cache, and released without being stepped.
Result Database::query(const QString& sql, const QVariantList& params) {
    Result r;
    bool first = true;
    forEach(sql, params, [&](const Row& row) {
        if (first) r.columns = row.columns();
        first = false;
        r.rows.append(row.values());
        return true;
    });
    if (first) {
        // no rows: the column names still come from the statement
        Statement* s = prepare(sql, params);
        r.columns = s->columns;
        release(s);
    }
    return r;
}

// Steps to the end and drops any rows, since a write is complete only at SQLITE_DONE. The number
// returned is that of the latest INSERT, UPDATE or DELETE of the connection, so it says nothing
// about a statement of another kind.
qint64 Database::exec(const QString& sql, const QVariantList& params) {
    Statement* s = prepare(sql, params);
    int rc;
    while ((rc = sqlite3_step(s->stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
        auto cause = takeTableError();
        release(s);
        throw Error(rc, msg, std::move(cause));
    }
    release(s);
    return sqlite3_changes64(db_);
}

// First column of the first row, after which reading stops. No row and a NULL both give an invalid
// QVariant.
QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    QVariant out;
    forEach(sql, params, [&](const Row& row) {
        out = row.value(0);
        return false;
    });
    return out;
}

QList<qint64> Database::numbers(const QString& sql, const QVariantList& params) {
    QList<qint64> out;
    forEach(sql, params, [&](const Row& row) {
        out.append(row.value(0).toLongLong());
        return true;
    });
    return out;
}

// The table object the SQL module itself works with, or null when the name is not attached.
dbf::DbfTable* Database::moduleTable(const QString& name) {
    const QString path = attachedPath(name);
    if (path.isEmpty()) return nullptr;
    if (dbf::DbfTable* table = DbfModule::connectedTable(db_, path)) return table;
    // SQLite connects a virtual table when a statement names it
    release(prepare(QStringLiteral("SELECT 1 FROM temp.") +
                        QString::fromUtf8(quoteIdentifier(names_.value(name.toUpper()))),
                    {}));
    return DbfModule::connectedTable(db_, path);
}

// Changes the records through the module's table object, without running an UPDATE; SQL serves at
// most to connect the table.
void Database::updateRecords(const QString& name, const QList<qint64>& recNos,
                             const std::function<void(qint64, char*)>& change) {
    dbf::DbfTable* table = moduleTable(name);
    if (!table) throw Error(SQLITE_ERROR, QStringLiteral("no such table: ") + name);
    table->updateRecords(recNos, change);
}

// moduleTable() comes first because it also connects the table before the module is asked; an
// unattached name gives false.
bool Database::hasCurrentIndex(const QString& name, const QString& column) {
    return moduleTable(name) && DbfModule::hasCurrentIndex(db_, attachedPath(name), column);
}

// Names differing only in case are one table. A name already attached is detached first, so if the
// new file then fails to open, the name is left unattached.
void Database::attach(const QString& name, const QString& dbfPath) {
    if (name.isEmpty() || name.contains(QChar(0)))
        throw Error(SQLITE_MISUSE, QStringLiteral("a table needs a name"));
    const QString key = name.toUpper();
    if (attached_.contains(key)) detach(name);
    clearCache();
    // One absolute path is given to the module, kept in attached_ and used later to find the
    // connected table.
    const QString path = dbf::DbfTable::resolvePath(QFileInfo(dbfPath).absoluteFilePath());
    const QByteArray sql =
        "CREATE VIRTUAL TABLE temp." + quoteIdentifier(name) + " USING dbf(" + quoteLiteral(path) + ")";
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_free(err);
        throw Error(rc, msg, takeTableError());
    }
    // Recorded only once SQLite has the table, so a failed attach leaves no entry behind.
    attached_.insert(key, path);
    names_.insert(key, name);
    try {
        open_[key] = dbf::DbfTable::open(path);
    } catch (const dbf::Error&) {
        // SQLite opened it a moment ago; without this hold the table is open only while in use
    }
}

void Database::detach(const QString& name) {
    const QString key = name.toUpper();
    if (!attached_.contains(key)) return;
    clearCache(); // statements keep the virtual table (and so the file) open
    const QByteArray sql = "DROP TABLE temp." + quoteIdentifier(names_.value(key));
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_free(err);
        throw Error(rc, msg, takeTableError());
    }
    // Reached only after the DROP worked: when SQLite refuses it, say because a statement is still
    // reading the table, the table stays attached with its entries intact.
    attached_.remove(key);
    names_.remove(key);
    open_.erase(key);
}

void Database::detachAll() {
    // A copy, because detach() removes from names_ during the walk. An error in one stops the walk
    // and leaves the rest attached.
    const QStringList names = names_.values();
    for (const QString& n : names)
        detach(n);
}

bool Database::isAttached(const QString& name) const {
    return attached_.contains(name.toUpper());
}

// Empty when the name is not attached, which moduleTable() relies on.
QString Database::attachedPath(const QString& name) const {
    return attached_.value(name.toUpper());
}

QStringList Database::attached() const {
    return names_.values();
}

// Attaches the folder's tables under their file names without the ending, "Cereri.DBF" as Cereri,
// and returns the names that worked. A file that fails is noted in failures, if given, and the
// others go on.
QStringList Database::attachFolder(const QString& folder, QStringList* failures) {
    QStringList done;
    const QDir dir(folder);
    QStringList files = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files) {
        if (!file.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive)) continue;
        const QString name = file.left(file.size() - 4);
        // Where the file system tells case apart, Cereri.dbf and CERERI.dbf may both exist: the
        // first one attached keeps the name, since attaching the second would replace it.
        if (name.isEmpty() || done.contains(name, Qt::CaseInsensitive)) continue;
        try {
            attach(name, dir.filePath(file));
            done.append(name);
        } catch (const Error& e) {
            if (failures) failures->append(dir.filePath(file) + QStringLiteral(": ") + e.message());
        }
    }
    return done;
}

} // namespace fx::sql
