#include "backup/Restore.h"

#include "base/Error.h"
#include "base/Progress.h"
#include "context/AppContext.h"
#include "platform/Platform.h"
#include "platform/SharedFile.h"
#include "platform/SystemReason.h"
#include "store/DataSetSwap.h"
#include "store/ProgramFolders.h"
#include "store/dbf/DbfError.h"
#include "store/dbf/DbfLocks.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>
#include <vector>

namespace fx {

namespace {

using platform::SharedFile;

[[noreturn]] void fail(const QString& path, const QString& what) {
    throw Error(QDir::toNativeSeparators(path) + QStringLiteral(": ") + clerkReason(what));
}

// A copy flushed to disk, written beside the target under a fresh name of its own and renamed
// over it.
void copyFlushed(const QString& from, const QString& to) {
    SharedFile in;
    if (!in.open(from, SharedFile::Access::Read)) fail(from, in.errorText());
    SharedFile out;
    QString part;
    for (int attempt = 0; attempt < 100 && !out.isOpen(); ++attempt) {
        part = to + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->bounded(1u << 30), 0, 36);
        out.open(part, SharedFile::Access::ReadWrite, SharedFile::Create::New);
    }
    if (!out.isOpen()) fail(part, out.errorText());
    constexpr qint64 kBlock = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    for (qint64 at = 0;;) {
        const qint64 n = in.readAt(at, buffer.get(), kBlock);
        if (n < 0) fail(from, in.errorText());
        if (n == 0) break;
        if (!out.writeAt(at, buffer.get(), n)) fail(part, out.errorText());
        at += n;
    }
    if (!out.sync()) fail(part, out.errorText());
    out.close();
    QString error;
    if (!SharedFile::replace(part, to, &error)) fail(to, error);
}

// Every table of the data set for this restore alone: its presence lock taken for exclusive use,
// as a pack takes it. Another program that has the table open, on this computer or on another one
// sharing the folder (the share's server keeps the locks), holds that lock shared and would go on
// working in the replaced file; the restore is then refused (dbf::Error, InUse) before anything
// is touched. The locks are held until the new data set is in place, so that nobody opens a table
// meanwhile.
std::vector<SharedFile> holdTablesAlone(const QString& folder, const QStringList& files) {
    std::vector<SharedFile> held;
    for (const QString& name : files) {
        if (!name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)) continue;
        const QString path = folder + QLatin1Char('/') + name;
        SharedFile f;
        if (!f.open(path, SharedFile::Access::ReadWrite)) fail(path, f.errorText());
        if (!dbf::DbfLocks::holdPresence(f, true, dbf::DbfLocks::kExclusiveWaitMs))
            throw dbf::Error(
                dbf::Error::Reason::InUse, path,
                QStringLiteral("the table is open in another program; a restore needs it alone"));
        held.push_back(std::move(f));
    }
    return held;
}

struct Cleanup {
    Progress& progress;
    QString scratch;
    ~Cleanup() {
        progress.end();
        if (!scratch.isEmpty()) platform::deleteTree(scratch);
    }
};

} // namespace

QString dataBakFolder(const Folders& folders) {
    return folders.program + QStringLiteral("/DataBAK");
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
    r.read = unpackSave(savePath, cleanup.scratch, progress);
    const QStringList incoming = dataSetFiles(cleanup.scratch);
    // a file bearing the name of the swap's own folder could never be put in place
    const bool reserved = std::any_of(incoming.begin(), incoming.end(), [&](const QString& n) {
        return n.compare(QFileInfo(DataSetSwap::stagingFolderOf(folders.data)).fileName(),
                         Qt::CaseInsensitive) == 0;
    });
    if (r.read.failed || incoming.isEmpty() || reserved) {
        r.outcome = RestoreResult::Outcome::Failed;
        return r;
    }

    const QStringList current = dataSetFiles(folders.data);
    const std::vector<SharedFile> held = holdTablesAlone(folders.data, current);

    // every file that is about to be replaced or dropped, in DataBAK first
    const QString bak = dataBakFolder(folders);
    if (!QDir().mkpath(bak)) fail(bak, QStringLiteral("nu pot crea directorul"));
    for (const QFileInfo& f : QDir(bak).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (!QFile::remove(f.absoluteFilePath()))
            fail(f.absoluteFilePath(), QStringLiteral("nu pot sterge fisierul"));
    for (const QString& name : current)
        copyFlushed(folders.data + QLatin1Char('/') + name, bak + QLatin1Char('/') + name);

    // the save's files beside the data set, then the one swap
    DataSetSwap swap(folders.data);
    for (const QString& name : incoming) {
        const QString from = cleanup.scratch + QLatin1Char('/') + name;
        const QString to = swap.stagingFolder() + QLatin1Char('/') + name;
        // a rename where the scratch root and the data folder share a disk, a copy elsewhere
        if (!SharedFile::replace(from, to)) copyFlushed(from, to);
    }
    QStringList drop;
    for (const QString& name : current)
        if (!incoming.contains(name)) drop << name;
    swap.commit(incoming, drop);
    r.outcome = RestoreResult::Outcome::Restored;
    r.replaced = current;
    r.restored = incoming;
    return r;
}

} // namespace fx
