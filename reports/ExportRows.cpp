#include "reports/ExportRows.h"

#include "store/sql/Database.h"

#include <algorithm>

namespace fx {

QString membersInForceQuery(const QString& columns) {
    // "+NRCRT": one pass over the members with the month's numbers looked up in SQLite's own
    // index of the sub-query, instead of one search of the dBase table per application
    return QStringLiteral("SELECT ") + columns +
           QStringLiteral(" FROM Oameni WHERE +NRCRT IN (SELECT NRCRT FROM Cereri WHERE ") +
           inForceCondition() + QLatin1Char(')');
}

QHash<qint64, QList<MemberRow>> membersInForce(sql::Database& db, int month) {
    QHash<qint64, QList<MemberRow>> out;
    db.forEach(membersInForceQuery(QStringLiteral("NRCRT, NROM, CNP, TITULAR, CALITATE, VENIT")), {month},
               [&](const sql::Row& r) {
                   out[r.value(0).toLongLong()].append({r.value(1).toLongLong(), r.value(2).toString(),
                                                        r.value(3).toString(), r.value(4).toString(),
                                                        r.value(5)});
                   return true;
               });
    for (QList<MemberRow>& household : out)
        std::stable_sort(household.begin(), household.end(),
                         [](const MemberRow& a, const MemberRow& b) { return a.nrom < b.nrom; });
    return out;
}

} // namespace fx
