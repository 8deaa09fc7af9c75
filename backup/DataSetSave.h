#pragma once
// Saving the whole data set of the data folder into a save file without dialogs: the exit saves,
// the copy window and the remote copy call it.
//
//   DataSetSaveResult r = saveDataSet(ctx.folders.data, "/home/clerk/Salvari/15032024_0.G21", progress);
//   if (r.outcome == DataSetSaveResult::Outcome::NothingToSave)
//       prompts.error(kSaveTitle, kNothingToSaveText);
//
// The tables go into the save prepared (header byte 28 cleared, no .mdx); the data folder's own
// files are only read. The save is written beside the target and renamed over it when complete,
// so a save broken off at any moment leaves the target as it was. Failures of files throw
// SaveError.

#include "backup/SaveArchive.h"

#include <QString>

namespace fx {

class Progress;

inline const QString kSaveTitle = QStringLiteral("Salvare");
// Nothing to save: with dialogs the text begins with a line break, without dialogs it does not.
inline const QString kNothingToSaveText = QStringLiteral("Nu pot scrie pe harddisk!!");
inline const QString kPreparingText = QStringLiteral("Pregatesc datele...");
inline const QString kSavingText = QStringLiteral("Salvez datele...");

struct DataSetSaveResult {
    enum class Outcome {
        Written,       // the save is at the target
        NothingToSave, // the data folder holds no non-empty file: nothing written
    };
    Outcome outcome = Outcome::Written;
    SaveWriteResult archive;
    bool written() const { return outcome == Outcome::Written; }
};

// Progress: "Pregatesc datele..." while the data set is listed, then "Salvez datele..." with a
// step per file; ended either way.
DataSetSaveResult saveDataSet(const QString& dataFolder, const QString& target, Progress& progress);

// Whether a save may be written into this folder: not into the data folder in use nor into the
// local data folder (letter case ignored), where it would become part of the data set.
bool isSaveFolderAllowed(const QString& folder, const QString& dataFolder, const QString& localDataFolder);

} // namespace fx
