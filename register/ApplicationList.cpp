#include "register/ApplicationList.h"

#include "register/Months.h"
#include "register/TextTools.h"
#include "store/Cp1250.h"
#include "store/sql/Database.h"

namespace fx {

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

ApplicationList::ApplicationList(sql::Database& db) : db_(db) {}

void ApplicationList::open(int monthCode) {
    month_ = monthCode;
    order_ = kDefaultOrder;
    open_ = true;
    read();
}

void ApplicationList::reread() {
    if (open_) read();
}

void ApplicationList::close() {
    open_ = false;
    rows_.clear();
    names_.clear();
    visible_.clear();
}

bool ApplicationList::sortBy(const QString& column) {
    if (column.compare(kMonthColumn, Qt::CaseInsensitive) == 0) return false;
    // only a column of the table itself: its name goes into the statement's text
    const int index = columnIndex(column);
    if (index < 0 || index >= columns_.size() - 1) return false;
    order_ = columns_[index];
    reread();
    return true;
}

void ApplicationList::read() {
    QString order = order_;
    order.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    const QString sql = QStringLiteral("SELECT * FROM Cereri WHERE LUNACRT = ? ORDER BY \"%1\", NRCRT").arg(order);
    sql::Result r = db_.query(sql, {month_});
    columns_ = r.columns;
    const int lunadec = int(columns_.indexOf(QStringLiteral("LUNADEC")));
    const int subsemn = int(columns_.indexOf(QStringLiteral("SUBSEMN")));
    nrcrtColumn_ = int(columns_.indexOf(QStringLiteral("NRCRT")));
    columns_ << kMonthColumn;
    rows_ = std::move(r.rows);
    names_.clear();
    names_.reserve(rows_.size());
    for (QVariantList& row : rows_) {
        const QVariant first = lunadec >= 0 ? row[lunadec] : QVariant();
        row << (first.isNull() ? QString() : monthText(first.toInt()).left(10));
        names_ << (subsemn >= 0 ? row[subsemn].toString() : QString());
    }
    filter();
}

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

void ApplicationList::filter() {
    visible_.clear();
    visible_.reserve(size_t(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i)
        if (key_.isEmpty() || nameMatches(names_[i], key_)) visible_.push_back(i);
}

int ApplicationList::columnIndex(QStringView name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (QStringView(columns_[i]).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant ApplicationList::value(int row, int column) const {
    if (row < 0 || row >= count()) return {};
    return rows_[visible_[size_t(row)]].value(column);
}

QVariant ApplicationList::value(int row, QStringView column) const { return value(row, columnIndex(column)); }

const QVariantList& ApplicationList::rowValues(int row) const { return rows_[visible_[size_t(row)]]; }

qint64 ApplicationList::nrcrt(int row) const { return value(row, nrcrtColumn_).toLongLong(); }

int ApplicationList::rowOf(qint64 nrcrt) const {
    if (nrcrtColumn_ < 0) return -1;
    for (int r = 0; r < count(); ++r)
        if (rows_[visible_[size_t(r)]][nrcrtColumn_].toLongLong() == nrcrt) return r;
    return -1;
}

} // namespace fx
