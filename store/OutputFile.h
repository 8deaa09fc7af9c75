#pragma once
// Every document, workbook and export the program writes where the clerk (or a command) asked goes
// through here, so that none can destroy the data set and none is ever seen half-written:
// - a destination that is one of the data set's own files (a table, its index, the settings file,
//   a template, a paper of an application), reached by its name or through a link, is refused;
// - the new file is written beside the destination under a name of its own and renamed over it
//   only when it is complete, so the old file stays whole until then, a link standing at the
//   destination is replaced and never followed, and an interrupted write leaves no document.
//
//   if (isDataSetFile(ctx.folders.data, out, {templatePath})) return refuse(kDataSetDestination);
//   OutputFile f(out);
//   if (!f.open() || f.file().write(bytes) != bytes.size() || !f.commit()) return cannotWrite;

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace fx {

// The refusal of such a destination, as the clerk reads it.
inline const QString kDataSetDestination =
    QStringLiteral("\rFisierul ales face parte din datele programului!\rAlegeti alt nume de fisier.");

// Whether path, with its links followed, names a file of the data set: anything that already exists
// in the data folder, or in a folder below it, under that name in any letter case (the data folder
// usually lies on a share that ignores case); or one of protectedPaths (a template kept elsewhere,
// the file being copied), compared with their links followed too.
bool isDataSetFile(const QString& dataFolder, const QString& path, const QStringList& protectedPaths = {});

// A file written beside its destination and put in its place whole.
class OutputFile {
public:
    explicit OutputFile(QString target);
    ~OutputFile(); // a file never committed is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the new file in the destination's folder; false when it cannot be made there.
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
