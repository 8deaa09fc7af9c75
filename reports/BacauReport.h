#pragma once
// The monthly annexes in the variant of the Bacau county agency: in a folder "GAZ_AJPIS" of the
// folder the clerk chose, annex 2 of the heating aid and the supplement annexes 14 to 17 of the
// working month, each as a workbook and as a comma-separated text file (in a sub-folder), named
// after the UAT and the month and year chosen.

#include "reports/DocumentOutcome.h"

#include <QString>
#include <QStringList>

namespace fx {

class AppContext;
class Progress;

namespace bacau {
inline const QString kTitle = QStringLiteral("Raport AJPIS");
inline const QString kFolderName = QStringLiteral("GAZ_AJPIS");
inline const QString kProgressText = QStringLiteral("Fac Anexa 2...");

// A name part of the files: capitals, the Romanian letters as their plain ones, everything but
// A-Z, 0-9 and "_" left out ("Targu Ocna" -> TARGUOCNA).
QString namePart(const QString& text);
// "ANEXA_2_TARGUOCNA_NOIEMBRIE_2023"
QString annexBaseName(int annex, const QString& uat, const QString& monthName, int year);
// "Targu Ocna AJUTOARE INCALZIRE NOIEMBRIE 2023"
QString textFolderName(const QString& uat, const QString& monthName, int year);
// A field of the text files: capitals, the Romanian letters as their plain ones, everything but
// A-Z, 0-9 and "." a blank, then trimmed with single blanks ("Pop, \"Ion\"" -> POP ION).
QString cleanField(const QString& text);
// A number as the data store writes it as text: "125", "394.15".
QString numberText(double value);
// The compensation level of a monthly aid: the aid rounded to whole lei, / 250 * 100, "0.00".
QString compensationLevel(double cuantum);
} // namespace bacau

// The month name ("Noiembrie") and year only name the files; the lists are the working month's.
// Refusals: the settings check, a template missing, the folder there and not to be replaced
// (existed), the folder not replaceable. A failure half-way removes the report folder and throws.
DocumentOutcome makeBacauReport(AppContext& ctx, const QString& monthName, int year,
                                const QString& chosenFolder, bool replace, Progress& progress);

} // namespace fx
