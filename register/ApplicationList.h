#pragma once
// The applications of the working month as the application list shows them: every column of
// Cereri.dbf plus the calculated month text LUNADECLS, ordered by SUBSEMN until the clerk sorts by
// another column, and filtered by the beginning of the applicant's name.
//
//   ApplicationList list;
//   list.open(*ctx.db, ctx.workingMonthCode()); // default order; the search text stays
//   list.setSearch(QStringLiteral("POP"));    // rows whose SUBSEMN begins with it
//   list.sortBy(QStringLiteral("CUANTUM"));   // reread in that order
//   for (int r = 0; r < list.count(); ++r) use(list.value(r, u"SUBSEMN"), list.nrcrt(r));
//
// An open or reread reads the row numbers of the month with the columns the search and the order
// need; the other values of a row are read when first asked for, a block of shown rows at a time
// (the grid asks only for what is on the screen). The filter works on what was read, so a
// keystroke does not touch the tables.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace fx {

namespace sql {
class Database;
}

// One column of the list's grid: the query column, its title and the group band over it (empty
// when it has none).
struct ListColumn {
    QString field;
    QString title;
    QString band;
};

// The grid's columns in their order.
const QList<ListColumn>& applicationListColumns();

class ApplicationList {
public:
    static inline const QString kDefaultOrder = QStringLiteral("SUBSEMN");
    static inline const QString kMonthColumn = QStringLiteral("LUNADECLS");

    ApplicationList() = default;

    // Reads the rows of the month over the connection in the default order (any earlier sort is
    // forgotten); the search text stays in force. The connection is used until close().
    void open(sql::Database& db, int monthCode);
    // Reads the rows again in the order in force (after a change of the tables).
    void reread();
    void close();
    bool isOpen() const { return open_; }
    int monthCode() const { return month_; }

    // Orders by a column of Cereri.dbf and rereads: ascending, empty values first, numbers by
    // value, texts in the Romanian alphabet (RomanianOrder.h), equal values by NRCRT. False, and
    // nothing changes, for the calculated month column or a column the table does not have.
    bool sortBy(const QString& column);
    QString orderColumn() const { return order_; }

    // The search: rows whose SUBSEMN begins with the text, without regard to letter case and with
    // comma-below letters taken as the cedilla letters the table holds. The text is cleaned as
    // every typed text is (a blank it ends with is kept: "POP " is not "POPESCU"). Empty: all rows.
    void setSearch(const QString& typed);
    QString search() const { return search_; }
    // The form of a typed text the names are compared with.
    static QString searchKey(const QString& typed);
    static bool nameMatches(const QString& subsemn, const QString& key);

    // Rows after the filter, and before it.
    int count() const { return int(visible_.size()); }
    int totalCount() const { return int(names_.size()); }

    // The query's columns: those of Cereri.dbf, then LUNADECLS.
    const QStringList& columns() const { return columns_; }
    int columnIndex(QStringView name) const; // -1 when missing
    // Values as the SQL layer gives them (dates as 'YYYY-MM-DD' text, blank numbers null). A row
    // that cannot be read (gone since the list was read, or the table unreadable) shows empty.
    QVariant value(int row, int column) const;
    QVariant value(int row, QStringView column) const;
    const QVariantList& rowValues(int row) const;
    qint64 nrcrt(int row) const;
    // The row of an application after the filter; -1 when it is not shown.
    int rowOf(qint64 nrcrt) const;

private:
    void read();
    void filter();
    const QVariantList& fetched(int row) const; // the values of a shown row, read when first asked for

    sql::Database* db_ = nullptr;
    bool open_ = false;
    int month_ = 0;
    QString order_ = kDefaultOrder;
    QString search_;
    QString key_;
    QStringList columns_;
    // per row of the month, in the list's order
    std::vector<qint64> rowids_;
    std::vector<qint64> nrcrts_;
    QStringList names_;                        // SUBSEMN, for the filter
    mutable std::vector<QVariantList> values_; // every column; empty until read
    std::vector<int> visible_;                 // row indexes after the filter
    int nrcrtColumn_ = -1;
};

} // namespace fx
