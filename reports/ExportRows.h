#pragma once
// What the exports read alike: the condition of an application in force in the working month,
// and the household members of a set of applications.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace fx {

namespace sql {
class Database;
}

// An application of the month (bound as the one parameter) that is neither rejected nor ceased.
inline const QString& inForceCondition() {
    static const QString text = QStringLiteral("LUNACRT = ? AND STATUT <> 'RESPINS' AND STATUT <> 'INCETAT'");
    return text;
}

// The query of the given columns of Oameni for the members of the applications in force of the
// month (bound as the one parameter), in the table's order.
QString membersInForceQuery(const QString& columns);

struct MemberRow {
    qint64 nrom = 0;
    QString cnp, titular, calitate;
    QVariant venit; // null when empty
};

// The members of the applications in force of the month, by NRCRT, each household in NROM order
// (rows of one NROM in the table's order). Throws fx::sql::Error.
QHash<qint64, QList<MemberRow>> membersInForce(sql::Database& db, int month);

} // namespace fx
