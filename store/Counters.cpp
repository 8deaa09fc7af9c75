#include "store/Counters.h"

#include "store/DataFolders.h"
#include "store/GreatestNumber.h"
#include "store/dbf/DbfError.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/Transaction.h"

#include <QFileInfo>

#include <optional>

namespace fx {

namespace {

// The table a row counter numbers, by its column of the same name.
std::optional<QString> tableOf(const QString& counter) {
    if (counter.compare(Counters::kNrCrt, Qt::CaseInsensitive) == 0) return QStringLiteral("Cereri");
    if (counter.compare(Counters::kNrOm, Qt::CaseInsensitive) == 0) return QStringLiteral("Oameni");
    if (counter.compare(Counters::kIdLog, Qt::CaseInsensitive) == 0) return QStringLiteral("Log");
    return std::nullopt;
}

// The greatest number a row counter must stay above in the data folder: that of its table's
// column (rows marked deleted included), and for NRCRT also the applications' numbers the members
// of Oameni.dbf carry (an application deleted and packed away may have left members behind: a new
// application given its number would take them over).
qint64 greatestInUse(const QString& dataFolder, const QString& counter, const QString& table) {
    qint64 top = greatestNumber(tablePath(dataFolder, table), counter, NumberRows::WithDeleted);
    if (counter.compare(Counters::kNrCrt, Qt::CaseInsensitive) == 0)
        top = qMax(top, greatestNumber(tablePath(dataFolder, QStringLiteral("Oameni")), Counters::kNrCrt,
                                       NumberRows::WithDeleted));
    return top;
}

// whole numbers; anything below one (missing, 0, a damaged value) starts again at 1
qint64 whole(qint64 stored) {
    // Rounds to the nearest whole: 74999 gives 7 and 75000 gives 8. A stored 4999 rounds to 0 and
    // so counts as 1.
    const qint64 w = stored >= 0 ? (stored + 5000) / 10000 : 0;
    return w < 1 ? 1 : w;
}

} // namespace

Counters::Counters(QString dataSetFile) : file_(std::move(dataSetFile)) {}

QString Counters::dataFolder() const {
    return QFileInfo(file_.path()).absolutePath();
}

// Does not look at the table, so it can be lower than the number next() would give.
qint64 Counters::value(const QString& name) const {
    return whole(file_.readNumber(kSection, name));
}

qint64 Counters::next(const QString& name) {
    return take(name, 1);
}

qint64 Counters::take(const QString& name, qint64 count) {
    const std::optional<QString> table = tableOf(name);
    qint64 first = 0;
    const bool stored = file_.edit([&](IniFile::Edit& e) {
        first = whole(e.readNumber(kSection, name));
        // above every number of the table, whoever wrote it
        if (table) first = qMax(first, greatestInUse(dataFolder(), name, *table) + 1);
        if (count <= 0) return false;
        e.writeNumber(kSection, name, (first + count) * 10000);
        return true;
    });
    if (!stored)
        throw dbf::Error(dbf::Error::Reason::Io, file_.path(),
                         QStringLiteral("the counter %1 cannot be stored in the settings file").arg(name));
    return first;
}

qint64 Counters::nextRow(const QString& name, const QString& rowTable,
                         const std::function<void(qint64)>& write) {
    const std::optional<QString> table = tableOf(name);
    std::optional<dbf::Transaction> tx;
    if (table && !rowTable.isEmpty()) {
        const QString own = dbf::DbfTable::resolvePath(tablePath(dataFolder(), *table));
        if (QFileInfo(dbf::DbfTable::resolvePath(rowTable)) == QFileInfo(own) &&
            !dbf::Transaction::underWay(dataFolder())) {
            tx.emplace(dataFolder(), QStringLiteral("Un rand nou in ") + *table,
                       dbf::Transaction::Flush::ToSystem);
            tx->table(own);
        }
    }
    const qint64 number = next(name);
    write(number);
    if (tx) tx->commit();
    return number;
}

bool Counters::set(const QString& name, qint64 value) {
    return file_.writeNumber(kSection, name, value * 10000);
}

QList<std::pair<QString, qint64>> Counters::rebase(const QString& dataFolder) {
    QList<std::pair<QString, qint64>> out;
    const bool stored = file_.edit([&](IniFile::Edit& e) {
        for (const QString& counter : {kNrCrt, kNrOm, kIdLog}) {
            // Unlike take, this can lower a counter: with 50 stored and 20 the greatest in the
            // table, it becomes 21. The three names each have a table, so tableOf is never empty
            // here.
            const qint64 v = greatestNumber(tablePath(dataFolder, *tableOf(counter)), counter) + 1;
            e.writeNumber(kSection, counter, v * 10000);
            out.append({counter, v});
        }
        return true;
    });
    if (!stored)
        throw dbf::Error(dbf::Error::Reason::Io, file_.path(),
                         QStringLiteral("the counters cannot be stored in the settings file"));
    return out;
}

} // namespace fx
