/*
 * Binds the table, settings and template functions of the store to one data folder and an optional
 * database. Work that rewrites tables goes through withTablesReleased(), which detaches them from
 * the database for its duration. checkAtStartup() runs the maintenance steps in a fixed order, and
 * the action log takes its time from the same clock as the weekly pack.
 */
#include "store/DataStore.h"

#include "base/Progress.h"
#include "store/CoreTables.h"
#include "store/DataFolders.h"
#include "store/ProgramFolders.h"
#include "store/SettingsFiles.h"
#include "store/Templates.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QDir>
#include <QFileInfo>

namespace fx {

// The database is borrowed and may be null. The operator text is taken once, while the clock is
// asked anew at each use.
DataStore::DataStore(QString programFolder, QString dataFolder, sql::Database* db)
    : programFolder_(std::move(programFolder)), dataFolder_(std::move(dataFolder)), db_(db),
      operator_(operatorText()), now_([] { return QDateTime::currentDateTime(); }) {}

QString DataStore::dataSetFile() const {
    return QDir(dataFolder_).filePath(SettingsFiles::kDataSetFileName);
}

QString DataStore::tablePath(const QString& table) const {
    return fx::tablePath(dataFolder_, table);
}

// Runs f with the given tables detached and passes on its result. Tables that were not attached
// are left alone.
template <class F> auto DataStore::withTablesReleased(const QStringList& paths, F&& f) {
    struct Attachment {
        QString name;
        QString path;
    };
    QList<Attachment> released;
    if (db_) {
        QList<QFileInfo> wanted;
        for (const QString& p : paths)
            wanted << QFileInfo(dbf::DbfTable::resolvePath(p));
        for (const QString& name : db_->attached()) {
            const QString path = db_->attachedPath(name);
            // Comparing QFileInfo objects matches the file and not the spelling, so a path written
            // differently is still found. Names are collected before the first detach, so
            // attached() is walked unchanged.
            if (wanted.contains(QFileInfo(path))) released.append({name, path});
        }
        for (const Attachment& a : released)
            db_->detach(a.name);
    }
    struct Reattach {
        sql::Database* db;
        const QList<Attachment>& list;
        // Runs whether f returns or throws. Exceptions are caught per table because one leaving a
        // destructor would end the program, and so one failed table does not keep the rest
        // detached.
        ~Reattach() {
            if (!db) return;
            for (const Attachment& a : list) {
                try {
                    db->attach(a.name, a.path);
                } catch (...) {
                    // the table is gone or unreadable now: the next query names the problem
                }
            }
        }
    } reattach{db_, released};
    return f();
}

StartupCheck DataStore::checkAtStartup(Progress& progress) {
    // Recovery comes first, since the later steps work on the same tables; missing tables are
    // created before the log is trimmed and the schema raised.
    StartupCheck c;
    c.recovery = recoverInterruptedChange();
    c.created = ensureCoreTables();
    c.trim = trimActionLog();
    c.schema = upgradeSchema();
    c.pack = weeklyPack(progress);
    return c;
}

dbf::Transaction::Recovery DataStore::recoverInterruptedChange(const QString& dataFolder) {
    dbf::Transaction::Recovery r = dbf::Transaction::recover(dataFolder);
    for (const QString& name : coreTableNames()) {
        const QString path = fx::tablePath(dataFolder, name);
        if (!dbf::DbfTable::exists(path)) continue;
        {
            // The inner block closes this read-only table before it is opened again for writing.
            dbf::DbfTable t = dbf::DbfTable::open(path);
            // A header of 500 bytes and 10 records of 100 make 1500; 1501 is accepted too, for the
            // end-of-file byte. Any other size, or a differing record count, leads to settleEnd().
            const qint64 exact = t.headerLength() + t.recordCount() * t.recordLength();
            const qint64 size = QFileInfo(t.path()).size();
            if (t.headerRecordCount() == t.knownRecordCount() && (size == exact || size == exact + 1))
                continue;
        }
        try {
            if (dbf::DbfTable::open(path, dbf::DbfTable::Mode::ReadWrite).settleEnd())
                r.files << QFileInfo(path).fileName();
        } catch (const dbf::Error& e) {
            // Noted rather than thrown, so the remaining tables are still checked.
            r.problems << e.message();
        }
    }
    return r;
}

QStringList DataStore::ensureCoreTables() {
    return fx::ensureCoreTables(dataFolder_);
}

LogTrim DataStore::trimActionLog() {
    return fx::trimActionLog(tablePath(QStringLiteral("Log")));
}

SchemaUpgrade DataStore::upgradeSchema() {
    // The upgrade needs Cereri alone released, and gets the template writer as a callback.
    return withTablesReleased({tablePath(QStringLiteral("Cereri"))}, [&] {
        return fx::upgradeSchema(dataFolder_, dataSetFile(), [this] { return writeMissingTemplates(); });
    });
}

WeeklyPack DataStore::weeklyPack(Progress& progress) {
    QStringList paths;
    // Any core table may be packed, so all of them are released together.
    for (const QString& t : coreTableNames())
        paths << tablePath(t);
    return withTablesReleased(paths,
                              [&] { return fx::weeklyPack(dataFolder_, dataSetFile(), now_(), progress); });
}

qint64 DataStore::packTable(const QString& path) {
    return withTablesReleased({path}, [&] { return fx::packTable(path); });
}

bool DataStore::widenTextColumn(const QString& table, const QString& column, int width) {
    const QString path = tablePath(table);
    return withTablesReleased({path}, [&] { return fx::widenTextColumn(path, column, width); });
}

void DataStore::clearIndexFlag(const QString& path) {
    dbf::DbfTable::clearIndexFlag(path);
}

void DataStore::writeAction(const QString& text) {
    // Built for each entry, so it picks up the current clock and counters.
    ActionLog log(tablePath(QStringLiteral("Log")), counters(), operator_, db_);
    log.setClock(now_);
    log.write(text);
}

QList<std::pair<QString, qint64>> DataStore::rebaseCounters() {
    return counters().rebase(dataFolder_);
}

QStringList DataStore::writeMissingTemplates() {
    return fx::writeMissingTemplates(programFolder_, dataFolder_);
}

} // namespace fx
