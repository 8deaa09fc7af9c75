/*
 * Checks and stores the server and save folders in the machine settings, and puts single templates
 * of the data folder back to the built-in copy. Both setters test the chosen path first and write
 * the setting only when no test fails, so a refused choice leaves the earlier value in place and
 * the outcome names the reason. The template reset deletes the file, then has the missing
 * templates written again.
 */
#include "store/AdministrationFolders.h"

#include "store/DataFolders.h"
#include "store/ProgramFolders.h"
#include "store/SettingsFiles.h"
#include "store/Templates.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace fx {

namespace {
const QString kServer = QStringLiteral("SERVER");
const QString kCaleSalvari = QStringLiteral("CALESALVARI");
} // namespace

QString chosenFolder(const QString& chosen) {
    QString folder = chosen;
    // At most one separator is cut: "D:\Date\" becomes "D:\Date", while a lone "/" stays the root.
    if (folder.size() > 1 && (folder.endsWith(u'\\') || folder.endsWith(u'/'))) folder.chop(1);
    return folder;
}

bool sameFolder(const QString& a, const QString& b) {
    const auto full = [](const QString& f) {
        const QFileInfo fi(f);
        // canonicalFilePath() is empty for a path that does not exist, which would make two
        // missing folders compare equal, so the cleaned absolute path is used then.
        const QString canonical = fi.canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
    };
    return !a.isEmpty() && !b.isEmpty() && full(a).compare(full(b), Qt::CaseInsensitive) == 0;
}

FolderChange setServerFolder(SettingsFiles& files, const QString& chosen, const QString& dataFolder,
                             const QString& localDataFolder) {
    FolderChange c;
    c.folder = chosenFolder(chosen);
    if (sameFolder(c.folder, dataFolder) || sameFolder(c.folder, localDataFolder))
        c.outcome = FolderChange::Outcome::SameAsData;
    else if (!holdsCoreTables(c.folder))
        c.outcome = FolderChange::Outcome::NotADataSet;
    else
        files.writeMachineText(kServer, c.folder);
    return c;
}

void clearServerFolder(SettingsFiles& files) {
    files.writeMachineText(kServer, QString());
}

FolderChange setSaveFolder(SettingsFiles& files, const QString& chosen, const QString& dataFolder,
                           const QString& localDataFolder) {
    FolderChange c;
    c.folder = chosenFolder(chosen);
    if (!sameFolder(dataFolder, localDataFolder)) {
        c.outcome = FolderChange::Outcome::OnlyServer;
        return c;
    }
    // a save among the data set's files would go into every later save, each one holding all the
    // earlier ones
    if (sameFolder(c.folder, dataFolder)) {
        c.outcome = FolderChange::Outcome::SameAsData;
        return c;
    }
    // the write test uses a name of its own, so that a file of the clerk's is never touched
    bool writable = false;
    {
        QTemporaryFile test(c.folder + QStringLiteral("/test_XXXXXX.txt"));
        // flush() brings out a failure that buffering would hide, such as a full disk. The test
        // file is removed at the end of this block, before the setting is written.
        writable = test.open() && test.write("test") == 4 && test.flush();
    }
    if (!writable)
        c.outcome = FolderChange::Outcome::NotWritable;
    else
        files.writeMachineText(kCaleSalvari, c.folder);
    return c;
}

void clearSaveFolder(SettingsFiles& files) {
    // Stored as "-", unlike the server folder, which is cleared with an empty text.
    files.writeMachineText(kCaleSalvari, QStringLiteral("-"));
}

QString templateCopyPath(const QString& dataFolder, const QString& fileName) {
    const QString existing = findFileNoCase(dataFolder, fileName);
    return existing.isEmpty() ? QDir(dataFolder).filePath(fileName) : existing;
}

bool carriesTemplate(const QString& fileName) {
    for (const TemplateFile& t : dataFolderTemplates())
        if (t.fileName.compare(fileName, Qt::CaseInsensitive) == 0) return hasResource(t.type, t.name);
    return false;
}

TemplateReset resetTemplate(const QString& programFolder, const QString& dataFolder,
                            const QString& fileName) {
    TemplateReset r;
    if (!carriesTemplate(fileName)) {
        r.outcome = TemplateReset::Outcome::NoOriginal;
        return r;
    }
    const bool present = !findFileNoCase(dataFolder, fileName).isEmpty();
    // Only a file that is present can count as in use; an absent one goes straight on to be
    // written.
    if (present && deleteTemplates(dataFolder, {fileName}).isEmpty()) {
        r.outcome = TemplateReset::Outcome::InUse;
        return r;
    }
    writeMissingTemplates(programFolder, dataFolder);
    // Success is judged by looking for the file again.
    if (findFileNoCase(dataFolder, fileName).isEmpty()) r.outcome = TemplateReset::Outcome::NotWritten;
    return r;
}

} // namespace fx
