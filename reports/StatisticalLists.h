#pragma once
// Lists of the working month's households that the county agency asks for besides the annexes:
// the persons with their age, the members situation (names split into surname and given names),
// the risk-profile control table. Each is a workbook written afresh from the program's template,
// left in the scratch folder to be shown (or copied to destination).

#include "reports/DocumentOutcome.h"

#include <QDate>
#include <QString>

#include <utility>

namespace fx {

class AppContext;

namespace lists {
// The birth date that the persons list derives from a personal code: year 1900 + digits 2-3 when
// the first digit is below 3, else 2000 + digits 2-3; month digits 4-5 and day digits 6-7, a
// month or day out of range carried over as a spreadsheet's DATE does. Invalid when those seven
// characters are not digits.
QDate birthDate(const QString& cnp);
// Whole years of 365.25 days from the birth date to today.
int age(const QDate& birth, const QDate& today);
// "POPESCU ION VASILE" -> POPESCU, ION VASILE; a name without a blank -> "", the name.
std::pair<QString, QString> splitSurname(const QString& name);

inline const QString kControlTitle = QStringLiteral("Verificare date");
inline const QString kNoCounty = QStringLiteral("\rNu ati ales la Administrare Judetul!");
} // namespace lists

// Every member of the aided households ("CUAJUT" marked, in force) with age and birth date.
DocumentOutcome makePersonsList(AppContext& ctx, const QString& destination = {});
// The applicants in force with each of their members (one row without members when there are none).
DocumentOutcome makeMembersSituation(AppContext& ctx, const QString& destination = {});
// The risk-profile control table for the chosen month ("11") and year. Refused without a county.
DocumentOutcome makeControlList(AppContext& ctx, const QString& month, int year,
                                const QString& destination = {});

} // namespace fx
