#pragma once
// Replacing the data set by the content of a save (the copy window's "Incarca o salvare
// anterioara", fornixa-cli restore).
//
//   RestoreResult r = restoreSave(savePath, ctx.folders, progress);
//   switch (r.outcome) { case RestoreResult::Outcome::Restored: ... kRestoredText ... }
//
// The save is unpacked into a scratch folder "GMT" first; a failed entry or a save without any
// non-empty file ends there, with the data folder untouched. Then the data folder's restore lock is
// taken (DataSetSwap: another computer restoring into it refuses this one, SwapUnderWay) and every
// table of the data folder is held for the restore alone; a change a program which died left half
// done is undone on the old tables. Every incoming name is checked against what stands in the data
// folder (a folder named like a file of the save refuses the restore, nothing changed); a name in
// another letter case takes the place of the file there under its spelling. DataBAK (under the
// program folder) is emptied of files and receives a copy of every non-empty file of the data
// folder, the unpacked files are staged inside the data folder, and the data set is swapped at
// once: stopped at any moment, the data folder holds the old data set or the save's, and once any
// file of it is replaced every replaced file is in DataBAK; a swap that fails half-way puts the
// replaced files back from DataBAK. Last, what stands in the data folder is compared with what came
// out of the save, and only then does the restore say it restored (otherwise the old data set goes
// back and the restore failed). Afterwards the data folder holds exactly the saved files (plus the
// empty files, links and sub-folders that were there, and its own journal: a journal in a save
// stays out), and DataBAK exactly the files the restore replaced. A table of the data folder that
// another program has open (on this computer or, over the share, on another one) refuses the
// restore before anything is touched: dbf::Error with Reason::InUse; this program's own connection
// must let its tables go first. Failures of files throw fx::Error (SaveError for the save itself)
// with the data folder as it was.

#include "backup/SaveArchive.h"

#include <QString>
#include <QStringList>

namespace fx {

struct Folders;
class Progress;

inline const QString kLoadTitle = QStringLiteral("Incarcare date");
inline const QString kLoadQuestion =
    QStringLiteral("Prin preluarea datelor dintr-o salvare anterioara,\rse sterg datele curente si sunt "
                   "inlocuite cu cele din salvare!\rContinuam operatiunea?");
inline const QString kNoScratchForLoadText = QStringLiteral("\rNu pot scrie pe harddisk!");
inline const QString kRestoreTitle = QStringLiteral("Restaurare date");
inline const QString kRestoreFailedText = QStringLiteral("Restaurare esuata!");
inline const QString kRestoredText =
    QStringLiteral("Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !");
inline const QString kUnpackingText = QStringLiteral("Desfac baza de date...");

struct RestoreResult {
    enum class Outcome {
        Restored,  // the data folder holds the save's files
        NoScratch, // no scratch folder could be made: nothing done
        Failed,    // an entry failed, the save holds no non-empty file, a name of it cannot take its
                   // place, or the swap failed: nothing changed
    };
    Outcome outcome = Outcome::Failed;
    SaveReadOutcome read; // what the unpacking found
    QString problem;      // for the clerk, when more than the save's damage is to be said
    // "Restaurare esuata!", and the problem on its own line when there is one
    QString failureText() const;
    QStringList replaced; // the data folder's files now in DataBAK
    QStringList restored; // the save's files now in the data folder
};

// The folder of the files the last restore replaced.
QString dataBakFolder(const Folders& folders);

// Progress: "Desfac baza de date..." with a step per entry; ended either way.
RestoreResult restoreSave(const QString& savePath, const Folders& folders, Progress& progress);

} // namespace fx
