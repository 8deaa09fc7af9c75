#pragma once
// The changes the application list makes to the applications of the working month: deleting one
// application with its members and documents, setting the date of a range of applications, and
// setting the number of months of aid of them all. Each writes its action to the log.
// Failures of the tables throw fx::sql::Error / fx::dbf::Error.

#include <QDate>
#include <QString>
#include <QStringList>

namespace fx {

class AppContext;
class Progress;

// The documents kept in the data folder for application n: "A"n".rtf", "C"n".rtf", "CS"n".rtf".
QStringList applicationDocumentNames(qint64 nrcrt);

struct DeletedApplication {
    bool found = false;
    QStringList documentsLeft; // documents that could not be deleted (open in another program)
};

// Deletes application nrcrt: its row of Cereri.dbf and every member row of Oameni.dbf with its
// NRCRT, all or nothing; then, once they are gone, its documents where present and the action
// "Stergere Cerere <NR_CERE>/<DATACERE> - <SUBSEMN>". A deletion that throws leaves the documents
// and logs nothing; a document that cannot be deleted is left and listed. found is false (nothing
// done) when the row is gone.
DeletedApplication deleteApplication(const AppContext& ctx, qint64 nrcrt);

// Setting the date of the applications numbered first..last of the working month.
struct DateRange {
    enum class Outcome { Done, FirstIsZero, LastIsZero, LastBeforeFirst, NoMonth };
    Outcome outcome = Outcome::Done;
    qint64 changed = 0;
};
// The numbers are checked in this order: first 0, last 0, last below first; a refused range
// changes nothing. Otherwise every row of the working month whose NR_CERE lies between them (both
// included) gets DATACERE := date, all of them or none (one change of Cereri, the records written
// together), and the action "Modificare Data Cereri." is written.
DateRange setApplicationDate(const AppContext& ctx, qint64 first, qint64 last, const QDate& date);

// The accepted numbers of months of aid.
inline constexpr int kMaxMonthsOfAid = 5;
inline bool validMonthsOfAid(int months) {
    return months >= 0 && months <= kMaxMonthsOfAid;
}

// Every row of the working month, all or none (one change of Cereri, the records written together),
// with a progress step per row ("Recalculez cererile...", the number of rows as maximum): NR_LUNI := months,
// TOTAL := months x the stored CUANTUM, and for "APROBAT" and "MODIFICAT" CUAJUT := "X" when months is not 0,
// else empty (other statuses keep CUAJUT). Then the action "Modificare Numar luni.". Returns the rows
// changed; -1 (nothing done) when no working month is chosen or months is outside 0..5.
qint64 changeMonthsOfAid(const AppContext& ctx, int months, Progress& progress);

} // namespace fx
