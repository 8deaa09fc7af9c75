/*
 * Keeps the data set's months as a text file, newest addition first, and deletes a month together
 * with its table rows. The functions that take part in a shared change open a dbf::Transaction,
 * read the list again, work out the new one, hand it to writeMonthListIn and commit. Reading after
 * the transaction is opened matters: a list read earlier could miss another computer's change. The
 * remaining functions work on lists in memory, check years, supply month names or write the file
 * without a transaction.
 */
#include "register/MonthList.h"

#include "base/Cp1250.h"
#include "base/Months.h"
#include "store/DataFolders.h"
#include "store/dbf/Transaction.h"
#include "store/sql/Database.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace fx {

QString monthListPath(const QString& dataFolder) {
    // Looked up without regard to letter case, so that an existing "LUNI.LST" is reused; the
    // standard spelling only names a file still to be created.
    const QString existing = findFileNoCase(dataFolder, kMonthListFileName);
    return existing.isEmpty() ? QDir(dataFolder).filePath(kMonthListFileName) : existing;
}

std::optional<QStringList> readMonthList(const QString& dataFolder) {
    QFile file(monthListPath(dataFolder));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringList months;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Splitting at '\n' leaves the '\r' on each line, which trimmed() takes off; the empty
        // piece after the last line end is then skipped.
        const QString month = cp1250::decode(line).trimmed();
        if (!month.isEmpty()) months << month;
    }
    return months;
}

namespace {

// Puts the list in place of Luni.lst as part of the change tx (the data set's lock held), or
// removes the file when the list is empty.
void writeMonthListIn(dbf::Transaction& tx, const QString& dataFolder, const QStringList& months) {
    const QString path = monthListPath(dataFolder);
    if (months.isEmpty()) return tx.removeFile(path);
    QByteArray bytes;
    for (const QString& month : months)
        bytes += cp1250::encode(month) + "\r\n";
    // The new list is written in full beside the old one, which stays untouched until the
    // transaction swaps them.
    const QString fresh = path + QStringLiteral(".new");
    QFile::remove(fresh); // a left-over of a write that was cut short
    QFile file(fresh);
    // A short write counts as a failure too, and flush() brings out errors still hidden by
    // buffering.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        // Closed before removal, since Windows does not delete a file that is open.
        file.close();
        QFile::remove(fresh);
        throw dbf::Error(dbf::Error::Reason::Io, path, QStringLiteral("cannot write the month list"));
    }
    file.close();
    tx.replaceFile(path, fresh);
}

} // namespace

// A three-way merge with loaded as the common base. With loaded 10, 09, shown 11, 10 and current
// 12, 10, 09 the result is 12, 11, 10: 12 was added elsewhere, 11 by the clerk, and 09, which the
// clerk took off, stays off because loaded still has it.
QStringList mergedMonthList(const QStringList& shown, const QStringList& loaded, const QStringList& current) {
    QStringList merged;
    for (const QString& m : current)
        if (!loaded.contains(m) && !shown.contains(m)) merged << m; // added elsewhere since
    for (const QString& m : shown)
        if (!(loaded.contains(m) && !current.contains(m))) merged << m; // not deleted elsewhere since
    return merged;
}

QStringList storeMonthList(const QString& dataFolder, const QStringList& shown, const QStringList& loaded) {
    dbf::Transaction tx(dataFolder, QStringLiteral("Lista lunilor"));
    const QStringList merged =
        mergedMonthList(shown, loaded, readMonthList(dataFolder).value_or(QStringList()));
    writeMonthListIn(tx, dataFolder, merged);
    tx.commit();
    return merged;
}

AddMonthResult addMonthToList(const QString& dataFolder, const QString& month) {
    dbf::Transaction tx(dataFolder, QStringLiteral("Lista lunilor"));
    QStringList months = readMonthList(dataFolder).value_or(QStringList());
    // Returns before the commit, with nothing handed to the transaction.
    if (addMonth(months, month) == AddMonthResult::AlreadyListed) return AddMonthResult::AlreadyListed;
    writeMonthListIn(tx, dataFolder, months);
    tx.commit();
    return AddMonthResult::Added;
}

bool writeMonthList(const QString& dataFolder, const QStringList& months) {
    const QString path = monthListPath(dataFolder);
    // An empty list with no file is already the wanted state, so it counts as success.
    if (months.isEmpty()) return !QFile::exists(path) || QFile::remove(path);
    QByteArray bytes;
    for (const QString& month : months)
        bytes += cp1250::encode(month) + "\r\n";
    QSaveFile file(path);
    // The && chain reaches commit() only after a full write; without it QSaveFile drops its
    // temporary file and the old list stays.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool isNewMonthYear(int year, int currentYear) {
    // With 2026 as the current year, 2006 to 2027 pass, both ends included.
    return year >= 2006 && year <= currentYear + 1;
}

bool isPaymentYear(int year, int currentYear) {
    return year >= 2010 && year <= currentYear;
}

AddMonthResult addMonth(QStringList& months, const QString& month) {
    // Compares the exact text, so "1.2026" and "01.2026" would count as different months.
    if (months.contains(month)) return AddMonthResult::AlreadyListed;
    months.prepend(month);
    return AddMonthResult::Added;
}

MonthDeletion deleteMonth(const QStringList& months, const QString& month, const QString& dataFolder,
                          sql::Database& db, const std::function<void(const QString&)>& writeAction,
                          const QStringList* loaded) {
    MonthDeletion d;
    const int code = monthCode(month);
    // the rows and the list, all or nothing, and found under the data set's lock: an application
    // another computer adds to the month meanwhile goes with it, or comes after
    dbf::Transaction tx(dataFolder, monthDeletionAction(month));
    const QStringList current = readMonthList(dataFolder).value_or(QStringList());
    if (loaded && loaded->contains(month) && !current.contains(month)) {
        // deleted by another computer meanwhile, with its rows: nothing left to do
        d.notListed = true;
        return d;
    }
    dbf::DbfTable& oameni = tx.table(tablePath(dataFolder, QStringLiteral("Oameni")));
    dbf::DbfTable& cereri = tx.table(tablePath(dataFolder, QStringLiteral("Cereri")));
    // Both row lists are fetched before anything is deleted, because the members are found through
    // the month's Cereri rows.
    const QList<qint64> members =
        db.numbers(QStringLiteral("SELECT rowid FROM Oameni WHERE NRCRT IN (SELECT NRCRT FROM Cereri WHERE "
                                  "LUNACRT = ?) ORDER BY rowid"),
                   {code});
    const QList<qint64> applications =
        db.numbers(QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = ? ORDER BY rowid"), {code});
    tx.deleteRecords(oameni, members);
    tx.deleteRecords(cereri, applications);
    d.months = loaded ? mergedMonthList(months, *loaded, current) : months;
    // The month is normally still in the caller's list and so survives the merge; it is taken off
    // here.
    d.months.removeAll(month);
    writeMonthListIn(tx, dataFolder, d.months);
    tx.commit();
    d.members = members.size();
    d.applications = applications.size();
    // value(0) gives an empty string when no month is left.
    d.workingMonth = d.months.value(0);
    // Logged after the commit, so a deletion that threw leaves no entry.
    writeAction(monthDeletionAction(month));
    return d;
}

const QStringList& heatingSeasonMonthNames() {
    static const QStringList names{QStringLiteral("Noiembrie"), QStringLiteral("Decembrie"),
                                   QStringLiteral("Ianuarie"), QStringLiteral("Februarie"),
                                   QStringLiteral("Martie")};
    return names;
}

QString heatingSeasonMonthNumber(int index) {
    static const QStringList numbers{QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("01"),
                                     QStringLiteral("02"), QStringLiteral("03")};
    // The index matches heatingSeasonMonthNames(): 2 gives "01" for "Ianuarie". value() returns an
    // empty string for an index out of range, negative ones included.
    return numbers.value(index);
}

const QStringList& yearMonthNames() {
    // Built once, on the first call; month m stands at index m - 1.
    static const QStringList names = [] {
        QStringList list;
        for (int m = 1; m <= 12; ++m) {
            QString name = monthName(m);
            name[0] = name[0].toUpper();
            list << name;
        }
        return list;
    }();
    return names;
}

} // namespace fx
