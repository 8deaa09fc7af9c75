#pragma once
// The action log Log.dbf: one row for every action that changes data, of which only the most
// recent thousand or so are kept.
//
//   ActionLog log(tablePath(dataFolder, "Log"), Counters(dataSetFile), operatorText(), &db);
//   log.write(QStringLiteral("Recalculare cereri."));

#include "store/Counters.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace fx::sql {
class Database;
}

namespace fx {

struct LogTrim {
    qint64 rows = 0;    // live rows before the trim
    qint64 removed = 0; // rows marked deleted (the next pack removes them)
    bool trimmed() const { return rows >= 1000; }
};

// When the log holds 1000 rows or more, deletes every row whose IDLOG is below L - 1000, L being
// the IDLOG of the last stored row; a shorter log is left alone. Throws fx::dbf::Error.
LogTrim trimActionLog(const QString& logPath);

class ActionLog {
public:
    static constexpr int kActionWidth = 120;
    static constexpr int kOperatorWidth = 16;

    // db (may be null): the program's connection; when it has the log attached the row goes in
    // through it, otherwise straight into the file.
    ActionLog(QString logPath, Counters counters, QString operatorText, sql::Database* db = nullptr);

    // For tests: the clock that dates the rows.
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    // Appends one row: IDLOG from its counter, today's date, the time "HH:mm:ss", the text cut to
    // 120 characters and the operator text cut to 16. Throws fx::dbf::Error or fx::sql::Error when
    // the log cannot be written (the counter has then moved on already).
    void write(const QString& text);

private:
    QString path_;
    Counters counters_;
    QString operator_;
    sql::Database* db_;
    std::function<QDateTime()> now_;
};

} // namespace fx
