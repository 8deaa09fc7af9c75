/*
 * Builds the parts an annex is made of and puts them together in one workbook. The placeholder
 * functions turn the settings and the month text into header values, the column functions give
 * SELECT lists written for the aliases c and d of the query in annexRows, and fillAnnex takes the
 * resulting rows and values through a template to the target file.
 */
#include "reports/AjpisAnnexes.h"

#include "context/AppContext.h"
#include "reports/ReportRows.h"
#include "reports/xls/QueryRows.h"
#include "reports/xls/TExpXLSOLE.h"
#include "reports/xls/XlsError.h"
#include "store/sql/Database.h"

#include <QDir>

namespace fx::ajpis {

namespace {

// Cuts the month text by position: of "11.2023", left(2) gives "11" and mid(3, 4) gives "2023",
// with the one separating character skipped.
Placeholders common(const SettingsRecord& s, const QString& monthText) {
    return {{QStringLiteral("[PRIMAR]"), s.primar},
            {QStringLiteral("[INTOCMIT]"), s.intocmit},
            {QStringLiteral("[LUNA]"), monthText.left(2)},
            {QStringLiteral("[ANUL]"), monthText.mid(3, 4)}};
}

} // namespace

Placeholders annex2Placeholders(const SettingsRecord& s, const QString& monthText) {
    return Placeholders{{QStringLiteral("[JUDET]"), s.judetName()},
                        {QStringLiteral("[UAT]"), s.localit},
                        {QStringLiteral("[CIF]"), s.codFiscal}} +
           common(s, monthText);
}

Placeholders supplementPlaceholders(const SettingsRecord& s, const QString& monthText) {
    return Placeholders{{QStringLiteral("[JUDET]"), s.codJud + QStringLiteral("   ") + s.judetName()},
                        {QStringLiteral("[LOCALIT]"), s.localit}} +
           common(s, monthText);
}

// The table is static, so the reference returned stays valid for the whole run. A number outside
// 14 to 17 gets the entry of annex 15.
const SupplementKind& supplementKind(int annex) {
    static const SupplementKind kinds[] = {
        {14, QStringLiteral("SUMAT"), QStringLiteral("FURNT"), QStringLiteral("c.CODCLT, c.VENITM, c.SUMAT"),
         QStringLiteral("Anexa14.xls")},
        {15, QStringLiteral("SUMAG"), QStringLiteral("FURNG"),
         QStringLiteral("c.NR_MEMBRI, c.VENITM, c.CODCLG, c.PODG, c.SUMAG"), QStringLiteral("Anexa15.xls")},
        {16, QStringLiteral("SUMAE"), QStringLiteral("FURNE"),
         QStringLiteral("c.NR_MEMBRI, c.VENITM, c.CODCLE, c.PODE, c.SUMAE"), QStringLiteral("Anexa16.xls")},
        {17, QStringLiteral("SUMAL"), QString(), QStringLiteral("c.NR_MEMBRI, c.VENITM, c.SUMAL"),
         QStringLiteral("Anexa17.xls")},
    };
    for (const SupplementKind& k : kinds)
        if (k.annex == annex) return k;
    return kinds[1];
}

QString annex2Columns() {
    return QStringLiteral("c.SUBSEMN, c.CNP, c.LOCALIT || ' ' || c.ADRESA AS ADRESA, d.NR_DISP, c.NR_MEMBRI, "
                          "c.VENITM, c.FURNG, c.CODCLG, c.PODG, c.CUANTUM");
}

QString supplementColumns(const SupplementKind& kind) {
    return QStringLiteral(
               "c.SUBSEMN AS TITULAR, c.CNP, c.LOCALIT || ' ' || c.ADRESA AS ADRESA, d.NR_DISP, ") +
           kind.columns;
}

// The condition stands in parentheses, so an OR inside it cannot let in other months or refused
// applications. The month's "?" comes first in the text, hence the month code goes before params.
// The three texts go in with one arg call, so a "%1" within one of them is not replaced again.
xls::TableRows annexRows(AppContext& ctx, const QString& numbers, const QString& columns,
                         const QString& condition, const QVariantList& params, const QString& order) {
    // a left join: an application the decision table missed is listed all the same, undecided
    xls::TableRows rows = xls::queryRows(
        *ctx.db,
        QStringLiteral("SELECT %1 FROM Cereri c LEFT JOIN %2 d ON d.NRCRT = c.NRCRT WHERE c.LUNACRT = ? AND "
                       "c.STATUT NOT IN ('RESPINS', 'INCETAT') AND (%3) ORDER BY c.NRCRT")
            .arg(columns, numbers, condition),
        QVariantList{ctx.workingMonthCode()} + params);
    sortByName(rows, order);
    return rows;
}

bool fillAnnex(const QString& scratchRoot, const QString& templatePath, bool firstSheetOnly,
               const Placeholders& placeholders, const xls::RowSource& rows, const QString& target) {
    TExpXLSOLE filler(scratchRoot);
    if (!filler.OpenTemplate(templatePath)) return false;
    if (firstSheetOnly)
        while (filler.SheetCount() > 1)
            filler.DeleteSheet(filler.SheetCount());
    filler.setZeroValue(0.0);
    // Headers are filled on each sheet that is left, the rows on the first one only.
    for (int sheet = 1; sheet <= filler.SheetCount(); ++sheet) {
        filler.SelectSheet(sheet);
        for (const auto& [placeholder, value] : placeholders)
            filler.ReplacePlaceholder(placeholder, value);
    }
    filler.SelectSheet(1);
    filler.FillRows(rows);
    filler.Finish();
    deliverFileOrThrow(filler.outputFileName(), target);
    return true;
}

} // namespace fx::ajpis
