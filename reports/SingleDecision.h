#pragma once
// The single establishment decision: one decision number for all the approvals without
// modification of the working month, printed from the clerk's template "StabilireU.xls" with the
// decision on sheet 1, the heating-aid beneficiaries on sheet 2 and the supplement beneficiaries
// on sheet 3.
//
//   SingleDecisionInput in{.number = 101, .start = today, .period = "noiembrie 2026 - martie 2027"};
//   DocumentOutcome o = makeSingleDecision(ctx, in);

#include "reports/DocumentOutcome.h"

#include <QDate>
#include <QString>

namespace fx {

class AppContext;
class SettingsFiles;

struct SingleDecisionInput {
    qint64 number = 0;   // NrDisp "Numarul Dispozitiei"
    QDate start;         // Data0 "se stabileste incepand cu"
    QString period;      // Perioada "pentru perioada"
    QString paymentDate; // DataPlatii "Data platii"
    QString court;       // Tribunal "Solutionari la Tribunalul"
    QString locality;    // Localit; empty for "* TOATE *"
};

// The first entry of the dialog's locality list, meaning every locality.
inline const QString kEveryLocality = QStringLiteral("* TOATE *");

// DISPCUM of the data-set settings file: PERIOADA, DATAP, TRIBUNAL, the texts typed last.
void loadDecisionTexts(const SettingsFiles& files, SingleDecisionInput& input);
void saveDecisionTexts(SettingsFiles& files, const SingleDecisionInput& input);

// Refusals: no approved application with that decision number ("\rNu exista Dipozitia Aprobata
// cu nr.N !"), the template missing, the workbook not writable. The workbook goes to destination,
// or stays the filler's scratch output when none is given. Throws fx::sql::Error and
// fx::xls::XlsError.
DocumentOutcome makeSingleDecision(AppContext& ctx, const SingleDecisionInput& input,
                                   const QString& destination = {});

inline const QString kSingleDecisionTitle = QStringLiteral("Listare Dispozitie Unica");

} // namespace fx
