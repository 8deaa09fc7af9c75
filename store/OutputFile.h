#pragma once
// Every document, workbook, export and save the program writes where the clerk (or a command's
// --out) asked goes through here, so that none can destroy the data set, none joins it, and none is
// ever seen half-written:
// - one rule for every destination chosen (destinationRefusal): never one of the data set's own
//   files (a table, its index, the settings file, the journal, the restore's staging, a template, a
//   paper of an application), reached by its name in any letter case or through a link; never a
//   new file directly in the data folder (or the local one), which would travel with every save
//   (a folder below it, which saves leave out, is a place like any other); never an existing entry
//   that is not a regular file (a device, a pipe). The program's own files in the data folder
//   (the papers C<n>.rtf, the templates) are written by the program, not through this rule;
// - the new file is written beside the destination under a name of its own and renamed over it
//   only when it is complete, so the old file stays whole until then, a link standing at the
//   destination is replaced and never followed, and an interrupted write leaves no document (a
//   scratch file a killed writer left is removed by the next write into that folder);
// - what is written is readable by its owner and group only (0640, whatever the umask): the
//   documents hold names and personal codes.
//
//   if (QString no = destinationRefusal({data, localData}, out, {templatePath}); !no.isEmpty())
//       return refuse(no);
//   OutputFile f(out);
//   if (!f.open() || f.file().write(bytes) != bytes.size() || !f.commit()) return cannotWrite;

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace fx {

// The refusals of such destinations, as the clerk reads them.
inline const QString kDataSetDestination =
    QStringLiteral("\rFisierul ales face parte din datele programului!\rAlegeti alt nume de fisier.");
inline const QString kDataFolderDestination = QStringLiteral("\rNu puteti salva aici!");
inline const QString kNotAFileDestination =
    QStringLiteral("\rLocul ales nu este un fisier obisnuit!\rAlegeti alt nume de fisier.");

enum class DestinationProblem {
    None,
    DataSetFile, // one of the data set's own files, or a place inside the restore's staging
    DataFolder,  // a new file directly in a data folder
    NotAFile,    // an existing entry that is neither a regular file nor a folder
};

// What is wrong with path as the destination of a new file; dataFolders are the data folder in use
// and the local one (empty ones are skipped). Links are followed first, and the path as given
// counts too (a link planted in the data folder under a file's name is refused like the file).
// Folders are compared without regard to letter case, as on the town hall's Windows shares.
// protectedPaths: files that are the data set's wherever they lie (a template kept elsewhere, the
// file being copied).
DestinationProblem destinationProblem(const QStringList& dataFolders, const QString& path,
                                      const QStringList& protectedPaths = {});
// The same for a folder a report or an export fills (the report's own folder, or the folder
// whose files the command writes): refused inside the restore's staging and when it is not a
// folder where one exists; a data folder itself is refused as the folder of an export's files
// (filesInside), not as the place of a report's own folder.
DestinationProblem folderDestinationProblem(const QStringList& dataFolders, const QString& folder,
                                            bool filesInside);
// The clerk's text of a problem; empty for None.
QString destinationRefusalText(DestinationProblem problem);
// destinationRefusalText(destinationProblem(...)).
QString destinationRefusal(const QStringList& dataFolders, const QString& path,
                           const QStringList& protectedPaths = {});

// Whether path is refused as a destination in the data folder (destinationProblem is not None).
bool isDataSetFile(const QString& dataFolder, const QString& path, const QStringList& protectedPaths = {});

// A file written beside its destination and put in its place whole.
class OutputFile {
public:
    explicit OutputFile(QString target);
    ~OutputFile(); // a file never committed is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the new file in the destination's folder (owner and group may read it); false when it
    // cannot be made there.
    bool open();
    QFile& file() { return file_; }
    // The new file's own path, for a writer that must open it itself (close file() first).
    QString partPath() const { return file_.fileName(); }
    const QString& target() const { return target_; }

    // Writes what is buffered, forces it to the disk (unless durable is false: a scratch file that
    // needs to outlive no power cut) and renames the file over the destination. False, with the
    // destination as it was and nothing else left, when any of it fails.
    bool commit(bool durable = true);
    // Drops the new file; the destination stays as it was.
    void discard();
    // The system's words for the last failure of open() or commit() ("No space left on device").
    const QString& failure() const { return failure_; }

private:
    QString target_;
    QFile file_;
    QString failure_;
};

// The destination replaced by a complete copy of source (or by bytes); false, and the destination as
// it was, on failure, with the system's words for it in why when given.
bool replaceWithCopy(const QString& source, const QString& target, QString* why = nullptr);
bool replaceWithBytes(const QString& target, const QByteArray& bytes);

} // namespace fx
