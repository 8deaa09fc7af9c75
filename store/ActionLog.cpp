/*
 * Appends dated rows to the action log table and trims its old ones. A write cuts the texts,
 * chooses between the program's connection and the file itself, and stores the row inside the
 * counter's callback, which supplies the IDLOG. The trim reads the whole log first and marks rows
 * afterwards, judging age by IDLOG and not by date.
 */
#include "store/ActionLog.h"

#include "store/dbf/DbfTable.h"
#include "store/dbf/RecordScanner.h"
#include "store/sql/Database.h"

#include <QFileInfo>

#include <cmath>

namespace fx {

LogTrim trimActionLog(const QString& logPath) {
    dbf::DbfTable t = dbf::DbfTable::open(logPath, dbf::DbfTable::Mode::ReadWrite);
    const int idlog = t.requireField(u"IDLOG");
    QList<std::pair<qint64, qint64>> rows; // record number, IDLOG (missing reads as 0)
    {
        dbf::RecordScanner s(t);
        while (s.nextLive()) {
            const QVariant v = s.value(idlog);
            rows.append({s.recNo(), v.isNull() ? 0 : qint64(std::llround(v.toDouble()))});
        }
    }
    LogTrim out;
    out.rows = rows.size();
    if (!out.trimmed()) return out;
    // The last live row in file order sets the limit, not the highest IDLOG: with 5000 there, 3999
    // is marked and 4000 stays. The return above ensures that rows is not empty here.
    const qint64 keepFrom = rows.last().second - 1000;
    for (const auto& [recNo, id] : rows)
        if (id < keepFrom) {
            t.markDeleted(recNo);
            ++out.removed;
        }
    return out;
}

ActionLog::ActionLog(QString logPath, Counters counters, QString operatorText, sql::Database* db)
    : path_(std::move(logPath)), counters_(std::move(counters)), operator_(std::move(operatorText)), db_(db),
      now_([] { return QDateTime::currentDateTime(); }) {}

void ActionLog::write(const QString& text) {
    const QDateTime now = now_();
    const QString time = now.time().toString(QStringLiteral("HH:mm:ss"));
    const QString action = text.left(kActionWidth);
    const QString who = operator_.left(kOperatorWidth);
    // the program's connection has the log attached under its name when it works on it
    const QString attached = db_ ? db_->attachedPath(QStringLiteral("Log")) : QString();
    // An attached log is not enough: both paths must lead to the same file, otherwise the row
    // would land in another folder's log.
    const bool throughDb =
        !attached.isEmpty() && QFileInfo(attached) == QFileInfo(dbf::DbfTable::resolvePath(path_));
    counters_.nextRow(Counters::kIdLog, path_, [&](qint64 id) {
        if (throughDb) {
            db_->exec(QStringLiteral(
                          "INSERT INTO Log (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) VALUES (?, ?, ?, ?, ?)"),
                      {id, now.date(), time, action, who});
            return;
        }
        dbf::DbfTable t = dbf::DbfTable::open(path_, dbf::DbfTable::Mode::ReadWrite);
        t.append(QVariantMap{{QStringLiteral("IDLOG"), id},
                             {QStringLiteral("DATAL"), now.date()},
                             {QStringLiteral("ORA"), time},
                             {QStringLiteral("ACTIUNE"), action},
                             {QStringLiteral("UTILIZATOR"), who}});
    });
}

} // namespace fx
