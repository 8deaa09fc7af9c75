#pragma once
// What the county agency's annexes share: the annex 2 of the heating aid and the supplement
// annexes 14 to 17, with their headers' placeholders, the rows of the working month joined with
// the decision-number table, and one annex filled from its template into its file.

#include "reports/xls/RowSource.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace fx {

class AppContext;
struct SettingsRecord;

namespace ajpis {

using Placeholders = QList<std::pair<QString, QVariant>>;

// Annex 2: "[JUDET]" the county, "[UAT]" the UAT, "[CIF]" the fiscal code, "[PRIMAR]" the mayor,
// "[INTOCMIT]", "[LUNA]" and "[ANUL]" (the month text's "11" and "2023").
Placeholders annex2Placeholders(const SettingsRecord& s, const QString& monthText);
// Annexes 14 to 17: "[JUDET]" the county code, three blanks and the county, "[LOCALIT]" the UAT,
// and the others as annex 2.
Placeholders supplementPlaceholders(const SettingsRecord& s, const QString& monthText);

// The supplement annexes: 14 thermal energy, 15 gas, 16 electricity, 17 solid fuel.
struct SupplementKind {
    int annex;
    QString amount;       // SUMAT, SUMAG, SUMAE, SUMAL
    QString supplier;     // FURNT, FURNG, FURNE, "" (no supplier)
    QString columns;      // the annex's own columns besides TITULAR, CNP, ADRESA, NR_DISP
    QString templateName; // in the data folder: "Anexa14.xls" ...
};
const SupplementKind& supplementKind(int annex);

// The working month's applications in force (neither "RESPINS" nor "INCETAT") meeting `condition`
// (SQL on Cereri as c, its "?" bound to params after the month), joined with the decision-number
// table `numbers` on NRCRT, in the Romanian order of `order`. Throws fx::sql::Error.
xls::TableRows annexRows(AppContext& ctx, const QString& numbers, const QString& columns,
                         const QString& condition, const QVariantList& params, const QString& order);
// The columns of annex 2 (SUBSEMN, CNP, ADRESA, NR_DISP, NR_MEMBRI, VENITM, FURNG, CODCLG, PODG, CUANTUM)
// and of a supplement annex (SUBSEMN as TITULAR, CNP, ADRESA, NR_DISP and the kind's own).
QString annex2Columns();
QString supplementColumns(const SupplementKind& kind);

// Opens the template (only its first sheet kept when firstSheetOnly), makes 0 print as 0,
// replaces the placeholders, fills the rows and writes the workbook to target. False when the
// template is missing; throws fx::xls::XlsError, also when target cannot be written.
bool fillAnnex(const QString& scratchRoot, const QString& templatePath, bool firstSheetOnly,
               const Placeholders& placeholders, const xls::RowSource& rows, const QString& target);

} // namespace ajpis
} // namespace fx
