#pragma once
// Opening a month from another: the roll-over copies the applications still in force (every
// status but "INCETAT" and "RESPINS") of a source month, with their members, into the working
// month, one month of entitlement used up; its reverse deletes the working month's applications
// whose applicant also has one in a chosen month.
//
//   RollOverResult r = rollOver(ctx, QStringLiteral("11.2026"), progress);
//   if (r.outcome == RollOverResult::Outcome::Duplicates) prompts.error(kRollOverTitle, r.message());
//   UnrollResult u = unroll(ctx, QStringLiteral("11.2026"), progress);
//
// The copy is prepared in memory from the source's records as stored (only the changed fields are
// written over them) and appended to both live tables in one all-or-nothing change
// (dbf::Transaction): an error, a kill or a power cut leaves both tables as before or both with the
// whole copy. Everything it reads is read inside that change, under the tables' write locks:
// two computers copying (or deleting) at the same moment do it one after the other, and the
// second finds what the first did (the same month copied twice is refused with the duplicates'
// message; a computer that waits longer than DbfLocks::kWriteWaitMs gets Error::Reason::InUse).
// Failures of the tables throw fx::dbf::Error / fx::sql::Error.

#include "base/Months.h"

#include <QString>

namespace fx {

class AppContext;
class Progress;

inline const QString kRollOverTitle = QStringLiteral("Adaugare Cereri");
inline const QString kNoMonthText = QStringLiteral("Alegeti mai intai o luna de la butonul Perioada!");

struct RollOverResult {
    enum class Outcome {
        Copied,     // the rows are in the working month
        Duplicates, // some applicants have an application in the working month already: nothing copied
        NoMonth,    // no working month, or the source is not a month text
    };
    Outcome outcome = Outcome::Copied;
    qint64 applications = 0; // copied (or that would have been)
    qint64 members = 0;
    int duplicates = 0;  // applications whose CNP is in the working month already
    QString exampleName; // SUBSEMN and CNP of the first of them
    QString exampleCnp;

    // "Exista <n> CNP-uri care exista deja!\rDe exemplu: <name> CNP: <cnp> !!"
    QString message() const;
};

// Copies the applications of sourceMonth into the working month:
//  - each copy gets LUNACRT of the working month and a new NRCRT from its counter, in the stored
//    order; its members get the new NRCRT and new NROM numbers from their counter;
//  - when any copied CNP has an application in the working month already, nothing is written
//    (no number is taken either) and the outcome is Duplicates;
//  - otherwise NR_LUNI is lowered by one (not below 0), CUAJUT is emptied where NR_LUNI is 0 and
//    TOTAL = NR_LUNI x CUANTUM; everything else keeps its value. The rows are appended to
//    Cereri.dbf and Oameni.dbf and the action "Adaugare Cereri din luna <source>" is written.
// Progress: "Copii cererile...", a step per application.
RollOverResult rollOver(const AppContext& ctx, const Month& sourceMonth, Progress& progress);

struct UnrollResult {
    bool noMonth = false;    // no working month, or no month chosen
    qint64 applications = 0; // deleted from the working month
    qint64 members = 0;      // member rows deleted (those of the deleted applications and any orphan)
};

// Deletes every application of the working month whose CNP is also the CNP of an application of
// chosenMonth, then every member row of Oameni.dbf whose application is gone, and writes the
// action "Stergere Cereri care sunt si in luna <chosen>". No question is asked.
// Progress: "Sterg cererile...".
UnrollResult unroll(const AppContext& ctx, const Month& chosenMonth, Progress& progress);

} // namespace fx
