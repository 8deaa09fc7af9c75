#pragma once
// Putting a new data set in the place of a folder's data set all at once: a restore fills a
// staging folder inside the data folder, then commit() writes the plan (which files come, which
// go, where the replaced ones are kept) and carries it out with renames. A program stopped at any
// moment leaves the folder with its old data set (stopped before the plan was on disk: the staging
// folder is thrown away) or with the new one (stopped after: the plan is carried out to its end by
// recover(), which the start-up and fornixa-cli call before anything reads the folder).
//
//   DataSetSwap swap(dataFolder);                  // the restore lock, a fresh staging folder
//   ... files written and flushed into swap.stagingFolder() ...
//   swap.commit(newNames, oldNamesToDrop, dataBak); // the folder now holds the new data set
//
// One swap at a time per folder: the swap holds the folder's restore lock (a byte-range lock on
// the empty file .restaurare.lock, which other computers sharing the folder see, and which is
// there only while someone holds it) from its constructor to its end, and recover() takes the same lock
// before it touches the staging folder, so a start beside a running restore never takes the restore's files
// away: it waits a moment, then leaves the restore to itself. A plan that cannot be carried out (a folder in
// the way of a file, a file that cannot be replaced) is undone from the copies the plan names (the restore's
// DataBAK); what cannot be undone either is set aside under ".restaurare-<date>" and told, never
// left to stop the next start.
//
// Files of the folder that are neither put nor dropped stay as they are, and so do sub-folders.
// Failures throw fx::Error naming the file.

#include "base/Error.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace fx {

// Another restore (or a start settling one) holds the folder's restore lock.
class SwapUnderWay : public Error {
public:
    using Error::Error;
    QString clerkText() const override;
};

// The title of what the clerk is told about an interrupted restore.
inline const QString kInterruptedRestoreTitle = QStringLiteral("Restaurare date");

class DataSetSwap {
public:
    static constexpr int kLockWaitMs = 500;     // a restore waits this long for another one
    static constexpr int kRecoverWaitMs = 5000; // a start waits this long for a running restore

    // Takes the folder's restore lock (SwapUnderWay when another swap keeps it), settles what an
    // interrupted swap left in the folder, and makes a fresh staging folder <folder>/.restaurare
    // for the new files.
    explicit DataSetSwap(const QString& folder, int waitMs = kLockWaitMs);
    // Without commit() the staging folder goes: the folder keeps its data set. The lock goes too.
    ~DataSetSwap();
    DataSetSwap(const DataSetSwap&) = delete;
    DataSetSwap& operator=(const DataSetSwap&) = delete;

    // Where the new files are written: a folder of their own, so that no name of theirs meets
    // the plan's.
    const QString& stagingFolder() const { return files_; }

    // Puts every file `put` of the staging folder in the place of the folder's file of that name,
    // and deletes the folder's files `drop`. The plan is flushed to disk before the first rename:
    // from then on the swap is finished whatever happens. backupFolder holds a copy of every file
    // of the folder that the plan replaces or deletes: when carrying the plan out fails, those are
    // put back and the new files taken away (Error thrown; the folder as before), and when even
    // that fails, the staging folder is set aside (Error thrown, naming both folders).
    void commit(const QStringList& put, const QStringList& drop, const QString& backupFolder);

    // The folder's files `put` and `drop` of a swap made again as backupFolder holds them: each
    // copied back from there, or removed when the backup has no file of that name (it came with
    // the new data set). Throws Error when one cannot be.
    static void putBack(const QString& folder, const QStringList& put, const QStringList& drop,
                        const QString& backupFolder);

    struct Recovery {
        enum class Outcome {
            Nothing,  // no staging folder: nothing to settle
            Finished, // a plan on disk, carried out to its end
            Dropped,  // a staging folder without a whole plan, thrown away
            UnderWay, // a restore (or another start) holds the lock, or the tables are open: left alone
            Undone,   // a plan that could not be carried out, undone from the backup
            Failed,   // neither: the staging folder set aside (keptAside)
        };
        Outcome outcome = Outcome::Nothing;
        QString problem;      // Undone, Failed: what could not be done
        QString backupFolder; // Undone, Failed: the plan's copies of the replaced files
        QString keptAside;    // Failed, or a ".restaurare" that was no folder of a swap: where it went
        bool settled() const { return outcome == Outcome::Finished || outcome == Outcome::Dropped; }
    };
    // Settles what an interrupted swap left in the folder, under the restore lock (waiting up to
    // waitMs for it). Never throws: what it could not do is in the result.
    static Recovery recover(const QString& folder, int waitMs = kRecoverWaitMs);
    // The clerk's words for a recovery that must be told (Undone, Failed, something set aside);
    // empty when there is nothing to tell.
    static QString clerkText(const Recovery& r);

    // <folder>/.restaurare: no file of a new data set may bear this name.
    static QString stagingFolderOf(const QString& folder);
    // <folder>/.restaurare.lock, the restore lock's file (empty, and there only while held).
    static QString lockPathOf(const QString& folder);
    // Whether a name is one of the swap's own (".restaurare", its lock, what was set aside), in
    // any letter case.
    static bool isSwapName(const QString& name);

private:
    struct Lock;
    QString folder_;
    QString staging_;
    QString files_;
    bool committed_ = false;
    std::unique_ptr<Lock> lock_;
};

} // namespace fx
