// The clerk's copies of the templates, apart from the rows of the reports: the commands that read a
// template without making a workbook (the decisions, the referate) link no workbook engine.
#include "context/AppContext.h"
#include "reports/ReportRows.h"
#include "store/DataFolders.h"
#include "store/DataStore.h"

namespace fx {

QString dataFolderTemplatePath(const AppContext& ctx, const QString& fileName) {
    const QString found = findFileNoCase(ctx.folders.data, fileName);
    return found.isEmpty() ? ctx.folders.data + QLatin1Char('/') + fileName : found;
}

QString dataFolderTemplate(const AppContext& ctx, const QString& fileName) {
    if (ctx.writeTemplatesWhenRead && findFileNoCase(ctx.folders.data, fileName).isEmpty())
        ctx.dataStore().writeMissingTemplates();
    return dataFolderTemplatePath(ctx, fileName);
}

} // namespace fx
