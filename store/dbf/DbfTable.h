#pragma once
// One dBase table (.dbf) on disk, shared with other programs on the same folder.
//
//   using namespace fx::dbf;
//   DbfTable t = DbfTable::create(dir + "/Oameni.dbf", {FieldDef::numeric("NROM", 10),
//                                 FieldDef::text("TITULAR", 32), FieldDef::numeric("VENIT", 10, 2)});
//   qint64 n = t.append({1, QStringLiteral("Popescu Ion"), 1250.5});   // record number, from 1
//   t.update(n, {{"VENIT", 1300}});                    // only the named columns change
//   t.markDeleted(n);                                   // flag '*', removed by the next pack
//
//   DbfTable r = DbfTable::open(dir + "/cereri.dbf");  // read-only; file name matched without case
//   for (qint64 i = 1, c = r.recordCount(); i <= c; ++i)
//       if (!r.isDeleted(i)) use(r.value(i, u"SUBSEMN"));
//   RecordScanner s(r); while (s.nextLive()) use(s.value(3)); // fast sequential read (RecordScanner.h)
//
//   DbfTable::packFile(path);  // exclusive use: refused (Error::Reason::InUse) while open anywhere else,
//                              // this program's other opens and sql::Database attachments included
//   DbfTable::widenColumn(path, "CODCLE", 40);
//   DbfTable::alterColumns(path, {FieldDef::text("SUBSEMN", 32)}, {"MODPLATA"});
//   DbfTable::clearIndexFlag(path);
//
// Reading: dBase III/IV/5, FoxPro, Visual FoxPro and dBase 7 tables; text is Windows-1250 whatever
// the language byte says. Records are found only through the header and record lengths, and
// counted from the file size (another program may be appending). Those lengths must agree with the
// column list (the header ends where the list does, with at most a NUL, Visual FoxPro's backlink or
// dBase 7's column properties after it; records longer than their columns only NUL-padded, in a
// file that holds exactly the records its header counts, and then never written): a header that
// disagrees is damaged (BadFile), because its records would be looked for in the wrong place. Values: see
// codec::decode in FieldCodec.h (QString, qlonglong, double, QDate, bool; null when blank or unreadable).
// Writing: new tables are dBase III (0x03) marked code page 1250 (0xC8). Every change writes the
// record, then the header's count and date, under the table's write lock; a value that does not
// fit its column is refused, never cut. Pack and restructure need exclusive use, write a new file
// beside the old one, flush it to disk and rename it over the table: a crash leaves either the old
// or the new table, never a broken one.
// Errors: every failure throws fx::dbf::Error (DbfError.h), naming the file.
// Locks: DbfLocks.h. A DbfTable is used by one thread at a time.

#include "platform/SharedFile.h"
#include "store/dbf/DbfError.h"
#include "store/dbf/FieldCodec.h"
#include "store/dbf/FieldDef.h"

#include <QDate>
#include <QVariant>

#include <functional>
#include <memory>

namespace fx::dbf {

class DbfTable {
public:
    enum class Mode {
        ReadOnly,  // shared; no writes
        ReadWrite, // shared; appends, updates and deletions under the write lock
        Exclusive, // nobody else may have the table open; needed by pack and restructure
    };

    // Creates a new table (refused when a file of that name, in any letter case, exists) and returns
    // it open ReadWrite. Columns: C (1-254), N/F (1-20, decimals), D, L; names of 1-10 characters.
    static DbfTable create(const QString& path, const FieldList& fields);
    static DbfTable open(const QString& path, Mode mode = Mode::ReadOnly);
    // A table held in memory (read from an archive, say): read-only, no locks. name is for errors.
    static DbfTable fromBytes(const QByteArray& bytes, const QString& name);

    // The path with its file name replaced by the existing file of the folder whose name matches it
    // without regard to letter case ("cereri.dbf" -> ".../CERERI.DBF"); the path itself when none does.
    static QString resolvePath(const QString& path);
    static bool exists(const QString& path);

    DbfTable();
    ~DbfTable();
    DbfTable(DbfTable&&) noexcept;
    DbfTable& operator=(DbfTable&&) noexcept;

    bool isOpen() const;
    void close();

    const QString& path() const;
    Mode mode() const;
    quint8 version() const;
    Dialect dialect() const;
    quint8 languageDriver() const;
    bool hasIndexFlag() const; // header byte 28 (production .mdx / structural .cdx)
    QDate lastUpdate() const;
    int headerLength() const;
    int recordLength() const;
    int nullFlagsOffset() const; // offset of the hidden _NullFlags field in the record, 0 when none

    const FieldList& fields() const; // without the hidden _NullFlags field
    int fieldCount() const;
    const FieldDef& field(int index) const;
    int fieldIndex(QStringView name) const;   // without regard to letter case; -1 when missing
    int requireField(QStringView name) const; // throws BadCall when missing

    // Reads the header and the file size again: sees what other programs appended. Throws when
    // another program changed the table's layout under us.
    void refresh();
    qint64 recordCount();             // refresh(), then the whole records present in the file
    qint64 knownRecordCount() const;  // as of the last refresh or write, without touching the file
    qint64 headerRecordCount() const; // what the header says (may lag behind in shared use)
    // Identifies the file's present contents (size, modification time, file id), for caches.
    platform::SharedFile::Stamp fileStamp() const;

    // Records are numbered from 1. Reads see other programs' changes after refresh().
    bool isDeleted(qint64 recNo);
    QVariant value(qint64 recNo, int field);
    QVariant value(qint64 recNo, QStringView name);
    QVariantList values(qint64 recNo); // every column, in order

    // Raw access for fast readers: whole records (flag byte first) into buffer, which holds
    // count * recordLength() bytes; returns how many were read.
    qint64 readRecords(qint64 firstRecNo, qint64 count, char* buffer);
    QVariant decode(const char* record, int field) const;
    // Writes value into the field's bytes of a raw record of this table; throws BadValue when it
    // does not fit (nothing of the record changes then).
    void encode(char* record, int field, const QVariant& value) const;

    // Appends one record; values in column order (fewer than the columns: the rest blank) or by
    // column name. Returns the new record's number.
    qint64 append(const QVariantList& values);
    qint64 append(const QVariantMap& byName);
    // Appends many records under one lock and one write; nothing is written when a value is refused.
    // Returns the number of the first.
    qint64 appendRows(const QList<QVariantList>& rows);
    // Appends count raw records of this table's layout (count * recordLength() bytes; the flag byte
    // is written as not deleted) in one write, then the header's count. Returns the first's number.
    qint64 appendRecords(const char* records, qint64 count);
    void update(qint64 recNo, const QVariantMap& byName);
    void update(qint64 recNo, const QList<std::pair<int, QVariant>>& byIndex);
    // Rewrites many records in place under one lock: change(recNo, record) gets each record of
    // recNos (ascending, each once) as the file holds it and changes its bytes (through encode(),
    // whose BadValue leaves the file untouched: nothing is written before every record is
    // changed). Neighbouring records are read and written in one call each; the header's date,
    // count and change counter (raised by one per record, as that many update() calls would) once
    // after them. Only inside a dbf::Transaction of this program holding the table (BadCall
    // otherwise): the present bytes of what changes in them go into its journal in one flushed
    // write before the first record is written, so that a kill at any moment leaves the table as
    // before or as after.
    // The observer is told one Update of all of them (Write::numbers).
    void updateRecords(const QList<qint64>& recNos, const std::function<void(qint64, char*)>& change);
    void markDeleted(qint64 recNo);
    // Makes the header's count and the file's end agree with the whole records present, as a
    // writer killed between its record and its count leaves them: the count set to them, a torn
    // record after them cut off and the end mark written. Nothing else: a count ahead of the
    // records present (a file cut short, a damaged count) and a table whose records are longer
    // than its columns are left as they are. Returns whether anything changed.
    bool settleEnd();

    // Undoing this object's own writes (a statement that failed halfway): bytes written back into
    // a record at an offset (flag byte = 0), and appended records taken away again — cut off when
    // they are still the last ones of the file, marked deleted when others appended after them.
    void restoreBytes(qint64 recNo, int offset, const QByteArray& bytes);
    void removeAppended(qint64 first, qint64 count);

    // Header bytes 12-13: how many writes changed records already in the file (update, deletion,
    // undo), modulo 2^16, as of the last refresh or write. Appends leave it alone: the same count
    // and a longer file mean that other programs only added records.
    quint16 changeCount() const;

    // One write of this object, told while its write lock is still held, so that nobody else wrote
    // in between: for caches over the file's records and for undoing the write.
    struct Write {
        enum class Kind { Append, Update, Delete };
        Kind kind = Kind::Append;
        qint64 first = 0;                // the first record written
        qint64 count = 0;                // how many
        const qint64* numbers = nullptr; // Update of several records: their numbers (ascending);
                                         // null: first .. first + count - 1
        const char* records = nullptr;   // count * recordLength() bytes, as they are now in the file
        const char* previous = nullptr;  // Update, Delete: the records as they were before (count of them)
        platform::SharedFile::Stamp stampBefore, stampAfter; // the file as the write found and left it
        quint16 changesBefore = 0, changesAfter = 0;         // changeCount() before and after
    };
    void setWriteObserver(std::function<void(const Write&)> observer);

    // Exclusive mode only. pack() removes the records marked deleted (renumbering the rest) and
    // returns how many; restructure() rewrites the table with a new column list: columns are matched
    // by name, kept columns keep their values (converted when type or width changed; refused when a
    // value does not fit), new columns are blank, missing ones are dropped. Deleted records stay.
    // change (optional) fills columns in the same rewrite, so that a column and the data it gets
    // arrive together: given a record's value of an old column by name (null when there is none),
    // it returns values for new columns by name.
    using ValueChange = std::function<QVariantMap(const std::function<QVariant(QStringView)>& old)>;
    qint64 pack();
    void restructure(const FieldList& newFields, const ValueChange& change = {});

    // The same on a path, opening the table for exclusive use and closing it again.
    static qint64 packFile(const QString& path);
    static void restructureFile(const QString& path, const FieldList& newFields,
                                const ValueChange& change = {});
    // Widens a column to the width (name, type and decimals kept); nothing changes when the column
    // is already at least that wide. Narrowing is restructure()'s, which refuses values that do not fit.
    static void widenColumn(const QString& path, const QString& column, int width);
    // Adds columns at the end and removes others in one rewrite (with change, as restructure()).
    static void alterColumns(const QString& path, const FieldList& add, const QStringList& drop,
                             const ValueChange& change = {});
    // Header byte 28 := 0 and the .mdx of the same name deleted.
    static void clearIndexFlag(const QString& path);

    // For tests: called with the new file's path just before it replaces the table.
    static void setBeforeReplaceHook(std::function<void(const QString& newFile)> hook);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace fx::dbf
