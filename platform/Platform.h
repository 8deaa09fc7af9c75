#pragma once
// The operating-system services the program relies on, one function each.
// Linux implementations live in Platform.cpp, the Windows ones in windows/Platform.cpp.

#include <QString>
#include <QStringList>

namespace fx::platform {

// The program folder for a program file in applicationDir: that folder itself, as the program
// keeps its data set, scratch folders and Local.set beside its file; when that folder cannot be
// written, or is one of the package manager's (a program installed under /usr, run by root as
// well), the user's own data folder $XDG_DATA_HOME/fornixa (~/.local/share/fornixa; on Windows
// %LOCALAPPDATA%\Fornixa), made when missing.
QString programFolderFor(const QString& applicationDir);

// The computer's name, at most 15 characters (the length a Windows computer name has).
QString computerName();

// The signed-in user's login name, or "Necunoscut" when it cannot be read.
QString userName();

// Folder that stands for the Windows folder: where the machine settings file is tried first.
// Default $XDG_CONFIG_HOME/fornixa (on Windows %APPDATA%\Fornixa: the program is installed for
// one user, who cannot write the Windows folder); FORNIXA_MACHINE_DIR (or setMachineDirOverride)
// replaces it.
QString windowsFolder();

// Folder that stands for the Program Files folder: the fallback of the machine settings file.
// Defaults to the program folder given; FORNIXA_PROGRAM_FILES_DIR replaces it.
QString programFilesFolder(const QString& programFolder);

// Test and command-line override of windowsFolder(); an empty text removes the override.
void setMachineDirOverride(const QString& dir);

// Whether another program holds the file open, as Windows would refuse to delete it:
// a byte-range lock held on it by another process (also seen across a shared folder),
// an office program's lock file beside it (".~lock.NAME#"), an open descriptor of another
// process of this computer, or another process running it as its program.
bool isFileInUse(const QString& path);

// Deletes a file unless it is in use; true when the file is gone (or was never there).
bool removeFile(const QString& path);

// What deleteTree does with a file that another program holds open.
enum class WhenInUse {
    Refuse,       // nothing is deleted, as Windows refuses it
    DeleteAnyway, // a folder with personal codes that must not stay: deleted as far as the system lets
};

// Deletes the folder with everything in it, silently; refused (nothing deleted, false) when a
// file inside it is in use, as on Windows, unless told otherwise. A folder given as a symbolic link
// loses the link only, never what it leads to; links inside are removed as links too. True when
// nothing of it is left.
bool deleteTree(const QString& folder, WhenInUse inUse = WhenInUse::Refuse);

// Marks a folder as in use by this running program until the program ends (a locked file
// ".inuse" inside it), so that isFileInUse/deleteTree of another copy refuse it.
bool holdFolder(const QString& folder);

// The roots that stand for the drives D, E, F and G, in that order, where the folder of automatic
// saves is looked for. FORNIXA_SAVE_ROOTS (':'-separated folders, ';' on Windows) replaces the
// default, which is the user's home folder (on Windows the drives D: to G: themselves).
QStringList saveDriveRoots();

// Starts a program as the desktop's "open" action does, on its own (it outlives this one), in
// workingFolder; false when it could not be started.
bool startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder);

// The desktop's "open" action on a file or folder: the program the desktop gives its kind (a word
// processor for a document, the file manager for a folder), which outlives this one. False when
// the desktop has no way of opening it (no such program, or the desktop's opener missing); a
// program that takes a moment to come up counts as opened.
bool openWithDesktop(const QString& path);

// The running update agent removes its own file as it ends (on Windows through its batch file
// "s.bat", which waits until the file is free, written anew after whatever stood at its name,
// a link included, is gone); true when the file is gone.
bool removeRunningProgram(const QString& path);

// Sets up the standard output and error of a console program (fornixa-cli): they carry exactly
// the bytes written, UTF-8 with "\n" line ends on every system, so that a script reads the same
// lines and values from either (on Windows not through the C run-time's text mode, which would
// turn each "\n" into "\r\n", inside a value too); a Windows console window is switched to UTF-8
// while the program runs, so that it shows the Romanian letters.
void setUpConsoleStreams();

// Executable names of the new-version file and of the update agent ("UpFornixa", "DeVevuv"
// here; with ".exe" on Windows).
QString newVersionFileName();
QString updateAgentFileName();

} // namespace fx::platform
