#pragma once
// Output files written whole or not at all. Each file is first written beside its target under
// a hidden scratch name; commit() then puts every one in its place. Until then the targets are
// untouched, and when the writing fails (a folder that refuses files, a full disk) or commit()
// is never reached, the scratch files are removed, so the folder keeps only what it had; the
// scratch files of a writer that was killed go with the next writer into that folder. The files
// are readable by their owner and group only (they hold names and personal codes).
//
//   StagedFiles out;
//   out.write(folder + "/F2201_1.xml", bytes1);   // by a thread of its own (see write())
//   out.open(folder + "/Date_1v2.xml");           // a file written in parts
//   out.append(part1);                            // ExportError when the disk refused a byte
//   out.append(part2);
//   out.close();
//   out.commit();                                 // all in place, or ExportError

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QFile;

namespace fx {

class StagedFiles {
public:
    StagedFiles();
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Makes the scratch file for target and opens it for writing (the one opened before is
    // closed first); ExportError naming target when it cannot be made.
    void open(const QString& target);
    // Writes the bytes at the end of the file opened last; ExportError naming its target, with
    // the system's reason, when the disk refuses them.
    void append(QByteArrayView bytes);
    // Closes the file opened last; ExportError naming its target when that fails.
    void close();
    // open(), the bytes, close(), for a file written whole; done by one of a few threads of this
    // object while the caller goes on, so that many small files wait for the disk together
    // rather than one after the other. Its ExportError comes from a later call (at the latest
    // commit()), the first file's in the order written when several fail.
    void write(const QString& target, QByteArrayView bytes);
    // Puts the files in their places, in the order written; ExportError when one cannot be
    // (the files already in place stay, the others are removed).
    void commit();

    // The targets, in the order written.
    const QStringList& targets() const { return targets_; }

private:
    struct Staged;
    class Writers;
    void failIfAnyFailed();

    QStringList targets_;
    QStringList cleared_;                         // the folders whose leftover scratch files went
    std::vector<std::unique_ptr<Staged>> staged_; // one per target, in the same order
    qsizetype placed_ = 0;                        // the first ones, in their places
    std::unique_ptr<QFile> current_;
    std::unique_ptr<Writers> writers_;
};

} // namespace fx
