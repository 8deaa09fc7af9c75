#include "backup/Restore.h"

#include "base/Error.h"
#include "base/Progress.h"
#include "context/AppContext.h"
#include "platform/Platform.h"
#include "platform/SharedFile.h"
#include "platform/SystemReason.h"
#include "store/DataSetFiles.h"
#include "store/DataSetSwap.h"
#include "store/IniFile.h"
#include "store/ProgramFolders.h"
#include "store/SettingsFiles.h"
#include "store/dbf/DbfError.h"
#include "store/dbf/DbfLocks.h"
#include "store/dbf/Transaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <memory>
#include <vector>

namespace fx {

namespace {

using platform::SharedFile;

[[noreturn]] void fail(const QString& path, const QString& what) {
    throw Error(QDir::toNativeSeparators(path) + QStringLiteral(": ") + clerkReason(what));
}

// Every table of the data set for this restore alone: its presence lock taken for exclusive use,
// as a pack takes it. Another program that has the table open, on this computer or on another one
// sharing the folder (the share's server keeps the locks), holds that lock shared and would go on
// working in the replaced file; the restore is then refused (dbf::Error, InUse) before anything
// is touched. The locks are held until the new data set is in place and checked, so that nobody
// opens a table meanwhile; the save's tables are held the same way from the moment they are
// staged, so that they stay the restore's while they take the old ones' places.
void holdTableAlone(const QString& path, std::vector<SharedFile>& held) {
    if (!path.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)) return;
    SharedFile f;
    if (!f.open(path, SharedFile::Access::ReadWrite)) fail(path, f.errorText());
    if (!dbf::DbfLocks::holdPresence(f, true, dbf::DbfLocks::kExclusiveWaitMs))
        throw dbf::Error(dbf::Error::Reason::InUse, path,
                         QStringLiteral("the table is open in another program; a restore needs it alone"));
    held.push_back(std::move(f));
}

// The settings file's lock, held while its file is replaced: a counter written meanwhile by
// another program waits, and then writes into the save's settings file, never over it.
SharedFile holdSettings(const QString& folder) {
    SharedFile f;
    const QString path = QDir(folder).filePath(SettingsFiles::kDataSetFileName);
    if (!QFileInfo(path).isFile() || !f.open(path, SharedFile::Access::ReadWrite)) return f;
    if (!f.lock(IniFile::kLockByte, 1, SharedFile::LockKind::Exclusive, IniFile::kLockWaitMs))
        throw dbf::Error(dbf::Error::Reason::InUse, path, QStringLiteral("the settings file stays locked"));
    return f;
}

QByteArray digestOf(const QString& path) {
    SharedFile f;
    if (!f.open(path, SharedFile::Access::Read)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    constexpr qint64 kBlock = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    for (qint64 at = 0;;) {
        const qint64 n = f.readAt(at, buffer.get(), kBlock);
        if (n < 0) return {};
        if (n == 0) break;
        hash.addData(QByteArrayView(buffer.get(), n));
        at += n;
    }
    return hash.result();
}

// The regular files of the data folder (no links, none of the swap's or the journal's own).
QStringList currentFiles(const QString& folder) {
    QStringList out;
    for (const QString& name : dataSetFiles(folder))
        if (!QFileInfo(QDir(folder).filePath(name)).isSymLink() && !staysOutOfSaves(name) &&
            !DataSetSwap::isSwapName(name))
            out << name;
    return out;
}

// The entry of the folder with this name in another letter case (the share ignores case: the
// save's file takes that entry's place under the entry's own spelling); name itself when none.
QString spelledAsThere(const QString& folder, const QString& name) {
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    if (entries.contains(name)) return name;
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
    return name;
}

struct Cleanup {
    Progress& progress;
    QString scratch;
    ~Cleanup() {
        progress.end();
        if (!scratch.isEmpty()) platform::deleteTree(scratch, platform::WhenInUse::DeleteAnyway);
    }
};

// DataBAK made empty of files (a link standing in its place goes, never what it leads to).
void emptyBackup(const QString& bak) {
    if (QFileInfo(bak).isSymLink() && !QFile::remove(bak))
        fail(bak, QStringLiteral("nu pot sterge legatura"));
    if (!QDir().mkpath(bak)) fail(bak, QStringLiteral("nu pot crea directorul"));
    for (const QFileInfo& f : QDir(bak).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (!QFile::remove(f.absoluteFilePath()))
            fail(f.absoluteFilePath(), QStringLiteral("nu pot sterge fisierul"));
}

} // namespace

QString dataBakFolder(const Folders& folders) {
    return folders.program + QStringLiteral("/DataBAK");
}

QString RestoreResult::failureText() const {
    return problem.isEmpty() ? kRestoreFailedText : kRestoreFailedText + QLatin1Char('\r') + problem;
}

RestoreResult restoreSave(const QString& savePath, const Folders& folders, Progress& progress) {
    RestoreResult r;
    Cleanup cleanup{progress, {}};
    cleanup.scratch = scratchFolder(folders.scratchRoot, QStringLiteral("GMT"));
    if (cleanup.scratch.isEmpty()) {
        r.outcome = RestoreResult::Outcome::NoScratch;
        return r;
    }
    progress.begin(kUnpackingText, 0);
    r.read = unpackSave(savePath, cleanup.scratch, progress, UnpackInto::Scratch);
    QStringList incoming = dataSetFiles(cleanup.scratch);
    // a journal belongs to the computer that wrote it: one that came with the save stays out
    incoming.removeIf([](const QString& n) { return staysOutOfSaves(n); });
    // a file bearing the name of the swap's own folder could never be put in place
    const bool reserved = std::any_of(incoming.begin(), incoming.end(),
                                      [](const QString& n) { return DataSetSwap::isSwapName(n); });
    if (r.read.failed || incoming.isEmpty() || reserved) {
        r.outcome = RestoreResult::Outcome::Failed;
        return r;
    }

    // the restore lock (another restore, or a start settling an interrupted one, keeps it: refused),
    // and what an interrupted restore left settled before the data set is looked at
    DataSetSwap swap(folders.data);
    const QStringList current = currentFiles(folders.data);
    std::vector<SharedFile> held;
    for (const QString& name : current)
        holdTableAlone(QDir(folders.data).filePath(name), held);
    // a change a program which died left half done is undone now, on the old tables: never later,
    // on the save's
    dbf::Transaction::recover(folders.data);

    // every incoming name against what stands in the data folder, before anything changes
    QStringList finals;
    for (const QString& name : incoming) {
        const QString there = spelledAsThere(folders.data, name);
        const QFileInfo fi(QDir(folders.data).filePath(there));
        if (fi.exists() && !fi.isSymLink() && !fi.isFile()) {
            r.outcome = RestoreResult::Outcome::Failed;
            r.problem = QStringLiteral("In dosarul datelor, %1 nu este un fisier (este un dosar): fisierul "
                                       "din salvare nu ii poate lua locul.")
                            .arg(there);
            return r;
        }
        finals << there;
    }
    const SharedFile settings = holdSettings(folders.data);

    // every file that is about to be replaced or dropped, in DataBAK first
    const QString bak = dataBakFolder(folders);
    emptyBackup(bak);
    for (const QString& name : current)
        copyFileFlushed(QDir(folders.data).filePath(name), QDir(bak).filePath(name));

    // the save's files beside the data set, each as it came out of the save
    QHash<QString, QByteArray> digests;
    for (qsizetype i = 0; i < incoming.size(); ++i) {
        const QString from = QDir(cleanup.scratch).filePath(incoming[i]);
        const QString to = QDir(swap.stagingFolder()).filePath(finals[i]);
        digests.insert(finals[i], digestOf(from));
        // a rename where the scratch root and the data folder share a disk, a copy elsewhere
        if (!SharedFile::replace(from, to)) copyFileFlushed(from, to);
        holdTableAlone(to, held);
    }
    QStringList drop;
    for (const QString& name : current)
        if (!std::any_of(finals.begin(), finals.end(),
                         [&](const QString& f) { return f.compare(name, Qt::CaseInsensitive) == 0; }))
            drop << name;
    try {
        swap.commit(finals, drop, bak);
    } catch (const Error& e) {
        r.outcome = RestoreResult::Outcome::Failed;
        r.problem = e.message();
        return r;
    }

    // what is in place is the save's content, or the old data set goes back
    QStringList wrong;
    for (const QString& name : finals)
        if (digestOf(QDir(folders.data).filePath(name)) != digests.value(name)) wrong << name;
    for (const QString& name : drop)
        if (QFileInfo::exists(QDir(folders.data).filePath(name))) wrong << name;
    if (!wrong.isEmpty()) {
        r.outcome = RestoreResult::Outcome::Failed;
        r.problem = QStringLiteral("Fisierele puse in dosarul datelor nu sunt cele din salvare (%1).")
                        .arg(wrong.join(QStringLiteral(", ")));
        try {
            DataSetSwap::putBack(folders.data, finals, drop, bak);
            r.problem += QStringLiteral(" Datele de dinainte au fost puse la loc.");
        } catch (const Error& e) {
            r.problem += QStringLiteral(" Fisierele inlocuite se afla in ") + QDir::toNativeSeparators(bak) +
                         QStringLiteral(": ") + e.message();
        }
        return r;
    }
    r.outcome = RestoreResult::Outcome::Restored;
    r.replaced = current;
    r.restored = finals;
    return r;
}

} // namespace fx
