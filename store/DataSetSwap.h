#pragma once
// Putting a new data set in the place of a folder's data set all at once: a restore fills a
// staging folder inside the data folder, then commit() writes the plan (which files come, which
// go) and carries it out with renames. A program stopped at any moment leaves the folder with
// its old data set (stopped before the plan was on disk: the staging folder is thrown away) or
// with the new one (stopped after: the plan is carried out to its end by recover(), which the
// start-up and fornixa-cli call before anything reads the folder).
//
//   DataSetSwap swap(dataFolder);                  // a fresh staging folder
//   ... files written and flushed into swap.stagingFolder() ...
//   swap.commit(newNames, oldNamesToDrop);        // the folder now holds the new data set
//
// Files of the folder that are neither put nor dropped stay as they are, and so do sub-folders.
// Failures throw fx::Error naming the file.

#include <QString>
#include <QStringList>

namespace fx {

class DataSetSwap {
public:
    // The staging folder <folder>/.restaurare, which holds the plan and, in its sub-folder, the
    // new files (a leftover of an interrupted swap is settled first).
    explicit DataSetSwap(const QString& folder);
    // Without commit() the staging folder goes: the folder keeps its data set.
    ~DataSetSwap();
    DataSetSwap(const DataSetSwap&) = delete;
    DataSetSwap& operator=(const DataSetSwap&) = delete;

    // Where the new files are written: a folder of their own, so that no name of theirs meets
    // the plan's.
    const QString& stagingFolder() const { return files_; }

    // Puts every file `put` of the staging folder in the place of the folder's file of that name,
    // and deletes the folder's files `drop`. The plan is flushed to disk before the first rename:
    // from then on the swap is finished whatever happens.
    void commit(const QStringList& put, const QStringList& drop);

    // Settles what an interrupted swap left in the folder: the plan finished when it was written,
    // the staging folder removed otherwise. True when there was anything to settle.
    static bool recover(const QString& folder);

    // <folder>/.restaurare: no file of a new data set may bear this name.
    static QString stagingFolderOf(const QString& folder);

private:
    QString folder_;
    QString staging_;
    QString files_;
    bool committed_ = false;
};

} // namespace fx
