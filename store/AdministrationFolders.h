#pragma once
// The folders of the administration window, as operations on the settings files: the server
// folder of network mode (SERVER of the machine settings file) and the folder of the automatic
// saves (CALESALVARI), each chosen or cleared; and the reset of a template to the program's own.
// The window asks the questions and shows the outcome's messages.

#include <QString>

namespace fx {

class SettingsFiles;

struct FolderChange {
    enum class Outcome {
        Stored,      // written to the machine settings file
        SameAsData,  // the data folder in use or the local one: refused
        NotADataSet, // the server folder holds no Cereri.dbf, Oameni.dbf and Log.dbf: refused
        OnlyServer,  // automatic saves are set on the computer that holds the data (working locally)
        NotWritable, // a test file cannot be written in the save folder: refused
    };
    Outcome outcome = Outcome::Stored;
    QString folder; // as stored: without a trailing separator
    bool stored() const { return outcome == Outcome::Stored; }
};

// The folder as the clerk chose it, without a trailing separator.
QString chosenFolder(const QString& chosen);
// Whether two folders are the same: full paths (links followed) equal without regard to letter
// case, as on the town hall's Windows shares.
bool sameFolder(const QString& a, const QString& b);

// The server folder chosen: refused when it is the data folder in use or the local one, or holds
// no data set; otherwise stored (the program must then start again).
FolderChange setServerFolder(SettingsFiles& files, const QString& chosen, const QString& dataFolder,
                             const QString& localDataFolder);
// Working locally again: SERVER emptied.
void clearServerFolder(SettingsFiles& files);

// The folder of the automatic saves: refused unless the program works on the local data, when it
// is the data folder itself, or when a file of its own cannot be written there (the clerk's files
// are never touched); otherwise stored.
FolderChange setSaveFolder(SettingsFiles& files, const QString& chosen, const QString& dataFolder,
                           const QString& localDataFolder);
// The automatic saves turned off: CALESALVARI is "-".
void clearSaveFolder(SettingsFiles& files);

struct TemplateReset {
    enum class Outcome {
        Done,       // the program's template is in the data folder again
        NoOriginal, // the program carries none: the clerk's copy stays
        InUse,      // the clerk's copy cannot be deleted (open in another program)
        NotWritten, // deleted, but the program's template could not be written
    };
    Outcome outcome = Outcome::Done;
};

// The clerk's copy of a template in the data folder, in the letter case of the existing file.
QString templateCopyPath(const QString& dataFolder, const QString& fileName);
// Whether the program carries the original of a template of the data folder.
bool carriesTemplate(const QString& fileName);
// The clerk's copy of the template replaced by the program's own.
TemplateReset resetTemplate(const QString& programFolder, const QString& dataFolder, const QString& fileName);

} // namespace fx
