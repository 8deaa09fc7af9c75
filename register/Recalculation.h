#pragma once
// "&Recalculeaza cererile": the amounts of every application of the working month computed again
// with the current bracket table and supplement amounts, after the town hall changed them.
//
//   RecalculationOutcome r = recalculateApplications(ctx.settings, ctx.month(), *ctx.db,
//                                                    progress, writeAction);
//   if (r.status == RecalculationOutcome::Status::NoWorkingMonth) refuse(noMonthText());
//
// The walk goes over Cereri in stored order and stores row after row, all in one change of the
// table (dbf::Transaction): a failure part-way (an exception of the SQL layer), a kill or a power
// cut leaves every row as it was; other computers' writes to Cereri wait for the end.

#include "base/Months.h"
#include "register/Entitlement.h"

#include <QString>

#include <functional>

namespace fx {

struct SettingsRecord;
class Progress;
namespace sql {
class Database;
}

// What a row of Cereri holds for the recalculation.
struct StoredApplication {
    QString statut;      // STATUT
    int nrMembri = 0;    // NR_MEMBRI
    double tvenit = 0;   // TVENIT
    int nrLuni = 0;      // NR_LUNI
    bool cuAjut = false; // CUAJUT is "X"
    Supplements supplements;
};

// What the recalculation stores in it.
struct RecalculatedAmounts {
    bool cuAjut = false; // CUAJUT: "X" or empty
    int cuantum = 0;     // CUANTUM
    qint64 total = 0;    // TOTAL = NR_LUNI x CUANTUM
    Supplements supplements;
    bool operator==(const RecalculatedAmounts&) const = default;
};

// One row: the monthly aid from the table (no aid for a status without aid), kept only while the
// row has the heating aid, some aid comes out of the table and months are left; every supplement
// above 0 at its current amount. A row without the heating aid (the clerk left "Ajutor de
// incalzire cu Gaz" unticked: supplements only) keeps it off.
RecalculatedAmounts recalculatedAmounts(const StoredApplication& row, const SettingsRecord& settings);

struct RecalculationOutcome {
    enum class Status {
        NoWorkingMonth, // the working month text is shorter than 7 characters: nothing changed
        Done,
    };
    Status status = Status::Done;
    qint64 rows = 0; // rows of the month stored again
};

inline QString recalculationTitle() {
    return QStringLiteral("Recalculare cereri");
}
inline QString recalculationNoMonthText() {
    return QStringLiteral("Alegeti mai intai o luna de la butonul Perioada!");
}
inline QString recalculationDoneText() {
    return QStringLiteral("\rRecalcularea s-a incheiat cu succes!");
}
inline QString recalculationAction() {
    return QStringLiteral("Recalculare cereri.");
}

// Recomputes and stores every row of Cereri whose LUNACRT is the working month's code, showing
// "Recalculez cererile..." with one step per hundred rows, then writes the action
// "Recalculare cereri." through writeAction (the action log). Throws fx::sql::Error (or fx::dbf::Error)
// when a row cannot be read or stored; the progress is ended in every case.
RecalculationOutcome recalculateApplications(const SettingsRecord& settings, const Month& workingMonth,
                                             sql::Database& db, Progress& progress,
                                             const std::function<void(const QString&)>& writeAction);

} // namespace fx
