/*
 * Moves an application row between a named map and its members by walking one static list that
 * pairs each column definition with a pointer to a member. On the way in, fromRow builds a map
 * keyed by capital column names and fromValues converts each value according to the type of its
 * member. On the way out, values produces a list in column order, and toValues joins that list to
 * the names by index. The order of the column list is therefore shared by both outputs and must be
 * the same as the table's.
 */
#include "store/ApplicationRecord.h"

#include "store/sql/Database.h"

#include <cmath>
#include <stdexcept>

namespace fx {

using dbf::FieldDef;

namespace {

const QString kX = QStringLiteral("X");

// The pointer's own type selects the variant alternative, so one helper serves qint64, int and
// double members. That type, not the decimals given here, later decides whether a fraction
// survives reading.
ApplicationColumn n(const char* name, int width, int decimals, auto member) {
    return {FieldDef::numeric(QString::fromLatin1(name), width, decimals), member};
}
// Serves both QString and bool members: a tick is a text column of width 1 whose member happens to
// be a bool.
ApplicationColumn c(const char* name, int width, auto member) {
    return {FieldDef::text(QString::fromLatin1(name), width), member};
}
ApplicationColumn d(const char* name, QDate Application::*member) {
    return {FieldDef::date(QString::fromLatin1(name)), member};
}

// A value that is already a date passes unchanged; other values are read as ISO text, such as
// 2024-03-15. Empty or malformed text gives an invalid date, which values() writes out as a null
// value.
QDate dateOf(const QVariant& v) {
    return v.typeId() == QMetaType::QDate ? v.toDate() : QDate::fromString(v.toString(), Qt::ISODate);
}

} // namespace

const std::vector<ApplicationColumn>& applicationColumns() {
    using A = Application;
    // Built at the first call and kept, so the loops below can call the function repeatedly and
    // index into it. Moving an entry moves its value in values() as well.
    static const std::vector<ApplicationColumn> columns{
        n("NRCRT", 12, 0, &A::nrcrt),
        n("LUNADEC", 10, 0, &A::lunadec),
        n("LUNACRT", 10, 0, &A::lunacrt),
        c("SUBSEMN", 32, &A::subsemn),
        c("CNP", 13, &A::cnp),
        c("LOCALIT", 60, &A::localit),
        c("ADRESA", 60, &A::adresa),
        n("NR_MEMBRI", 5, 0, &A::nrMembri),
        n("TVENIT", 10, 2, &A::tvenit),
        n("VENITM", 10, 2, &A::venitm),
        c("L416", 1, &A::l416),
        c("ASF", 1, &A::asf),
        c("CUAJUT", 1, &A::cuajut),
        n("SUMAL", 10, 2, &A::sumal),
        c("TITG", 32, &A::titg),
        c("CNPG", 13, &A::cnpg),
        c("FURNG", 60, &A::furng),
        c("CODCLG", 40, &A::codclg),
        c("PODG", 40, &A::podg),
        n("SUMAG", 10, 2, &A::sumag),
        c("TITE", 32, &A::tite),
        c("CNPE", 13, &A::cnpe),
        c("FURNE", 60, &A::furne),
        c("CODCLE", 40, &A::codcle),
        c("PODE", 40, &A::pode),
        n("SUMAE", 10, 2, &A::sumae),
        c("TITT", 32, &A::titt),
        c("CNPT", 13, &A::cnpt),
        c("FURNT", 60, &A::furnt),
        c("CODCLT", 40, &A::codclt),
        n("SUMAT", 10, 2, &A::sumat),
        n("CUANTUM", 10, 2, &A::cuantum),
        n("NR_LUNI", 5, 0, &A::nrLuni),
        n("TOTAL", 10, 2, &A::total),
        c("NR_DISP", 16, &A::nrDisp),
        n("NR_CERE", 10, 0, &A::nrCere),
        d("DATACERE", &A::dataCere),
        d("DATADISP", &A::dataDisp),
        c("STATUT", 10, &A::statut),
        c("CUMODIF", 1, &A::cumodif),
        c("MOTIVR", 80, &A::motivr),
        c("STCIV", 2, &A::stciv),
        c("SITSCOL", 2, &A::sitscol),
        n("NRCAM", 6, 0, &A::nrcam),
        c("ASIG", 1, &A::asig),
        n("COPII14", 6, 0, &A::copii14),
        n("COPII18", 6, 0, &A::copii18),
        c("SITPROF", 24, &A::sitprof),
    };
    return columns;
}

// The codes fit the two characters of STCIV. A code means something only together with its column:
// "C" is married here but a qualification in the schooling list. Some texts end in a space, so a
// comparison with trimmed text does not match them.
const QList<CodeText>& civilStatusCodes() {
    static const QList<CodeText> codes{{QStringLiteral("C"), QStringLiteral("Casatorit /a")},
                                       {QStringLiteral("N"), QStringLiteral("Necasatorit /a ")},
                                       {QStringLiteral("UC"), QStringLiteral("Uniune consensuala ")},
                                       {QStringLiteral("DF"), QStringLiteral("Despartit /a in fapt")},
                                       {QStringLiteral("V"), QStringLiteral("Vaduv /a")},
                                       {QStringLiteral("D"), QStringLiteral("Divortat /a")}};
    return codes;
}

const QList<CodeText>& schoolingCodes() {
    static const QList<CodeText> codes{{QStringLiteral("FS"), QStringLiteral("Fara studii ")},
                                       {QStringLiteral("G"), QStringLiteral("Studii generale")},
                                       {QStringLiteral("M"), QStringLiteral("Studii medii")},
                                       {QStringLiteral("S"), QStringLiteral("Studii superioare")},
                                       {QStringLiteral("C"), QStringLiteral("Calificari")}};
    return codes;
}

// The comparison is exact, so "STCIV" is found while "stciv" ends in the exception.
const FieldDef& applicationField(const QString& name) {
    for (const ApplicationColumn& col : applicationColumns())
        if (col.field.name == name) return col.field;
    throw std::out_of_range("no column " + name.toStdString() + " in Cereri.dbf");
}

Application Application::fromRow(const sql::Row& row) {
    QVariantMap m;
    // The capitals are needed because fromValues looks names up exactly; a map given to fromValues
    // directly must already have capital keys. If two columns differ only in letter case, the
    // later one wins.
    for (int i = 0; i < row.count(); ++i)
        m.insert(row.columns().at(i).toUpper(), row.value(i));
    return fromValues(m);
}

Application Application::fromValues(const QVariantMap& byColumn) {
    Application a;
    for (const ApplicationColumn& col : applicationColumns()) {
        const auto it = byColumn.constFind(col.field.name);
        // Lets a table with fewer columns be read: the member keeps the default from its
        // declaration instead of being overwritten by an empty value.
        if (it == byColumn.cend()) continue;
        const QVariant& v = it.value();
        // The lambda is compiled once for each member type, and "if constexpr" drops the branches
        // whose assignment would not compile for that type.
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(a.*member)>;
                // For a tick, " x " gives true, while "1" or a blank gives false. A whole-number
                // column holding 12.7 gives 12, and text that is no number gives 0. Whole numbers
                // pass through double, which is exact well beyond the 12 digits of NRCRT.
                if constexpr (std::is_same_v<T, QString>)
                    a.*member = v.toString().trimmed();
                else if constexpr (std::is_same_v<T, bool>)
                    a.*member = v.toString().trimmed().compare(kX, Qt::CaseInsensitive) == 0;
                else if constexpr (std::is_same_v<T, QDate>)
                    a.*member = dateOf(v);
                else if constexpr (std::is_same_v<T, double>)
                    a.*member = v.toDouble();
                else // whole numbers: blank is 0, a fraction is dropped
                    a.*member = v.isNull() ? T(0) : T(std::trunc(v.toDouble()));
            },
            col.member);
    }
    return a;
}

// The counterpart of fromValues. Texts go out untrimmed and amounts unrounded, so a text with
// outer spaces comes back shorter and the record read again no longer equals the one written.
QVariantList Application::values() const {
    QVariantList out;
    out.reserve(int(applicationColumns().size()));
    for (const ApplicationColumn& col : applicationColumns())
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(this->*member)>;
                const T& value = this->*member;
                // A cleared tick becomes an empty text and an invalid date a null value;
                // fromValues turns these back into false and an invalid date.
                if constexpr (std::is_same_v<T, bool>)
                    out << (value ? kX : QString());
                else if constexpr (std::is_same_v<T, QDate>)
                    out << (value.isValid() ? QVariant(value) : QVariant());
                else
                    out << QVariant::fromValue(value);
            },
            col.member);
    return out;
}

QVariantMap Application::toValues() const {
    QVariantMap m;
    const QVariantList v = values();
    // Pairing by index holds because values() adds exactly one entry for each column, in the same
    // order.
    for (std::size_t i = 0; i < applicationColumns().size(); ++i)
        m.insert(applicationColumns()[i].field.name, v[int(i)]);
    return m;
}

} // namespace fx
