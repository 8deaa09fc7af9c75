#pragma once
// Working on a save file: the program started with a .G21 file works on the data set inside it.
//
//   if (openSaveFile(ctx, "/home/clerk/Salvari/15032024_0.G21", progress)) ... ctx.saveFileMode ...
//
// A scratch folder "SAV<n>" of the scratch root takes the place of the program folder for the rest
// of the run: its sub-folder Data becomes the data folder and the local data folder (Local.set and
// DataBAK are looked for in the scratch folder), and it becomes the current folder. The save is
// unpacked into that Data folder; a failed entry is not reported, the start-up goes on with what
// was unpacked (the data store check completes missing tables). The scratch folder goes with the
// scratch root when the program ends.

#include <QString>

namespace fx {

class AppContext;
class Progress;

inline const QString kOpeningSaveText = QStringLiteral("Deschid baza de date...");
// The second panel of the main window while the save is being opened.
QString openingSaveStatus(const QString& saveFile);

// False when no scratch folder could be made: the run then goes on in the usual data folder.
bool openSaveFile(AppContext& ctx, const QString& saveFile, Progress& progress);

} // namespace fx
