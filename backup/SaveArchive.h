#pragma once
// The save archive (*.G21): every file of a data set in one file. Little-endian 32-bit signed
// integers throughout:
//
//   N                                   the number of entries
//   N times:  L, L bytes of the name    the file name without folder, Windows-1250, no terminator
//             S                         the file's size in bytes (above zero)
//             one zlib stream (level 9) the file's bytes; its end is the entry's end
//
// The compressed length is not stored: a reader inflates each stream to its end to find the next
// entry. Both directions stream in fixed-size blocks, so memory does not grow with the tables.
//
//   SaveWriteResult w = writeSaveArchive(folder, dataSetFiles(folder), "/media/stick/x.G21",
//                                        TablePreparation::ClearIndexes, progress);
//   SaveReadOutcome r = unpackSave("/media/stick/x.G21", scratchFolder, progress);
//   if (r.failed) ... r.problem names the first entry that failed ...
//   SaveReadOutcome v = verifySave(path, progress);     // every entry inflated, nothing written
//
// Writing goes to a scratch file beside the target that is flushed to disk and renamed over it:
// the target is always either the whole new save or what it was before. Reading is strict: a
// count or length that cannot be right, a stream that is damaged, cut short, longer or shorter
// than its size, and a name with a folder part, a drive, "..", or a character a file name cannot
// hold are each a failed entry; nothing is ever written outside the target folder, and every
// file unpacked appears under its name only once it is complete.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "base/Error.h"

namespace fx {

class Progress;

// A save that could not be written or a file that could not be read or made; the text names the
// file and what the operating system said.
class SaveError : public Error {
public:
    using Error::Error;
};

// The data set of a folder: the names of the files directly inside it that are larger than zero
// bytes (no folders, no empty files), in the order the folder lists them.
QStringList dataSetFiles(const QString& folder);

enum class TablePreparation {
    AsTheyAre,    // the files' bytes unchanged
    ClearIndexes, // each .dbf with its production-index flag (header byte 28) cleared, and the
                  // .mdx file of the same name as a .dbf left out: a restored table opens without one
};

// The names a save of these files holds: with ClearIndexes, the .mdx of each .dbf left out.
QStringList savedNames(const QStringList& names, TablePreparation preparation);

struct SaveWriteResult {
    int files = 0;       // entries written
    qint64 bytesIn = 0;  // the files' sizes added up
    qint64 bytesOut = 0; // the save's size
    QStringList names;   // the entries, in their order
};

// Writes the save archive of the files `names` of `folder` to `target` (see above). Progress: the
// maximum is the number of entries, the position the index (from 0) of the file being packed.
// Throws SaveError: a file missing, changed in size while being packed, or larger than 2 GiB, a
// name the code page cannot hold, a failed write; the target is then as it was.
SaveWriteResult writeSaveArchive(const QString& folder, const QStringList& names, const QString& target,
                                 TablePreparation preparation, Progress& progress);

// One entry as the reader found it.
struct SaveEntryReport {
    QString name;     // decoded; for a refused name, the bytes as Windows-1250 text
    qint64 size = -1; // the stored size (-1 when the entry was cut before it)
    QString problem;  // empty when the entry is sound
};

struct SaveReadOutcome {
    bool failed = false;            // an entry failed, or the save could not be read at all
    qint64 declared = -1;           // the entry count the save declares (-1 when unreadable)
    QList<SaveEntryReport> entries; // in their order, as far as the reading went
    QString problem;                // the first failure ("entry 3 (Oameni.dbf): ..."), empty if none
    QStringList written;            // unpack: the files made in the target folder, in order
};

enum class UnpackInto {
    Folder,  // each file flushed to the disk before it takes its name
    Scratch, // a scratch folder the caller copies from: written to the system only, faster
};

// Unpacks every entry into targetFolder (created when missing), replacing files of the same name;
// stops at the first failed entry (the files completed before it stay). Progress: the maximum is
// the entry count, the position the number of the entry (from 1).
SaveReadOutcome unpackSave(const QString& savePath, const QString& targetFolder, Progress& progress,
                           UnpackInto into = UnpackInto::Folder);

// Reads and inflates every entry without writing anything. Goes on after an entry whose name or
// size is wrong while its stream can be followed; stops where the next entry cannot be found.
SaveReadOutcome verifySave(const QString& savePath, Progress& progress);
// The same over bytes in memory (the fuzzing target reads saves this way).
SaveReadOutcome verifySaveBytes(const QByteArray& save);

// Why a stored name cannot be a file of the target folder; empty when it can. The name is the
// decoded text of the stored bytes.
QString storedNameProblem(const QString& name);

} // namespace fx
