#include "store/Counters.h"

#include "store/DataFolders.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/RecordScanner.h"

#include <cmath>

namespace fx {

namespace {

// greatest value of a numeric column over the live rows; 0 when there is none
qint64 greatest(const QString& path, const QString& column) {
    dbf::DbfTable t = dbf::DbfTable::open(path);
    const int field = t.requireField(column);
    qint64 best = 0;
    dbf::RecordScanner s(t);
    while (s.nextLive()) {
        const QVariant v = s.value(field);
        if (v.isNull()) continue;
        best = std::max(best, qint64(std::llround(v.toDouble())));
    }
    return best;
}

} // namespace

Counters::Counters(QString dataSetFile) : file_(std::move(dataSetFile)) {}

qint64 Counters::value(const QString& name) const {
    const qint64 stored = file_.readNumber(kSection, name);
    // whole numbers; anything below one (missing, 0, a damaged value) starts again at 1
    const qint64 whole = stored >= 0 ? (stored + 5000) / 10000 : 0;
    return whole < 1 ? 1 : whole;
}

qint64 Counters::next(const QString& name) {
    const qint64 taken = value(name);
    set(name, taken + 1);
    return taken;
}

qint64 Counters::take(const QString& name, qint64 count) {
    const qint64 first = value(name);
    if (count > 0) set(name, first + count);
    return first;
}

bool Counters::set(const QString& name, qint64 value) {
    return file_.writeNumber(kSection, name, value * 10000);
}

QList<std::pair<QString, qint64>> Counters::rebase(const QString& dataFolder) {
    const std::pair<QString, QString> pairs[] = {{kNrCrt, QStringLiteral("Cereri")},
                                                 {kNrOm, QStringLiteral("Oameni")},
                                                 {kIdLog, QStringLiteral("Log")}};
    QList<std::pair<QString, qint64>> out;
    for (const auto& [counter, table] : pairs) {
        const qint64 v = greatest(tablePath(dataFolder, table), counter) + 1;
        set(counter, v);
        out.append({counter, v});
    }
    return out;
}

} // namespace fx
