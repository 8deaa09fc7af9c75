#pragma once
// The payment situation of the working month: the clerk's template "Stat.xls" of the data folder
// filled on its three sheets with the households that are paid (sheet 1 all of them, sheet 2 those
// with heating aid, sheet 3 those with supplements), headed with the county, the town hall and
// the signatories.
//
//   ApplicationSelection s{.locality = "VALEA MARE", .names = {"C", "F"}};
//   DocumentOutcome o = makePaymentSituation(ctx, s, "noiembrie 2026");
//   if (o.ok()) ctx.ask().openInDesktop(o.path); else ctx.ask().error(o.title, o.message);

#include "reports/DocumentOutcome.h"
#include "reports/ReportRows.h"

#include <QString>
#include <QStringList>

namespace fx {

class AppContext;
class SettingsFiles;
namespace sql {
class Database;
}

// What the selection dialog "Selectare cereri" narrows the applications to.
struct ApplicationSelection {
    QString locality; // empty: every locality
    NameRange names;
};

// The first entry of the dialog's locality list, meaning every locality.
inline const QString kAllLocalities = QStringLiteral("* toate localitatile *");
// The distinct non-blank localities of the month's applications, in the Romanian order.
QStringList monthLocalities(sql::Database& db, int monthCode);

// The SQL condition (on Cereri, with "?" marks added to params) of the working month's applications
// in force (neither "INCETAT" nor "RESPINS") of the locality; the names are the caller's to filter.
QString inForceCondition(const ApplicationSelection& selection, int monthCode, QVariantList& params);

// CONST/PERSTAT of the data-set settings file: the period text typed last.
QString rememberedPeriod(const SettingsFiles& files);
void rememberPeriod(SettingsFiles& files, const QString& period);

// Fills the template into a scratch workbook, or into destination when it is given. Refused when
// the template is missing or the workbook cannot be written. Throws fx::sql::Error and
// fx::xls::XlsError.
DocumentOutcome makePaymentSituation(AppContext& ctx, const ApplicationSelection& selection,
                                     const QString& period, const QString& destination = {});

inline const QString kPaymentSituationTitle = QStringLiteral("Situatie Plati");

} // namespace fx
