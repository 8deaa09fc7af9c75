#pragma once
// The working month and the list of months of the data set.
//
// The list is the file Luni.lst of the data folder: one month text MM.YYYY a line, Windows-1250,
// CR LF, the most recently added month first (new months go on top; the list is never sorted).
// The file is deleted when the list becomes empty. The working month itself is kept in the
// data-set settings (AppContext::setWorkingMonth) and need not be on the list.
//
//   QStringList months = readMonthList(data).value_or(QStringList());
//   if (addMonth(months, "11.2026") == AddMonthResult::Added) ctx.setWorkingMonth("11.2026");
//   MonthDeletion d = deleteMonth(months, "10.2026", data, db, writeAction);
//   ctx.setWorkingMonth(d.workingMonth);

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace fx {

namespace sql {
class Database;
}

inline const QString kMonthListFileName = QStringLiteral("Luni.lst");

// dataFolder/Luni.lst, in the letter case of the existing file.
QString monthListPath(const QString& dataFolder);

// The months of the list, blank lines left out; nullopt when there is no list file (or it cannot
// be read).
std::optional<QStringList> readMonthList(const QString& dataFolder);

// Writes the list in place of the old one (a crash leaves the old or the new list, never half of
// one), or deletes the file when the list is empty. False when that failed.
bool writeMonthList(const QString& dataFolder, const QStringList& months);

// The list to put in place of the file when the clerk's list (shown) was made from the file as
// it was read (loaded) and the file is now current: the clerk's list, with the months another
// computer added since put first and those another computer deleted since left out.
QStringList mergedMonthList(const QStringList& shown, const QStringList& loaded, const QStringList& current);
// "&Memoreaza si inchide": the clerk's list merged with the file as it is now, written under the
// data set's lock (no other computer's change of the list comes between); returns the list
// written. Throws fx::dbf::Error when it cannot be written (the file is then as it was).
QStringList storeMonthList(const QString& dataFolder, const QStringList& shown, const QStringList& loaded);

// The years a new month may have: 2006 to the year after the current one.
bool isNewMonthYear(int year, int currentYear);
// The years of the payment-month chooser: 2010 to the current one.
bool isPaymentYear(int year, int currentYear);

enum class AddMonthResult {
    Added,         // inserted at the top of the list
    AlreadyListed, // "Luna aleasa exista deja!": nothing changed
};
AddMonthResult addMonth(QStringList& months, const QString& month);
// A month added on top of the list as the file is now, checked and written under the data set's
// lock: two computers adding at once never lose one of the months, nor list one twice.
// AlreadyListed ("Luna aleasa exista deja!"): nothing written. Throws fx::dbf::Error.
AddMonthResult addMonthToList(const QString& dataFolder, const QString& month);

struct MonthDeletion {
    QStringList months;      // the list without the month, as written
    QString workingMonth;    // the first month left, empty when none: the new working month
    qint64 applications = 0; // rows of Cereri deleted
    qint64 members = 0;      // rows of Oameni deleted
    bool listWritten = true; // Luni.lst written with the rows (a list that cannot be written throws)
    bool notListed = false;  // the month of loaded is no longer on the list (deleted meanwhile): nothing done
};

inline QString monthDeletionAction(const QString& month) {
    return QStringLiteral("Stergere luna ") + month + QLatin1Char('.');
}

// "&Sterge luna": the members of the month's applications (Oameni rows whose NRCRT belongs to a
// Cereri row of the month), then the month's applications, are deleted; the month is taken off
// the list (merged, as storeMonthList does, with the file as it is now when loaded, the file as
// the clerk's list was read, is given; months itself otherwise), the list is written (or its file
// deleted) and the action is logged. The rows are found and deleted, and the list written, in one
// change under the data set's lock (dbf::Transaction): a failure leaves the tables and the list as
// they were and the deletion can be tried again. A month of loaded that another computer deleted
// meanwhile is not deleted again (notListed). Throws fx::sql::Error or fx::dbf::Error.
MonthDeletion deleteMonth(const QStringList& months, const QString& month, const QString& dataFolder,
                          sql::Database& db, const std::function<void(const QString&)>& writeAction,
                          const QStringList* loaded = nullptr);

// The payment-month chooser's heating season: "Noiembrie" ... "Martie" and their month numbers
// "11", "12", "01", "02", "03"; and the twelve names "Ianuarie" ... "Decembrie".
const QStringList& heatingSeasonMonthNames();
QString heatingSeasonMonthNumber(int index); // empty outside 0..4
const QStringList& yearMonthNames();

} // namespace fx
