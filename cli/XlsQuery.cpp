// The rows of one SQL query over the data folder's tables, for "xls fill --sql".

#include "cli/CliCommand.h"
#include "cli/CliContext.h"

#include "base/Error.h"
#include "reports/xls/QueryRows.h"
#include "store/DataStore.h"

namespace fx::cli {

int fillRowsFromQuery(Env& env, const QString& query, xls::TableRows& rows) {
    try {
        recoverDataFolder(env, env.dataDir); // an interrupted change undone first
        sql::Database db;
        QStringList failures;
        db.attachFolder(env.dataDir, &failures);
        for (const QString& f : failures)
            env.err << f << Qt::endl;
        rows = xls::queryRows(db, query);
        return 0;
    } catch (const Error& e) {
        return refuse(env, errorText(e));
    }
}

} // namespace fx::cli
