/*
 * Gives decision numbers and a date to a range of one month's applications. check() tests the
 * entered numbers and refusalText() words its answer; run() does not repeat the test, so callers
 * make it first. run() then selects the rows by month, range and status and updates them one by
 * one inside a single transaction.
 */
#include "register/DecisionNumbering.h"

#include "base/Progress.h"
#include "store/dbf/Transaction.h"
#include "store/sql/Database.h"

#include <QFileInfo>

namespace fx {

// The entries stand in the order of Only, so an entry's index equals its enum value; change both
// together.
const QStringList& DecisionNumbering::onlyNames() {
    static const QStringList names{QStringLiteral("Toate cererile"),
                                   QStringLiteral("Aprobate"),
                                   QStringLiteral("Aprobate cu modificare"),
                                   QStringLiteral("Modificate"),
                                   QStringLiteral("Incetate"),
                                   QStringLiteral("Respinse")};
    return names;
}

// The first failing test wins: from = 0 with to = 0 gives From. Equal ends pass and mean a single
// registration number.
DecisionNumbering::Refusal DecisionNumbering::check() const {
    if (from < 1) return Refusal::From;
    if (to < 1) return Refusal::To;
    if (start < 1) return Refusal::Start;
    if (to < from) return Refusal::Range;
    return Refusal::None;
}

QString DecisionNumbering::refusalText(Refusal refusal) {
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::Range:
        return QStringLiteral("Intervalul ales este incorect!");
    default:
        return QStringLiteral("Numar incorect!");
    }
}

namespace {

// The text is appended to a WHERE clause, hence the leading " AND"; All adds nothing.
QString statusCondition(DecisionNumbering::Only only) {
    using Only = DecisionNumbering::Only;
    switch (only) {
    case Only::All:
        return {};
    case Only::Approved:
        // COALESCE keeps rows whose CUMODIF is NULL, since NULL <> 'X' is not true in SQL.
        return QStringLiteral(" AND STATUT = 'APROBAT' AND COALESCE(CUMODIF, '') <> 'X'");
    case Only::ApprovedModified:
        return QStringLiteral(" AND STATUT = 'APROBAT' AND CUMODIF = 'X'");
    case Only::Modified:
        return QStringLiteral(" AND STATUT = 'MODIFICAT'");
    case Only::Ceased:
        return QStringLiteral(" AND STATUT = 'INCETAT'");
    case Only::Rejected:
        return QStringLiteral(" AND STATUT = 'RESPINS'");
    }
    return {};
}

} // namespace

int DecisionNumbering::run(sql::Database& db, int monthCode, Progress& progress) const {
    const ProgressScope shown(progress, progressText(), 0);
    // One change of the table, its rows found under its write lock: a month copied in (or another
    // numbering) at the same moment on another computer comes wholly before or after, and a
    // numbering stopped part-way leaves no range half numbered.
    const QString cereri = db.attachedPath(QStringLiteral("Cereri"));
    dbf::Transaction tx(QFileInfo(cereri).absolutePath(), logText());
    dbf::DbfTable& table = tx.table(cereri);
    // Clearing covers the whole month, ignoring both the range and the status filter.
    if (clearOthers) {
        tx.keep(table, db.numbers(QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = ? ORDER BY rowid"),
                                  {monthCode}));
        db.exec(QStringLiteral("UPDATE Cereri SET NR_DISP = '', DATADISP = NULL WHERE LUNACRT = ?"),
                {monthCode});
    }

    // NRCRT settles the order of applications sharing a registration number.
    const QList<qint64> rows =
        db.numbers(QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = ? AND NR_CERE BETWEEN ? AND ?") +
                       statusCondition(only) + QStringLiteral(" ORDER BY NR_CERE, NRCRT"),
                   {monthCode, from, to});
    tx.keep(table, rows);

    // The row count is known only now, so the progress opened with 0.
    progress.setMaximum(int(rows.size()));
    qint64 number = start;
    for (const qint64 rowid : rows) {
        db.exec(QStringLiteral("UPDATE Cereri SET NR_DISP = ?, DATADISP = ? WHERE rowid = ?"),
                {QString::number(number), date, rowid});
        // Only found rows use up a number: with start 101, applications 1, 2 and 4 get 101, 102
        // and 103, or all 101 with sameNumber.
        if (!sameNumber) ++number;
        progress.step();
    }
    tx.commit();
    return int(rows.size());
}

} // namespace fx
