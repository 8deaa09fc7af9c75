/*
 * Fills the workbook template "Stat.xls" with the payment situation of the working month's
 * applications. makePaymentSituation opens the template, reads the selected rows once, derives
 * three row sets from them, and writes one set to each sheet after replacing the "#" placeholders
 * with values from the settings. The other functions give the list of localities, the condition
 * for applications in force, and the period text kept between runs. The period is only printed;
 * the rows are chosen by the working month.
 */
#include "reports/PaymentSituation.h"

#include "context/AppContext.h"
#include "register/DistinctValues.h"
#include "register/RomanianOrder.h"
#include "reports/xls/QueryRows.h"
#include "reports/xls/TExpXLSOLE.h"
#include "store/SettingsFiles.h"
#include "store/sql/Database.h"

#include <algorithm>

namespace fx {

namespace {

const QString kTemplate = QStringLiteral("Stat.xls");

// SUMAL, SUMAG, SUMAT and SUMAE must stay side by side: the third sheet's filter adds four columns
// starting at SUMAL.
const QString kColumns = QStringLiteral("NR_CERE, SUBSEMN AS TITULAR, CNP, NR_DISP || '/' AS NRDISP, "
                                        "DATADISP, ADRESA, LOCALIT, CUANTUM, NR_LUNI, "
                                        "TOTAL, SUMAL, SUMAG, SUMAT, SUMAE");

// A column beyond the row's end, a null or a text that is no number counts as 0.
double number(const QVariantList& row, int column) {
    return row.value(column).toDouble();
}

// "Contabil," and the name, or one blank in each place when there is no name.
std::pair<QString, QString> signature(const QString& role, const QString& name) {
    if (name.trimmed().isEmpty()) return {QStringLiteral(" "), QStringLiteral(" ")};
    return {role, name};
}

} // namespace

// Localities that are empty or only blanks are left out. The stable sort keeps names that compare
// as equal in the order distinctValues returned them.
QStringList monthLocalities(sql::Database& db, int monthCode) {
    QStringList l =
        distinctValues(db, QStringLiteral("Cereri"), QStringLiteral("LUNACRT = ? AND TRIM(LOCALIT) <> ''"),
                       QStringLiteral("LOCALIT"), {monthCode});
    std::stable_sort(l.begin(), l.end(),
                     [](const QString& a, const QString& b) { return compareRomanian(a, b) < 0; });
    return l;
}

// Appends to params in the order of the "?" marks, so values for marks earlier in the statement
// must already be there and later ones must follow. With a locality there are two marks and two
// values, without one a single pair. A row whose STATUT is NULL does not pass NOT IN and is left
// out.
QString inForceCondition(const ApplicationSelection& selection, int monthCode, QVariantList& params) {
    QString where = QStringLiteral("LUNACRT = ? AND STATUT NOT IN ('INCETAT', 'RESPINS')");
    params << monthCode;
    if (!selection.locality.isEmpty()) {
        where += QStringLiteral(" AND LOCALIT = ?");
        params << selection.locality;
    }
    return where;
}

// Reads the entry rememberPeriod writes; both must use the same two names.
QString rememberedPeriod(const SettingsFiles& files) {
    return files.readDataText(QStringLiteral("CONST"), QStringLiteral("PERSTAT"));
}

void rememberPeriod(SettingsFiles& files, const QString& period) {
    files.writeDataText(QStringLiteral("CONST"), QStringLiteral("PERSTAT"), period);
}

DocumentOutcome makePaymentSituation(AppContext& ctx, const ApplicationSelection& selection,
                                     const QString& period, const QString& destination) {
    const QString templatePath = dataFolderTemplate(ctx, kTemplate);
    TExpXLSOLE filler(ctx.folders.scratchRoot);
    if (!filler.OpenTemplate(templatePath))
        return DocumentOutcome::refused(kPaymentSituationTitle, missingTemplateText(templatePath));

    // inForceCondition fills params, so it has to run before the query below takes them.
    QVariantList params;
    const QString where = inForceCondition(selection, ctx.workingMonthCode(), params);
    xls::TableRows all = keepNames(xls::queryRows(*ctx.db,
                                                  QStringLiteral("SELECT ") + kColumns +
                                                      QStringLiteral(" FROM Cereri WHERE ") + where +
                                                      QStringLiteral(" ORDER BY NR_CERE, NRCRT"),
                                                  params),
                                   QStringLiteral("TITULAR"), selection.names);
    sortByName(all, QStringLiteral("TITULAR"));
    const int total = columnOf(all, QStringLiteral("TOTAL"));
    const int firstSupplement = columnOf(all, QStringLiteral("SUMAL"));
    // One row set per sheet: all rows, those with a positive TOTAL, and those whose four
    // supplements add up to more than 0. A row can be in all three; one with only SUMAG = 50 is in
    // the first and third.
    const xls::TableRows sheets[] = {
        all,
        keepRows(all, [&](const QVariantList& r) { return number(r, total) > 0; }),
        keepRows(all,
                 [&](const QVariantList& r) {
                     double sum = 0;
                     for (int c = firstSupplement; c < firstSupplement + 4; ++c)
                         sum += number(r, c);
                     return sum > 0;
                 }),
    };

    const SettingsRecord& s = ctx.settings;
    const auto [c1, c2] = signature(QStringLiteral("Contabil,"), s.contabil);
    const auto [i1, i2] = signature(QStringLiteral("Intocmit,"), s.intocmit);
    // A director's name in the settings replaces both the title and the name of the mayor; a name
    // of blanks counts as none.
    const bool director = !s.director.trimmed().isEmpty();
    // in this order: "#PRIMARIA" holds "#PRIMAR"
    const QList<std::pair<QString, QString>> pairs{
        {QStringLiteral("#JUDET"),
         QStringLiteral("Judet   ") + s.codJud + QStringLiteral(" - ") + s.judetName()},
        {QStringLiteral("#PRIMARIA"),
         QStringLiteral("Primaria   ") + s.codFiscal + QStringLiteral(" - ") + s.localit},
        {QStringLiteral("#LUNA"), period},
        {QStringLiteral("#C1"), c1},
        {QStringLiteral("#C2"), c2},
        {QStringLiteral("#P1"), director ? QStringLiteral("DIRECTOR,") : QStringLiteral("PRIMAR,")},
        {QStringLiteral("#PRIMAR"), director ? s.director : s.primar},
        {QStringLiteral("#I1"), i1},
        {QStringLiteral("#I2"), i2},
    };
    // Sheets are counted from 1 but the array from 0. A template with two sheets gets the first
    // two sets and the third is dropped.
    for (int sheet = 1; sheet <= 3 && sheet <= filler.SheetCount(); ++sheet) {
        filler.SelectSheet(sheet);
        for (const auto& [placeholder, value] : pairs)
            filler.ReplacePlaceholder(placeholder, value);
        // Rows go in after the placeholders are replaced, so a table value that happens to contain
        // "#C1" is not taken for one.
        filler.FillRows(sheets[sheet - 1]);
    }
    // The loop leaves the last filled sheet selected; the workbook is finished with the first one
    // selected.
    filler.SelectSheet(1);
    DocumentOutcome o = finishWorkbook(filler, kPaymentSituationTitle, destination);
    // Counts the rows of the first sheet, so an application that appears on several sheets counts
    // once.
    o.records = all.rowCount();
    return o;
}

} // namespace fx
