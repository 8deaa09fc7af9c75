/*
 * Puts the document templates carried as resources into the data folder and removes chosen copies
 * so that they can be written afresh. One static list ties each file name to its resource, and
 * both writing and deleting go through it. Deleting does not write the replacement itself: the new
 * copy appears at the next call of writeMissingTemplates.
 */
#include "store/Templates.h"

#include "platform/Platform.h"
#include "store/DataFolders.h"
#include "store/ProgramFolders.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace fx {

namespace {
const QString kModel = QStringLiteral("MODEL");
}

const QList<TemplateFile>& dataFolderTemplates() {
    static const QList<TemplateFile> list{
        {QStringLiteral("ModelAncheta2.rtf"), QStringLiteral("ANCHETA"), kModel},
        {QStringLiteral("ModCerere.rtf"), QStringLiteral("CERERE"), kModel},
        {QStringLiteral("ModCerereS.rtf"), QStringLiteral("CERERES"), kModel},
        {QStringLiteral("Referat.rtf"), QStringLiteral("REFERAT"), kModel},
        {QStringLiteral("Stat.xls"), QStringLiteral("STAT"), kModel},
        {QStringLiteral("Respingere.rtf"), QStringLiteral("RESPINGERE"), kModel},
        {QStringLiteral("Stabilire.rtf"), QStringLiteral("STABILIRE"), kModel},
        {QStringLiteral("StabilireU.xls"), QStringLiteral("STABILIREU"), kModel},
        {QStringLiteral("Modificare.rtf"), QStringLiteral("MODIFICARE"), kModel},
        {QStringLiteral("Incetare.rtf"), QStringLiteral("INCETARE"), kModel},
        {QStringLiteral("Anexa14.xls"), QStringLiteral("ANEXA14"), kModel},
        {QStringLiteral("Anexa15.xls"), QStringLiteral("ANEXA15"), kModel},
        {QStringLiteral("Anexa16.xls"), QStringLiteral("ANEXA16"), kModel},
        {QStringLiteral("Anexa17.xls"), QStringLiteral("ANEXA17"), kModel},
    };
    return list;
}

namespace {

// True only when a file was really written. An existing file, a missing resource and a failed
// extraction all give false, so callers cannot tell them apart.
bool writeIfMissing(const QString& folder, const QString& fileName, const QString& type,
                    const QString& name) {
    if (!findFileNoCase(folder, fileName).isEmpty() || !hasResource(type, name)) return false;
    return extractResource(type, name, QDir(folder).filePath(fileName));
}

} // namespace

QStringList writeMissingTemplates(const QString& programFolder, const QString& dataFolder) {
    QStringList written;
    if (writeIfMissing(programFolder, kIconFileName, QStringLiteral("ICO"), QStringLiteral("POZA")))
        written << kIconFileName;
    for (const TemplateFile& t : dataFolderTemplates())
        if (writeIfMissing(dataFolder, t.fileName, t.type, t.name)) written << t.fileName;
    return written;
}

QStringList deleteTemplates(const QString& dataFolder, const QStringList& fileNames) {
    QStringList deleted;
    for (const QString& fileName : fileNames) {
        const auto& list = dataFolderTemplates();
        // The list is static, so the iterator found here stays valid for the checks that follow.
        const auto it = std::find_if(list.begin(), list.end(), [&](const TemplateFile& t) {
            return t.fileName.compare(fileName, Qt::CaseInsensitive) == 0;
        });
        // without a template to put in its place the clerk's copy is all there is
        if (it == list.end() || !hasResource(it->type, it->name)) continue;
        // The name on disk may differ in letter case from the one asked for, so the path found is
        // the one removed, and its name is the one reported: asking for "stat.xls" may return
        // "STAT.XLS". Names with no file, or whose removal fails, are left out of the result.
        const QString existing = findFileNoCase(dataFolder, fileName);
        if (existing.isEmpty()) continue;
        if (platform::removeFile(existing)) deleted << QFileInfo(existing).fileName();
    }
    return deleted;
}

} // namespace fx
