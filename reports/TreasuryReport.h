#pragma once
// The treasury report of the solid-fuel supplement (aid code "074"): in a folder "Gaz_Trezorerie"
// of the folder the clerk chose, the payment file (dBase, the treasury's layout, one record per
// beneficiary), its annex 2 (workbook), annex 3 (RTF) and a text summary.
//
//   TreasuryInput in{.transferDate = date, .selection = {...}};
//   DocumentOutcome o = makeTreasuryReport(ctx, in, chosenFolder, replace, progress);

#include "reports/DocumentOutcome.h"
#include "reports/PaymentSituation.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace fx {

class AppContext;
class Progress;
struct SettingsRecord;

namespace treasury {
inline const QString kTitle = QStringLiteral("Raport Trezorerie");
inline const QString kFolderName = QStringLiteral("Gaz_Trezorerie");
inline const QString kChooseCaption = QStringLiteral("Unde punem Raportarea?");
inline const QString kAidName = QStringLiteral("074 - Supliment combustibili solizi/petrolieri");
inline const QString kLegalBasis = QStringLiteral("- Legea nr.226/2021, art. 25 alin.(1) lit.d) ");
inline const QString kAidCode = QStringLiteral("074");
inline const QString kProgressText = QStringLiteral("Creez DBF-ul...");
inline const QString kAnnex2File = QStringLiteral("Anexa2_Supliment_Lemne.xls");
inline const QString kAnnex3File = QStringLiteral("Anexa3_Supliment_Lemne.rtf");
// "\rDirectorul <path> exista!\rIl inlocuim?"
QString existsText(const QString& path);
// "Directorul <path> este in utilizare!\rInchideti fisierele deschise sau stergeti-l manual si reinncercati!"
QString inUseText(const QString& path);

// County code (a "0" in front of a single character) + fiscal code + "_" + dd-MM-yyyy + ".dbf".
QString paymentFileName(const SettingsRecord& s, const QDate& transferDate);
// A leu amount to the nearest whole leu, a half to the even neighbour (10.5 -> 10, 11.5 -> 12).
qint64 roundToEven(double amount);
// The summary's lines (without line ends) for `count` payments adding up to `total`.
QStringList summaryLines(const SettingsRecord& s, const QDate& transferDate, int count, double total);

// One beneficiary of the payment file, as the register holds it.
struct Payment {
    qint64 nrCere = 0;
    QString name, cnp;
    QVariant members, amount; // NR_MEMBRI, SUMAL
};
// Why a record cannot go into the payment file, in the clerk's words: the town hall's code or the
// application (number and applicant) and the field that does not fit its column, and what to
// correct; empty when every one fits. The treasury's columns are fixed: CODJUD 2 characters,
// CODFISC 10, CNP 13, NUMEPREN 60, NRPERS 2 digits, SUMA 10 with 2 decimals.
QString paymentFileRefusal(const SettingsRecord& s, const QList<Payment>& payments);
} // namespace treasury

struct TreasuryInput {
    QDate transferDate; // DataVirarii "Data virarii"
    ApplicationSelection selection;
};

// Writes CONST/DATAV, then the four files. Refusals: the settings check, the folder there and not to
// be replaced (existed), a value that does not fit the payment file, the folder in use. A failure half-way
// removes the report folder and throws (fx::sql::Error, fx::dbf::Error, fx::xls::XlsError).
DocumentOutcome makeTreasuryReport(AppContext& ctx, const TreasuryInput& input, const QString& chosenFolder,
                                   bool replace, Progress& progress);

} // namespace fx
