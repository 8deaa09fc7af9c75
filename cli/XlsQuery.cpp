// The rows of one SQL query over the data folder's tables, for "xls fill --sql".

#include "cli/CliCommand.h"
#include "reports/xls/RowSource.h"

namespace fx::cli {

int fillRowsFromQuery(Env& env, const QString& sql, xls::TableRows& rows) {
    (void)sql;
    (void)rows;
    return refuse(env, QStringLiteral("SQL queries are not available in this build of fornixa-cli."));
}

} // namespace fx::cli
