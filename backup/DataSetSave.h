#pragma once
// Saving the whole data set of the data folder into a save file without dialogs: the exit saves,
// the copy window, the remote copy and fornixa-cli save call it.
//
//   DataSetSaveResult r = saveDataSet(ctx.folders.data, ctx.folders.scratchRoot,
//                                     "/home/clerk/Salvari/15032024_0.G21", progress);
//   if (r.outcome == DataSetSaveResult::Outcome::NothingToSave)
//       prompts.error(kSaveTitle, kNothingToSaveText);
//
// A save is the data set of one moment, as the computers sharing the folder left it: a change of
// several writes that a program which died left half done is undone first; then every other
// computer's writes wait (DataSetPause) while the data set's files are copied into the scratch
// folder "SaveRA" (seconds at most), and the save is compressed from that copy afterwards, with
// the others writing again. The journal of a change (Fornixa.jnl) belongs to the computer that
// wrote it and never goes into a save, nor do the restore's staging and lock; links standing in
// the data folder are no files of it. The tables go into the save prepared (header byte 28
// cleared, no .mdx); the data folder's own files are only read. The save is written beside the
// target and renamed over it when complete, so a save broken off at any moment leaves the target
// as it was. Failures of files throw SaveError; another program that keeps changing the data
// past the wait throws dbf::Error(InUse).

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

// Progress: "Pregatesc datele..." while the data set is copied, then "Salvez datele..." with a
// step per file; ended either way. The scratch folder goes either way.
DataSetSaveResult saveDataSet(const QString& dataFolder, const QString& scratchRoot, const QString& target,
                              Progress& progress);

// The rule of every destination (store/OutputFile.h) for a save: the refusal's text, or empty.
QString saveTargetRefusal(const QString& target, const QString& dataFolder, const QString& localDataFolder);

} // namespace fx
