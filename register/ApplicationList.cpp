/*
 * Serves the month's applications in sorted order from parallel arrays: rowids_, nrcrts_, names_
 * and values_ share one index per row, and visible_ lists the indexes that pass the search. open()
 * or sortBy() leads to read(), which fills the arrays in sort order and then calls filter();
 * setSearch() runs filter() alone. A row passed to value(), nrcrt() or rowOf() counts shown rows,
 * so it goes through visible_ before it touches the other arrays. Full rows arrive later through
 * fetched(), which fills values_ from const calls and keeps them until the next read.
 */
#include "register/ApplicationList.h"

#include "base/Cp1250.h"
#include "base/Months.h"
#include "base/TextTools.h"
#include "register/RomanianOrder.h"
#include "store/sql/Database.h"

#include <algorithm>

namespace fx {

// Built once, on the first call; the reference stays good for the life of the program. Two columns
// are both titled "Nr." and two "Data", so only the band tells the application's from the
// decision's.
const QList<ListColumn>& applicationListColumns() {
    static const QList<ListColumn> columns = [] {
        const QString cererea = QStringLiteral("Cererea"), solicitant = QStringLiteral("Solicitant"),
                      dispozitia = QStringLiteral("Dispozitia"), suplimente = QStringLiteral("Suplimente"),
                      contract = QStringLiteral("Detalii Contract"), alte = QStringLiteral("Alte ajutoare"),
                      control = QStringLiteral("Situatie control"), copii = QStringLiteral("Numar copii");
        auto c = [](const char* field, const char* title, const QString& band = {}) {
            return ListColumn{QString::fromLatin1(field), QString::fromLatin1(title), band};
        };
        return QList<ListColumn>{
            c("NR_CERE", "Nr.", cererea),
            c("DATACERE", "Data", cererea),
            c("LUNADECLS", "Incepand cu luna"),
            c("NR_LUNI", "Nr. luni"),
            c("SUBSEMN", "Nume si prenume", solicitant),
            c("CNP", "CNP", solicitant),
            c("TITG", "Titular"),
            c("LOCALIT", "Localitatea"),
            c("ADRESA", "Adresa"),
            c("NR_DISP", "Nr.", dispozitia),
            c("DATADISP", "Data", dispozitia),
            c("CUMODIF", "Cu modif.", dispozitia),
            c("STATUT", "Statut"),
            c("CUAJUT", "Cu ajut."),
            c("NR_MEMBRI", "Nr. membri"),
            c("TVENIT", "Total venit"),
            c("VENITM", "Venit mediu"),
            c("CUANTUM", "Cuantum lunar"),
            c("TOTAL", "Total ajutor"),
            c("SUMAL", "Lemne", suplimente),
            c("SUMAG", "Gaze", suplimente),
            c("SUMAT", "Termica", suplimente),
            c("SUMAE", "Electrica", suplimente),
            c("FURNG", "Furnizor", contract),
            c("CODCLG", "Cod de client", contract),
            c("PODG", "CLC (POD)", contract),
            c("L416", "L416", alte),
            c("ASF", "ASF", alte),
            c("STCIV", "Stare civila", control),
            c("SITSCOL", "Situatie scolara", control),
            c("NRCAM", "Numar camere", control),
            c("ASIG", "Asigurare locuinta", control),
            c("SITPROF", "Situatie profesionala", control),
            c("COPII14", "0-14 ani", copii),
            c("COPII18", "14-18 ani", copii),
        };
    }();
    return columns;
}

void ApplicationList::open(sql::Database& db, int monthCode) {
    db_ = &db;
    month_ = monthCode;
    order_ = kDefaultOrder;
    open_ = true;
    read();
}

void ApplicationList::reread() {
    if (open_) read();
}

// Dropping open_ together with db_ is what keeps reread() from using a null connection. The search
// text and its key survive for the next open().
void ApplicationList::close() {
    open_ = false;
    db_ = nullptr;
    rowids_.clear();
    nrcrts_.clear();
    names_.clear();
    values_.clear();
    visible_.clear();
}

bool ApplicationList::sortBy(const QString& column) {
    if (column.compare(kMonthColumn, Qt::CaseInsensitive) == 0) return false;
    // only a column of the table itself
    const int index = columnIndex(column);
    // The last entry of columns_ is the month text that read() appends, so valid indexes stop one
    // short of the end. Before the first open the list is empty and every name is refused.
    if (index < 0 || index >= columns_.size() - 1) return false;
    // Takes the table's own spelling, because read() looks the name up with regard to case:
    // "cuantum" is stored as "CUANTUM".
    order_ = columns_[index];
    reread();
    return true;
}

namespace {

bool isNumber(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::Int;
}

// The order of one column: empty values first, numbers by value, texts in the Romanian alphabet.
struct SortKey {
    int kind = 0; // 0 empty, 1 number, 2 text
    double number = 0;
    QString key;
    QString text;
};

// NULL and empty text both end as kind 0, so they sort together at the front. The sort key of a
// text is worked out once per row here, not at every comparison.
SortKey sortKeyOf(const QVariant& v) {
    SortKey k;
    if (v.isNull()) return k;
    if (isNumber(v)) {
        k.kind = 1;
        k.number = v.toDouble();
        return k;
    }
    k.text = v.toString();
    if (k.text.isEmpty()) return k;
    k.kind = 2;
    k.key = romanianSortKey(k.text);
    return k;
}

// Kinds are compared first, so in a mixed column an empty value comes before 12, and 12 before the
// text "10". Texts with equal alphabet keys are told apart by their plain characters, which keeps
// the order definite.
int compareKeys(const SortKey& a, const SortKey& b) {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    if (a.kind == 1) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    if (a.kind == 2) {
        if (const int c = a.key.compare(b.key)) return c;
        return a.text.compare(b.text);
    }
    return 0;
}

// A column name cannot be a bound value, so it is quoted as an identifier with inner quotes
// doubled: a"b becomes "a""b".
QByteArray quotedColumn(const QString& name) {
    QByteArray n = name.toUtf8();
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

constexpr int kBlock = 32; // shown rows read together

} // namespace

void ApplicationList::read() {
    // LIMIT 0 brings the column names without any row, and asking at each read picks up a changed
    // table layout.
    columns_ = db_->query(QStringLiteral("SELECT * FROM Cereri LIMIT 0")).columns;
    const bool hasName = columns_.contains(QStringLiteral("SUBSEMN"));
    nrcrtColumn_ = int(columns_.indexOf(QStringLiteral("NRCRT")));
    // Must be settled before the month column is appended below, or that calculated name would
    // pass for one the table can sort by.
    const bool hasOrder = columns_.contains(order_);
    columns_ << kMonthColumn;

    // the row numbers with what the order and the search need
    QString sql = QStringLiteral("SELECT rowid, ") +
                  (nrcrtColumn_ >= 0 ? QStringLiteral("NRCRT") : QStringLiteral("NULL")) +
                  QStringLiteral(", ") + (hasName ? QStringLiteral("SUBSEMN") : QStringLiteral("NULL")) +
                  QStringLiteral(", ") +
                  (hasOrder && order_ != QLatin1String("SUBSEMN") ? QString::fromUtf8(quotedColumn(order_))
                                                                  : QStringLiteral("NULL")) +
                  QStringLiteral(" FROM Cereri WHERE LUNACRT = ?");
    // SUBSEMN is already selected at position 2 and is not fetched twice. When the order column is
    // missing, position 3 holds NULL for every row, all keys are equal and NRCRT alone decides the
    // order.
    const int orderAt = !hasOrder ? 3 : order_ == QLatin1String("SUBSEMN") ? 2 : 3;
    sql::Result r = db_->query(sql, {month_});

    // the order: by the column, equal values by NRCRT
    const qsizetype n = r.rows.size();
    std::vector<SortKey> keys(static_cast<size_t>(n));
    std::vector<qint64> numbers(static_cast<size_t>(n));
    std::vector<int> order(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        order[size_t(i)] = int(i);
        keys[size_t(i)] = sortKeyOf(r.rows[i][orderAt]);
        numbers[size_t(i)] = r.rows[i][1].toLongLong();
    }
    // Sorts indexes, not rows, so the keys, numbers and result rows stay where they are and the
    // arrays below are filled by following the order.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (const int c = compareKeys(keys[size_t(a)], keys[size_t(b)])) return c < 0;
        return numbers[size_t(a)] < numbers[size_t(b)];
    });

    rowids_.clear();
    rowids_.reserve(size_t(n));
    nrcrts_.clear();
    nrcrts_.reserve(size_t(n));
    names_.clear();
    names_.reserve(n);
    for (int i : order) {
        rowids_.push_back(r.rows[i][0].toLongLong());
        nrcrts_.push_back(numbers[size_t(i)]);
        names_ << r.rows[i][2].toString();
    }
    // An empty list marks a row as not read yet. Replacing them all also drops the values of the
    // earlier read, so references handed out by rowValues() do not outlive a reread.
    values_.assign(size_t(n), QVariantList());
    filter();
}

// The row must lie in 0..count()-1; value() checks this before calling. A row already read is
// returned at once, otherwise its whole block is loaded first.
const QVariantList& ApplicationList::fetched(int row) const {
    const int index = visible_[size_t(row)];
    if (!values_[size_t(index)].isEmpty()) return values_[size_t(index)];
    // this row and the next shown ones not read yet, in one statement
    std::vector<int> block;
    // Starts at the asked row, which is unread, so it is always in the block. Rows read earlier
    // are skipped without using up a place: with 100 unread rows, asking for row 0 loads 0 to 31,
    // and row 10 then needs no query.
    for (int r = row; r < count() && int(block.size()) < kBlock; ++r)
        if (values_[size_t(visible_[size_t(r)])].isEmpty()) block.push_back(visible_[size_t(r)]);
    QVariantList params;
    QHash<qint64, int> byRowid;
    for (int i : block) {
        params << rowids_[size_t(i)];
        byRowid.insert(rowids_[size_t(i)], i);
    }
    // The statement has a fixed 32 marks, so a shorter block is filled up to that number; with 5
    // rows, 27 zeros follow.
    while (params.size() < kBlock)
        params << QVariant(qlonglong(0)); // no record has number 0
    static const QString sql = [] {
        QStringList marks;
        for (int i = 0; i < kBlock; ++i)
            marks << QStringLiteral("?");
        return QStringLiteral("SELECT rowid, * FROM Cereri WHERE rowid IN (") + marks.join(QLatin1Char(',')) +
               QLatin1Char(')');
    }();
    const int lunadec = int(columns_.indexOf(QStringLiteral("LUNADEC")));
    const int width = int(columns_.size());
    try {
        db_->forEach(sql, params, [&](const sql::Row& found) {
            const int i = byRowid.value(found.value(0).toLongLong(), -1);
            if (i < 0) return true;
            // Drops the leading rowid, so positions in v match those in columns_. The width counts
            // the month text too, which is why one value fewer is expected from the table.
            QVariantList v = found.values().mid(1, width - 1);
            if (v.size() != width - 1) return true; // the table's layout changed: shown empty
            const QVariant first = lunadec >= 0 ? v[lunadec] : QVariant();
            v << (first.isNull() ? QString() : monthText(first.toInt()).left(10));
            values_[size_t(i)] = std::move(v);
            // Rows stored before a failure keep their values; only the rest of the block falls
            // through to the placeholders below.
            return true;
        });
    } catch (const sql::Error&) {
        // unreadable now: the rows show empty until the list is read again
    }
    // Rows that did not come back get a full-width list with the number and name known from
    // read(). Being non-empty, it counts as read, so a missing row is not queried again at every
    // repaint.
    for (int i : block)
        if (values_[size_t(i)].isEmpty()) {
            QVariantList empty(width);
            if (nrcrtColumn_ >= 0) empty[nrcrtColumn_] = nrcrts_[size_t(i)];
            if (const int s = int(columns_.indexOf(QStringLiteral("SUBSEMN"))); s >= 0) empty[s] = names_[i];
            values_[size_t(i)] = std::move(empty);
        }
    return values_[size_t(index)];
}

// "POP " is cleaned to "POP" and gets its one blank back, while blanks alone give an empty key,
// which shows all rows.
QString ApplicationList::searchKey(const QString& typed) {
    QString key = cleanText(typed);
    if (!key.isEmpty() && typed.endsWith(QLatin1Char(' '))) key += QLatin1Char(' ');
    return cp1250::foldCommaBelow(key);
}

bool ApplicationList::nameMatches(const QString& subsemn, const QString& key) {
    return subsemn.startsWith(key, Qt::CaseInsensitive);
}

void ApplicationList::setSearch(const QString& typed) {
    search_ = typed;
    key_ = searchKey(typed);
    filter();
}

// Indexes are added in rising order, so the sort order carries over. With POP ANA, POP ION, RUS
// ION and the key "RUS", visible_ is {2} and shown row 0 is index 2.
void ApplicationList::filter() {
    visible_.clear();
    visible_.reserve(size_t(names_.size()));
    for (int i = 0; i < names_.size(); ++i)
        if (key_.isEmpty() || nameMatches(names_[i], key_)) visible_.push_back(i);
}

int ApplicationList::columnIndex(QStringView name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (QStringView(columns_[i]).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant ApplicationList::value(int row, int column) const {
    if (row < 0 || row >= count() || column < 0 || column >= columns_.size()) return {};
    // The number is held since read(), so asking for it does not load a block.
    if (column == nrcrtColumn_) return nrcrts_[size_t(visible_[size_t(row)])];
    return fetched(row).value(column);
}

// An unknown name gives column -1, which the range check turns into an invalid value.
QVariant ApplicationList::value(int row, QStringView column) const {
    return value(row, columnIndex(column));
}

const QVariantList& ApplicationList::rowValues(int row) const {
    return fetched(row);
}

qint64 ApplicationList::nrcrt(int row) const {
    if (row < 0 || row >= count()) return 0;
    return nrcrts_[size_t(visible_[size_t(row)])];
}

int ApplicationList::rowOf(qint64 nrcrt) const {
    // Without an NRCRT column every stored number is 0, and a search for 0 would wrongly find the
    // first row.
    if (nrcrtColumn_ < 0) return -1;
    for (int r = 0; r < count(); ++r)
        if (nrcrts_[size_t(visible_[size_t(r)])] == nrcrt) return r;
    return -1;
}

} // namespace fx
