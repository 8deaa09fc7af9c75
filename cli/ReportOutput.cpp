/*
 * Resolves the destination's folder and the data folder to canonical paths before comparing them,
 * so links and ".." do not matter.
 */
#include "cli/ReportOutput.h"

#include "context/AppContext.h"
#include "store/DataFolders.h"

#include <QDir>
#include <QFileInfo>

namespace fx::cli {

QString destinationRefusal(const AppContext& ctx, const QString& path) {
    const QFileInfo target(path);
    const QString folder = QFileInfo(target.absolutePath()).canonicalFilePath();
    const QString data = QFileInfo(ctx.folders.data).canonicalFilePath();
    // A folder that does not exist has an empty canonical path.
    if (folder.isEmpty() || data.isEmpty()) return {};
    // The added slash keeps /data2 from counting as inside /data.
    const bool inData = folder == data || folder.startsWith(data + QLatin1Char('/'));
    if (inData && !findFileNoCase(target.absolutePath(), target.fileName()).isEmpty())
        return QStringLiteral(
            "\rFisierul ales face parte din datele programului!\rAlegeti alt nume de fisier.");
    return {};
}

} // namespace fx::cli
