/*
 * Keeps the month list as a small text file that is read whole, changed as a QStringList in memory
 * and written back whole. addMonth changes only the caller's list, which the caller then has to
 * store with writeMonthList. deleteMonth works on a copy instead: it deletes the month's table
 * rows first, then writes the shortened list itself. The functions at the end supply the names and
 * numbers for choosing a payment month.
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
    // Reading, writing and removing all take their path from here, so a list stored as LUNI.LST is
    // replaced under that name and gets no second file beside it.
    const QString existing = findFileNoCase(dataFolder, kMonthListFileName);
    return existing.isEmpty() ? QDir(dataFolder).filePath(kMonthListFileName) : existing;
}

std::optional<QStringList> readMonthList(const QString& dataFolder) {
    QFile file(monthListPath(dataFolder));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringList months;
    // Splitting at '\n' leaves a '\r' on each line and an empty piece after the last one:
    // "11.2026\r\n10.2026\r\n" gives three pieces, of which trimming and the empty check leave two
    // months.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString month = cp1250::decode(line).trimmed();
        if (!month.isEmpty()) months << month;
    }
    return months;
}

bool writeMonthList(const QString& dataFolder, const QStringList& months) {
    const QString path = monthListPath(dataFolder);
    // Having no file to remove counts as success. After a removal readMonthList returns nullopt,
    // not an empty list.
    if (months.isEmpty()) return !QFile::exists(path) || QFile::remove(path);
    QByteArray bytes;
    for (const QString& month : months)
        bytes += cp1250::encode(month) + "\r\n";
    QSaveFile file(path);
    // Only commit() puts the new file in place of the old; a short write stops the chain before
    // it, and the old list stays.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool isNewMonthYear(int year, int currentYear) {
    return year >= 2006 && year <= currentYear + 1;
}

bool isPaymentYear(int year, int currentYear) {
    return year >= 2010 && year <= currentYear;
}

AddMonthResult addMonth(QStringList& months, const QString& month) {
    // The texts are compared exactly, so "1.2026" and "01.2026" would be two different months.
    if (months.contains(month)) return AddMonthResult::AlreadyListed;
    months.prepend(month);
    return AddMonthResult::Added;
}

MonthDeletion deleteMonth(const QStringList& months, const QString& month, const QString& dataFolder,
                          sql::Database& db, const std::function<void(const QString&)>& writeAction) {
    MonthDeletion d;
    const int code = monthCode(month);
    auto recNos = [&](const QString& query) {
        QList<qint64> out;
        db.forEach(query, {code}, [&](const sql::Row& r) {
            out.append(r.value(0).toLongLong());
            return true;
        });
        return out;
    };
    // Both row lists are collected before anything is deleted, because the members are found
    // through the month's Cereri rows.
    const QList<qint64> members =
        recNos(QStringLiteral("SELECT rowid FROM Oameni WHERE NRCRT IN (SELECT NRCRT FROM Cereri WHERE "
                              "LUNACRT = ?) ORDER BY rowid"));
    const QList<qint64> applications =
        recNos(QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = ? ORDER BY rowid"));
    // both tables or neither
    dbf::Transaction tx(dataFolder, monthDeletionAction(month));
    tx.deleteRecords(tx.table(tablePath(dataFolder, QStringLiteral("Oameni"))), members);
    tx.deleteRecords(tx.table(tablePath(dataFolder, QStringLiteral("Cereri"))), applications);
    tx.commit();
    d.members = members.size();
    d.applications = applications.size();
    d.months = months;
    // Takes out every copy of the month, should the file hold it twice.
    d.months.removeAll(month);
    d.workingMonth = d.months.value(0);
    // The rows are already committed here, so a failed write is only reported in listWritten, and
    // the action is still logged.
    d.listWritten = writeMonthList(dataFolder, d.months);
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
    // The index is the position in heatingSeasonMonthNames(), so both lists must keep the same
    // order: 2 is "Ianuarie" and "01".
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
