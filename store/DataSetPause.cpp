/*
 * Keeps a data folder still for as long as the object lives, by holding locks on its journal,
 * settings file and tables. The constructor repeats Held::take until it gets the whole set,
 * undoing a dead program's change when it meets one, and throws once the wait is over. The
 * destructor lets the tables go before the journal.
 */
#include "store/DataSetPause.h"

#include "platform/SharedFile.h"
#include "store/IniFile.h"
#include "store/SettingsFiles.h"
#include "store/dbf/DbfError.h"
#include "store/dbf/DbfLocks.h"
#include "store/dbf/Transaction.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <vector>

namespace fx {

namespace {

using dbf::DbfLocks;
using platform::SharedFile;

// Busy is worth another try after a short wait; DeadJournal calls for a recovery first.
enum class Took { All, Busy, DeadJournal };

} // namespace

// The locks last as long as these files stay open, so closing them is the whole release. An
// attempt that fails part way leaves some held until release is called.
struct DataSetPause::Held {
    QString folder;
    std::vector<SharedFile> files;
    SharedFile journal;
    bool madeJournal = false;

    void release() {
        files.clear();
        journal.close();
    }

    // Every lock at once, or none.
    Took take() {
        release();
        // Whether the journal exists must be asked before the open below, which may create it. A
        // link counts as existing even when its target is missing.
        const QString jpath = dbf::Transaction::journalPath(folder);
        // a change that begins after this moment opens the same journal and waits for it
        madeJournal = !QFileInfo::exists(jpath) && !QFileInfo(jpath).isSymLink();
        if (journal.open(jpath, SharedFile::Access::ReadWrite, SharedFile::Create::OrExisting) ||
            journal.open(jpath, SharedFile::Access::Read)) {
            if (!journal.tryLock(DbfLocks::kJournalByte, 1, SharedFile::LockKind::Shared)) return Took::Busy;
            if (!journal.stillAt(jpath)) return Took::Busy; // removed by the change that just ended
            // The size means something only once the lock is held: a running change also has a
            // filled journal, but its lock would have ended the attempt as Busy above.
            if (journal.size() > 0) return Took::DeadJournal;
        } else {
            madeJournal = false; // a folder that takes no journal takes no change either
        }
        const QString settings = QDir(folder).filePath(SettingsFiles::kDataSetFileName);
        if (QFileInfo(settings).isFile()) {
            SharedFile f;
            if (f.open(settings, SharedFile::Access::ReadWrite)) {
                // Counters takes its numbers under the settings file's lock, so no new row number
                // is given out while this is held.
                if (!f.tryLock(IniFile::kLockByte, 1, SharedFile::LockKind::Exclusive) ||
                    !f.stillAt(settings))
                    return Took::Busy;
                files.push_back(std::move(f));
            }
        }
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            if (!name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)) continue;
            const QString path = QDir(folder).filePath(name);
            SharedFile f;
            if (!f.open(path, SharedFile::Access::Read)) continue; // not a table one can read
            // stillAt comes after the locks because a table replaced between open and lock would
            // leave them on a file no longer at this path.
            if (!f.tryLock(DbfLocks::kWriteByte, 1, SharedFile::LockKind::Shared) ||
                !f.tryLock(DbfLocks::kPresenceByte, 1, SharedFile::LockKind::Shared) || !f.stillAt(path))
                return Took::Busy;
            files.push_back(std::move(f));
        }
        return Took::All;
    }
};

// The deadline is looked at only after a failed attempt, so a waitMs of 0 still tries once.
DataSetPause::DataSetPause(const QString& folder, int waitMs) : held_(std::make_unique<Held>()) {
    held_->folder = QFileInfo(folder).absoluteFilePath();
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        const Took took = held_->take();
        if (took == Took::All) return;
        // Nothing stays locked during the recovery or the sleep, so other programs can finish
        // their work.
        held_->release();
        if (took == Took::DeadJournal) {
            dbf::Transaction::recover(held_->folder); // a program that died mid-change: undone first
            continue;
        }
        if (deadline.hasExpired())
            throw dbf::Error(dbf::Error::Reason::InUse, held_->folder,
                             QStringLiteral("another program keeps changing the data; try again"));
        // A random 5 to 19 ms keeps two waiting programs from retrying in step.
        QThread::msleep(5 + QRandomGenerator::global()->bounded(15));
    }
}

DataSetPause::~DataSetPause() {
    Held& h = *held_;
    h.files.clear();
    // the journal this pause made goes again, unless someone else holds it by now
    if (h.madeJournal && h.journal.isOpen() && h.journal.size() == 0 &&
        h.journal.tryLock(DbfLocks::kJournalByte, 1, SharedFile::LockKind::Exclusive)) {
        // The path may by now name another program's journal, so it is removed only if it is still
        // the file held here.
        const QString jpath = dbf::Transaction::journalPath(h.folder);
        if (h.journal.stillAt(jpath)) QFile::remove(jpath);
    }
    h.journal.close();
}

} // namespace fx
