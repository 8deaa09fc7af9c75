#pragma once
// The program's one SQL connection: SQLite with an in-memory main database, over which the dBase
// tables of the data folder are attached as virtual tables (DbfModule.h).
//
//   fx::sql::Database db(privateFolder);
//   db.attachFolder(dataFolder);                      // Cereri, Oameni, Log ... by base name
//   auto r = db.query("SELECT NRCRT, SUBSEMN FROM Cereri WHERE LUNACRT = ? ORDER BY SUBSEMN", {month});
//   for (const QVariantList& row : r.rows) use(row[0].toLongLong(), row[1].toString());
//   db.forEach("SELECT * FROM Oameni WHERE NRCRT = ?", {nrcrt}, [&](const fx::sql::Row& row) {
//       use(row.value(u"TITULAR").toString());
//       return true;                                  // false stops
//   });
//   qint64 n = db.exec("UPDATE Cereri SET STATUT = ? WHERE rowid = ?", {"APROBAT", rowid});
//
// Values from the clerk only ever travel as bound parameters (QVariant: null, bool, integers,
// double, QString, QByteArray, QDate as 'YYYY-MM-DD', QDateTime as 'YYYY-MM-DD HH:MM:SS'); one
// statement per call. Results: NULL -> null QVariant, INTEGER -> qlonglong, REAL -> double,
// TEXT -> QString, BLOB -> QByteArray. Every failure throws fx::sql::Error with SQLite's message.
// A table must be detached (or the Database gone) before it is packed or restructured: the
// attachment keeps it open. Used by one thread.

#include "store/dbf/DbfTable.h"
#include "store/sql/SqlError.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace fx::sql {

struct Result {
    QStringList columns;
    QList<QVariantList> rows;
};

// A value of a row as SQLite holds it, read without a copy (a text as its UTF-8 bytes): valid as
// long as the row of forEachView is current, or the Table it comes from lives.
struct ValueView {
    enum Type : quint8 { Null, Integer, Real, Text, Blob };
    Type type = Null;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView bytes; // of a Text (UTF-8) or a Blob

    bool isNull() const { return type == Null; }
    // the value as forEach gives it
    QVariant toVariant() const;
    // toVariant().toString()
    QString toString() const;
    // toVariant().toDouble() and toVariant().toLongLong(), without the QVariant for numbers
    double toDouble() const;
    qint64 toLongLong() const;
};

// One row of forEachView: valid only during the callback.
class RowView {
public:
    RowView(sqlite3_stmt* st, int count) : st_(st), count_(count) {}
    int count() const { return count_; }
    ValueView at(int i) const;

private:
    sqlite3_stmt* st_;
    int count_;
};

// The rows of a query held compactly: numbers as they came, all the texts in one block. For
// large results that are read more than once (an export), without a QVariant per value.
class Table {
public:
    qsizetype size() const { return columns_ ? qsizetype(cells_.size()) / columns_ : 0; }
    int columns() const { return columns_; }
    ValueView at(qsizetype row, int column) const;

private:
    friend class Database;
    struct Cell {
        ValueView::Type type;
        union {
            qint64 integer;
            double real;
            struct {
                quint32 offset, length;
            } text;
        };
    };
    int columns_ = 0;
    std::vector<Cell> cells_;
    QByteArray bytes_;
};

// One row of forEach: valid only during the callback.
class Row {
public:
    Row(const QStringList& columns, const QVariantList& values) : columns_(columns), values_(values) {}
    int count() const { return int(values_.size()); }
    const QStringList& columns() const { return columns_; }
    const QVariantList& values() const { return values_; }
    QVariant value(int i) const { return values_.value(i); }
    // by column name, without regard to letter case; null when there is none
    QVariant value(QStringView column) const {
        for (qsizetype i = 0; i < columns_.size(); ++i)
            if (QStringView(columns_[i]).compare(column, Qt::CaseInsensitive) == 0) return values_[i];
        return {};
    }

private:
    const QStringList& columns_;
    const QVariantList& values_;
};

class Database {
public:
    // privateFolder (may be empty): the folder of this running program, used for SQLite's
    // temporary files.
    explicit Database(const QString& privateFolder = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return db_; }

    // Makes the table file visible as temp.<name> (replacing an earlier table of that name).
    void attach(const QString& name, const QString& dbfPath);
    void detach(const QString& name);
    void detachAll();
    bool isAttached(const QString& name) const;
    QString attachedPath(const QString& name) const; // empty when not attached
    QStringList attached() const;
    // Attaches every .dbf of the folder (any letter case) by its base name; returns the names.
    // Files that cannot be opened are left out and listed in failures ("file: reason").
    QStringList attachFolder(const QString& folder, QStringList* failures = nullptr);

    Result query(const QString& sql, const QVariantList& params = {});
    // Streams the rows of a query to onRow, which returns false to stop early.
    void forEach(const QString& sql, const QVariantList& params,
                 const std::function<bool(const Row&)>& onRow);
    // forEach with the values read in place, for large results.
    void forEachView(const QString& sql, const QVariantList& params,
                     const std::function<bool(const RowView&)>& onRow);
    // Every row of a query into a Table.
    Table table(const QString& sql, const QVariantList& params = {});
    // Runs one statement; returns the rows it changed.
    qint64 exec(const QString& sql, const QVariantList& params = {});
    // The first column of the first row, null when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // The first column of every row as a whole number (record numbers: "SELECT rowid FROM ..."),
    // in the order of the rows.
    QList<qint64> numbers(const QString& sql, const QVariantList& params = {});

    // Rewrites records of the attached table in place, under one lock and one journal entry
    // (dbf::DbfTable::updateRecords: change gets each record of recNos, ascending, and changes
    // its bytes; only inside a dbf::Transaction holding the table), through the module's own
    // table of it, so that its indexes and caches take the change instead of reading the table
    // again. Throws fx::sql::Error when the table is not attached, fx::dbf::Error when the
    // records cannot be written.
    void updateRecords(const QString& name, const QList<qint64>& recNos,
                       const std::function<void(qint64, char*)>& change);
    // Whether a lookup in the attached table by the column would go through an index the table's
    // present state keeps current (DbfModule::hasCurrentIndex); false when it would first read the
    // whole table to build one, or the table is not attached.
    bool hasCurrentIndex(const QString& name, const QString& column);

private:
    struct Statement;
    Statement* prepare(const QString& sql, const QVariantList& params);
    // Runs the statement, handing each row with the statement's column names to onRow.
    void step(const QString& sql, const QVariantList& params,
              const std::function<bool(const QStringList&, const RowView&)>& onRow);
    void release(Statement* s);
    // The SQL module's own table of an attached table, connected when it is not; null when the
    // name is not attached.
    dbf::DbfTable* moduleTable(const QString& name);
    void clearCache();
    [[noreturn]] void fail(int rc, const QString& context) const;

    sqlite3* db_ = nullptr;
    QHash<QString, QString> attached_; // upper-case name -> path
    QHash<QString, QString> names_;    // upper-case name -> name as given
    // each attached table stays open (for other programs: in use) until it is detached, whatever
    // SQLite does with its virtual tables meanwhile
    std::map<QString, dbf::DbfTable> open_;
    QHash<QString, Statement*> cache_;
};

} // namespace fx::sql
