#pragma once
// The supplier report of the working month for the county agency: a folder "GAZ_FURNIZORI" in the
// folder the clerk chose, with one sub-folder per supplier holding its annexes: "Anexa2.xls"
// (heating aid for gas), "Anexa16.xls" (electricity supplement), "Anexa15.xls" (gas supplement).
//
//   DocumentOutcome o = makeSupplierReport(ctx, chosenFolder, replace, progress);
//   o.existed: the folder is there and replace was false (the window asks kExistsText first)
//   o.ok():    o.path is the report folder, to be shown

#include "reports/DocumentOutcome.h"

#include <QString>

namespace fx {

class AppContext;
class Progress;

// A supplier's name as a folder name that Windows and Linux both accept, the same on both: each
// of \ / : * ? " < > | and every control character becomes "_", trailing dots and blanks go, a
// device name of Windows (CON, NUL, COM1 ...) gets "_" after it, and a name with nothing left is
// "FARA FURNIZOR".
QString supplierFolderName(const QString& supplier);

namespace suppliers {
inline const QString kTitle = QStringLiteral("Raport Furnizori");
inline const QString kFolderName = QStringLiteral("GAZ_FURNIZORI");
inline const QString kChooseCaption = QStringLiteral("Alegeti directorul unde punem Raportul");
inline const QString kProgressText = QStringLiteral("Creez Raport Furnizori...");
inline const QString kDoneText = QStringLiteral("\rRaportul a fost creat!");
// "\rDirectorul <path> exista deja!\rIl inlocuim?"
QString existsText(const QString& path);
// "Directorul <path> nu poate fi inlocuit!\rInchideti toate fisierele deschise din el si reincercati!"
QString cannotReplaceText(const QString& path);
} // namespace suppliers

// Refusals: the settings check, the folder there and not to be replaced, the folder not
// replaceable, a template missing. A failure half-way removes the report folder and throws
// (fx::sql::Error, fx::dbf::Error, fx::xls::XlsError).
DocumentOutcome makeSupplierReport(AppContext& ctx, const QString& chosenFolder, bool replace,
                                   Progress& progress);

} // namespace fx
