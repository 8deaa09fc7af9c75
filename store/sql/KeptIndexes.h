#pragma once
// The SQL module's column indexes of a table kept between processes, in a file of the user's
// cache folder for each table and computer (beside the counters' greatest numbers), so that a
// process that queries the table does not read the whole file again to build them:
//
//   KeptIndexes kept;
//   if (kept.open(KeptIndexes::fileFor(path, headerLength, recordLength), headerLength, recordLength)) {
//       ... kept.state() is the state of the table file the indexes describe; the caller compares
//       it with the file as it is now and uses the indexes only when that proves them current ...
//       ColumnIndex index;
//       if (kept.load(column, signature, &index)) use(index);
//   }
//   KeptIndexes::save(file, headerLength, recordLength, state, {{column, {signature, &index}}});
//
// The file is input like any other: every count and offset is checked against the file's size
// before anything is read or allocated, each part carries a checksum, and the records of every
// column are checked to be ascending numbers of the table. A file that fails any check is not
// used (the indexes are built from the table instead). Written beside and renamed into place: a
// reader sees a whole file or the one before.

#include "store/sql/ColumnIndex.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace fx::sql {

// The state of the table file that the indexes describe.
struct KeptState {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    qint64 records = -1;
    quint16 changes = 0; // the header's change counter (bytes 12-13)
    qint64 readAtMs = 0; // when that state was read from the file (milliseconds since the epoch)
    QByteArray last;     // record `records` as it was
};

// What a column's keys depend on: a column of another layout under the same number is another.
struct ColumnSignature {
    int offset = 0;
    int width = 0;
    char type = 0;
    int decimals = 0;
    bool operator==(const ColumnSignature&) const = default;
};

class KeptIndexes {
public:
    // The kept file of a table, for this user and computer; empty when there is no cache folder.
    static QString fileFor(const QString& tablePath, int headerLength, int recordLength);

    KeptIndexes();
    ~KeptIndexes();
    KeptIndexes(const KeptIndexes&) = delete;
    KeptIndexes& operator=(const KeptIndexes&) = delete;

    // Reads the state and the list of columns; false when the file is missing, of another layout
    // or damaged.
    bool open(const QString& file, int headerLength, int recordLength);
    const KeptState& state() const { return state_; }
    std::vector<int> columns() const;
    quint64 distinctOf(int column) const; // 0 when not kept
    // One column's index, checked; false when it is missing, of another layout or damaged.
    bool load(int column, const ColumnSignature& signature, ColumnIndex* out);
    // The same in two steps, for a lookup of a few keys: the keys and their starts (recs left
    // empty), then the records recs[from .. to) of one key when needed.
    bool loadKeys(int column, const ColumnSignature& signature, ColumnIndex* out);
    bool loadRecords(int column, const ColumnSignature& signature, quint32 from, quint32 to,
                     std::vector<quint32>* out);

    struct Column {
        ColumnSignature signature;
        const ColumnIndex* index = nullptr; // merged (nothing recent)
    };
    // Writes the file; a failure only means that the next process builds the indexes again.
    static void save(const QString& file, int headerLength, int recordLength, const KeptState& state,
                     const std::map<int, Column>& columns);

private:
    struct Entry {
        int column = 0;
        ColumnSignature signature;
        qint64 stale = 0;
        quint64 keys = 0;
        quint64 recs = 0;
        quint64 offset = 0;
        quint64 checksum = 0;
        std::vector<quint64> chunkSums; // read with the keys
    };
    const Entry* entry(int column, const ColumnSignature& signature) const;
    bool readAt(quint64 offset, void* into, quint64 n);
    QFile file_;
    qint64 fileSize_ = 0;
    KeptState state_;
    std::vector<Entry> entries_;
};

} // namespace fx::sql
