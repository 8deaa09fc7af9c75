#include "register/ListOperations.h"

#include "base/Progress.h"
#include "context/AppContext.h"
#include "platform/Platform.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/Transaction.h"
#include "store/sql/Database.h"

#include <QFileInfo>

#include <cmath>

namespace fx {

namespace {

QString dateText(const QVariant& sqlDate) {
    const QDate d = QDate::fromString(sqlDate.toString(), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString wholeNumber(const QVariant& v) {
    return v.isNull() ? QString() : QString::number(qint64(std::llround(v.toDouble())));
}

} // namespace

QStringList applicationDocumentNames(qint64 nrcrt) {
    const QString n = QString::number(nrcrt);
    return {QStringLiteral("A") + n + QStringLiteral(".rtf"),
            QStringLiteral("C") + n + QStringLiteral(".rtf"),
            QStringLiteral("CS") + n + QStringLiteral(".rtf")};
}

DeletedApplication deleteApplication(const AppContext& ctx, qint64 nrcrt) {
    DeletedApplication out;
    sql::Database& db = *ctx.db;
    const sql::Result r =
        db.query(QStringLiteral("SELECT NR_CERE, DATACERE, SUBSEMN FROM Cereri WHERE NRCRT = ?"), {nrcrt});
    if (r.rows.isEmpty()) return out;
    out.found = true;
    const QVariantList& row = r.rows.first();
    // the application and its members, both or neither: a member left without its application
    // would belong to the next application given its number
    dbf::Transaction tx(ctx.folders.data, QStringLiteral("Stergere Cerere ") + QString::number(nrcrt));
    tx.table(ctx.tablePath(QStringLiteral("Cereri")));
    tx.table(ctx.tablePath(QStringLiteral("Oameni")));
    db.exec(QStringLiteral("DELETE FROM Cereri WHERE NRCRT = ?"), {nrcrt});
    db.exec(QStringLiteral("DELETE FROM Oameni WHERE NRCRT = ?"), {nrcrt});
    tx.commit();
    // its documents removed and the deletion logged only once it is gone: a deletion that fails
    // leaves both
    for (const QString& name : applicationDocumentNames(nrcrt)) {
        const QString path = dbf::DbfTable::resolvePath(ctx.folders.data + QLatin1Char('/') + name);
        if (QFileInfo::exists(path) && !platform::removeFile(path))
            out.documentsLeft << QFileInfo(path).fileName();
    }
    ctx.writeAction(QStringLiteral("Stergere Cerere ") + wholeNumber(row[0]) + QLatin1Char('/') +
                    dateText(row[1]) + QStringLiteral(" - ") + row[2].toString());
    return out;
}

DateRange setApplicationDate(const AppContext& ctx, qint64 first, qint64 last, const QDate& date) {
    DateRange out;
    if (first == 0) {
        out.outcome = DateRange::Outcome::FirstIsZero;
        return out;
    }
    if (last == 0) {
        out.outcome = DateRange::Outcome::LastIsZero;
        return out;
    }
    if (last < first) {
        out.outcome = DateRange::Outcome::LastBeforeFirst;
        return out;
    }
    const int month = ctx.workingMonthCode();
    if (month == 0) {
        out.outcome = DateRange::Outcome::NoMonth;
        return out;
    }
    sql::Database& db = *ctx.db;
    // one statement: every application of the range or none, whatever stops it
    out.changed = db.exec(
        QStringLiteral("UPDATE Cereri SET DATACERE = ? WHERE LUNACRT = ? AND NR_CERE >= ? AND NR_CERE <= ?"),
        {date, month, first, last});
    ctx.writeAction(QStringLiteral("Modificare Data Cereri."));
    return out;
}

qint64 changeMonthsOfAid(const AppContext& ctx, int months, Progress& progress) {
    const int month = ctx.workingMonthCode();
    if (month == 0 || !validMonthsOfAid(months)) return -1;
    sql::Database& db = *ctx.db;
    const QString aid = months != 0 ? QStringLiteral("X") : QString();
    const QString action = QStringLiteral("Modificare Numar luni.");
    qint64 changed = 0;
    {
        // every application of the month or none, found under the table's write lock: their
        // present bytes kept in one write, then the updates without a journal write each
        dbf::Transaction tx(ctx.folders.data, action);
        dbf::DbfTable& cereri = tx.table(ctx.tablePath(QStringLiteral("Cereri")));
        const sql::Result rows = db.query(
            QStringLiteral("SELECT rowid, STATUT FROM Cereri WHERE LUNACRT = ? ORDER BY rowid"), {month});
        QList<qint64> recNos;
        recNos.reserve(rows.rows.size());
        for (const QVariantList& row : rows.rows)
            recNos.append(row[0].toLongLong());
        tx.keep(cereri, recNos);
        const ProgressScope shown(progress, QStringLiteral("Recalculez cererile..."), int(rows.rows.size()));
        for (const QVariantList& row : rows.rows) {
            const QString statut = row[1].toString();
            if (statut == QLatin1String("APROBAT") || statut == QLatin1String("MODIFICAT"))
                changed +=
                    db.exec(QStringLiteral("UPDATE Cereri SET CUAJUT = ?, TOTAL = ? * COALESCE(CUANTUM, 0), "
                                           "NR_LUNI = ? WHERE rowid = ?"),
                            {aid, months, months, row[0]});
            else
                changed += db.exec(
                    QStringLiteral(
                        "UPDATE Cereri SET TOTAL = ? * COALESCE(CUANTUM, 0), NR_LUNI = ? WHERE rowid = ?"),
                    {months, months, row[0]});
            progress.step();
        }
        tx.commit();
    }
    ctx.writeAction(action);
    return changed;
}

} // namespace fx
