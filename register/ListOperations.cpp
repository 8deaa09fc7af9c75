#include "register/ListOperations.h"

#include "base/Progress.h"
#include "context/AppContext.h"
#include "platform/Platform.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/Transaction.h"
#include "store/sql/Database.h"

#include <QFileInfo>

#include <cmath>
#include <functional>
#include <optional>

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
    // Read before the deletion, because the log text at the end needs these values once the row is
    // gone.
    const sql::Result r =
        db.query(QStringLiteral("SELECT NR_CERE, DATACERE, SUBSEMN FROM Cereri WHERE NRCRT = ?"), {nrcrt});
    if (r.rows.isEmpty()) return out;
    out.found = true;
    const QVariantList& row = r.rows.first();
    // the application and its members, both or neither: a member left without its application
    // would belong to the next application given its number
    dbf::Transaction tx(ctx.folders.data, QStringLiteral("Stergere Cerere ") + QString::number(nrcrt));
    // Both tables join the transaction before the first DELETE, so that it covers both statements.
    tx.table(ctx.tablePath(QStringLiteral("Cereri")));
    tx.table(ctx.tablePath(QStringLiteral("Oameni")));
    db.exec(QStringLiteral("DELETE FROM Cereri WHERE NRCRT = ?"), {nrcrt});
    db.exec(QStringLiteral("DELETE FROM Oameni WHERE NRCRT = ?"), {nrcrt});
    tx.commit();
    // its documents removed and the deletion logged only once it is gone: a deletion that fails
    // leaves both
    for (const QString& name : applicationDocumentNames(nrcrt)) {
        const QString path = dbf::DbfTable::resolvePath(ctx.folders.data + QLatin1Char('/') + name);
        // An absent document is no failure; a present one that resists removal is reported and
        // does not stop the rest.
        if (QFileInfo::exists(path) && !platform::removeFile(path))
            out.documentsLeft << QFileInfo(path).fileName();
    }
    ctx.writeAction(QStringLiteral("Stergere Cerere ") + wholeNumber(row[0]) + QLatin1Char('/') +
                    dateText(row[1]) + QStringLiteral(" - ") + row[2].toString());
    return out;
}

namespace {

// The records of Cereri that the query (rowid first, in ascending order) finds, rewritten by
// change(table, record) in one change of the table: found under its write lock, their present
// bytes kept in the journal in one write, then written together (Database::updateRecords). A
// kill or an error at any moment leaves every one of them as before or every one as after. With
// a label, the progress shows it with a step per record. Returns how many were rewritten.
struct Rewrite {
    QString action;
    QString query;
    QVariantList params;
    Progress* progress = nullptr;
    QString label;
};

qint64 rewriteCereri(const AppContext& ctx, const Rewrite& w,
                     const std::function<void(const dbf::DbfTable&, char*)>& change) {
    sql::Database& db = *ctx.db;
    dbf::Transaction tx(ctx.folders.data, w.action);
    const dbf::DbfTable& cereri = tx.table(ctx.tablePath(QStringLiteral("Cereri")));
    const QList<qint64> recNos = db.numbers(w.query, w.params);
    std::optional<ProgressScope> shown;
    if (w.progress) shown.emplace(*w.progress, w.label, int(recNos.size()));
    db.updateRecords(QStringLiteral("Cereri"), recNos, [&](qint64, char* rec) {
        change(cereri, rec);
        if (w.progress) w.progress->step();
    });
    tx.commit();
    return recNos.size();
}

// n x the stored amount, as SQL multiplies them: whole numbers stay whole (real past 64 bits),
// anything else is real; a blank amount counts as 0.
QVariant timesAmount(qint64 n, const QVariant& amount) {
    if (amount.isNull()) return qlonglong(0);
    if (amount.typeId() == QMetaType::LongLong) {
        qint64 product = 0;
        if (!__builtin_mul_overflow(n, amount.toLongLong(), &product)) return qlonglong(product);
    }
    return double(n) * amount.toDouble();
}

} // namespace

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
    const QString action = QStringLiteral("Modificare Data Cereri.");
    // every application of the range or none, whatever stops it
    int datacere = -1;
    out.changed =
        rewriteCereri(ctx,
                      {action,
                       QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = ? AND NR_CERE >= ? AND "
                                      "NR_CERE <= ? ORDER BY rowid"),
                       {month, first, last},
                       nullptr,
                       {}},
                      [&](const dbf::DbfTable& t, char* rec) {
                          if (datacere < 0) datacere = t.requireField(u"DATACERE");
                          t.encode(rec, datacere, date);
                      });
    ctx.writeAction(action);
    return out;
}

qint64 changeMonthsOfAid(const AppContext& ctx, int months, Progress& progress) {
    const int month = ctx.workingMonthCode();
    if (month == 0 || !validMonthsOfAid(months)) return -1;
    const QString action = QStringLiteral("Modificare Numar luni.");
    const QVariant aid = months != 0 ? QStringLiteral("X") : QString();
    const QVariant monthsLeft = qlonglong(months);
    int statut = -1, cuajut = -1, cuantum = -1, total = -1, nrLuni = -1;
    const qint64 changed =
        rewriteCereri(ctx,
                      {action,
                       QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = ? ORDER BY rowid"),
                       {month},
                       &progress,
                       QStringLiteral("Recalculez cererile...")},
                      [&](const dbf::DbfTable& t, char* rec) {
                          if (statut < 0) {
                              statut = t.requireField(u"STATUT");
                              cuajut = t.requireField(u"CUAJUT");
                              cuantum = t.requireField(u"CUANTUM");
                              total = t.requireField(u"TOTAL");
                              nrLuni = t.requireField(u"NR_LUNI");
                          }
                          // the aid itself only for applications approved or modified; every other status
                          // keeps its CUAJUT
                          const QString s = t.decode(rec, statut).toString();
                          if (s == QLatin1String("APROBAT") || s == QLatin1String("MODIFICAT"))
                              t.encode(rec, cuajut, aid);
                          t.encode(rec, total, timesAmount(months, t.decode(rec, cuantum)));
                          t.encode(rec, nrLuni, monthsLeft);
                      });
    ctx.writeAction(action);
    return changed;
}

} // namespace fx
