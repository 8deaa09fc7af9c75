#pragma once
// All-or-nothing changes of the dBase tables of one folder, and of whole files beside them: a
// change made of many writes (a month copied, a month deleted, a recalculation, a restore, an
// import, a statement of the SQL console) leaves the folder as before or as after, whatever stops
// it: an error, a kill, a power cut.
//
//   dbf::Transaction tx(dataFolder, QStringLiteral("roll-over"));  // the folder's journal
//   DbfTable& cereri = tx.table(dataFolder + "/Cereri.dbf");       // its write lock, to the end
//   DbfTable& oameni = tx.table(dataFolder + "/Oameni.dbf");
//   tx.keep(cereri, recNosAboutToChange);        // optional: their present bytes in one write
//   cereri.appendRows(rows);
//   oameni.markDeleted(12);
//   db.exec("UPDATE Cereri SET ... WHERE rowid = ?", {7}); // the SQL module's writes count too
//   tx.replaceFile(dataFolder + "/Fornixa.set", newFile);  // a whole file, put in place at once
//   tx.commit();                                 // without it the destructor undoes everything
//
// The rule. The journal is the file Fornixa.jnl of the folder, there only while a change is under
// way (an empty one, where a share refuses its removal, means none). Before the first byte of a table
// changes, the journal holds the table's state (record count, the first 32 header bytes, the bytes past the
// last record) and is flushed; before a record changes in place, its present bytes are in the journal and
// flushed. Appends need no more: undoing them is cutting the file back, so a bulk append writes its records
// and then the header count once. A whole file is replaced by keeping the old one beside it
// ("<name>.jnl-old") until the end. commit() flushes the tables, marks the journal done, removes the kept
// files and removes the journal.
//
// Recovery. A journal with content whose lock is free belongs to a program that died mid-change.
// It is undone (tables cut back and their records and headers put back, replaced files put back;
// finished when it was marked done) by:
//   - Transaction::recover(folder), which every open of a data folder calls before anything reads
//     its tables or settings (the program's start-up, fornixa-cli);
//   - every write to a table of the folder, before it writes (DbfTable does it by itself): another
//     computer's row never lands behind the torn rows to be cut away with them.
//
// Locks. One change at a time per folder: the journal's lock is held from the constructor to the
// end (another program waits for it up to DbfLocks::kWriteWaitMs, then gets Error::Reason::InUse).
// Each table's write lock is held from table() to the end, so other programs' writes to it wait,
// up to kWriteWaitMs: keep a transaction to the writes, prepare before it what does not depend on
// the tables, and read inside it (after table()) whatever decides the writes - the check that
// refuses them, the records to change: two programs then never both pass a check that only one
// may pass, the second sees what the first wrote. Never ask the clerk inside one. Inside this
// program, every DbfTable open on a table of the transaction (those of the SQL module included)
// writes under the transaction's lock and is journaled: code that writes needs no change.
// Writes to tables not given to table() are not part of the change.
//
// Not allowed inside: pack() and restructure() of its tables (they replace the file and are
// all-or-nothing by themselves). Tables and replaced files lie in the transaction's folder: the
// journal names them by file name, so a shared folder mounted elsewhere on another computer is
// recovered the same. Used by one thread. Errors: fx::dbf::Error.

#include "store/dbf/DbfTable.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace fx::dbf {

class Transaction {
public:
    enum class Flush {
        ToDisk,   // journal and tables flushed to the disk at each step: survives a power cut
        ToSystem, // written to the operating system only: survives a kill, not a power cut (for
                  // the single statements of the SQL module, where a flush each would cost more)
    };

    // Takes the folder's journal; an interrupted change found there is undone first. what says
    // what the change is (kept in the journal, shown by recover()).
    explicit Transaction(const QString& folder, const QString& what = {}, Flush flush = Flush::ToDisk);
    ~Transaction(); // undoes the change unless commit() was called; never throws
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The table at path (in the folder) opened ReadWrite, its write lock held to the end and its
    // state in the journal. The same table asked twice is the same object.
    DbfTable& table(const QString& path);
    // The present bytes of those records of a table of the transaction, in one flushed write, before
    // they are updated or deleted (a record changed without it is kept at its first change, with a
    // flush of its own). Records appended by the transaction need nothing.
    void keep(DbfTable& table, const QList<qint64>& recNos);
    // Marks those records of a table of the transaction deleted, kept first in one write.
    void deleteRecords(DbfTable& table, const QList<qint64>& recNos);
    // Puts the finished file newFile (in the folder) in the place of target (which may be missing),
    // in one rename; undone by putting the old file back (or removing target when it was missing).
    void replaceFile(const QString& target, const QString& newFile);
    // Removes the file target (in the folder; nothing when it is missing): set aside until the
    // end, put back when the change is undone.
    void removeFile(const QString& target);

    void commit();
    void rollback(); // what the destructor does; the transaction is over afterwards
    bool isActive() const;

    struct Recovery {
        // Why the journal could not be followed at all (it was then set aside, nothing undone).
        enum class Unusable {
            None,
            NotAFile, // a symbolic link, a name of a file with other names, a folder: removed unread
            Damaged,  // a block failing its checksum with more after it, an entry that cannot be
                      // read or that names no file of the folder
            Twice,    // a table or file named twice
        };
        bool undone = false;   // an interrupted change was undone
        bool finished = false; // one marked done was finished (kept files removed)
        QString what;
        QStringList files;     // the tables and files it put back
        QStringList untouched; // those the journal named and could not prove it had changed: left
        QStringList problems;  // what could not be put back, and why (the engine's words)
        Unusable unusable = Unusable::None;
        QString keptAs;           // the name the unusable journal was kept under, beside it
        bool linkRemoved = false; // the journal's name was a link, removed (never what it led to)

        // What the clerk is told, in Romanian: what was undone, what was left as it was and why,
        // what became of an unusable journal. Empty when there is nothing to tell.
        QString clerkText() const;
    };
    // Undoes the change a program that died left in the folder's journal. Nothing happens when
    // there is none, or when its program still runs (then its own end settles it). Throws
    // Error(InUse) when the journal's tables stay locked by other programs.
    //
    // The journal is a file anyone who may write the shared folder can write: it is never a door
    // out of the folder, nor a way to destroy the data set. Its name is opened only as a plain
    // file of its own (a symbolic or hard link is removed unread), every table it names only as a
    // plain file of the folder (never through a symbolic link); a table is cut back or has
    // records put back only when its column list and its last record before the change are those
    // the journal recorded; a file the change said it created is removed only while it is still
    // that file (size and checksum). A journal that fails its checksum before its end, cannot be
    // read or names a file twice is not followed at all but kept beside it (Fornixa.jnl.<time>
    // .pastrat) and told: the data set opens.
    static Recovery recover(const QString& folder);

    // The journal's file name in a folder.
    static QString journalPath(const QString& folder);
    // Whether this program has a change of the folder under way (a change inside it joins it:
    // its writes to the change's tables are journaled by it).
    static bool underWay(const QString& folder);

    struct Impl; // the engine's own (its write hooks find the change a table belongs to)

private:
    std::unique_ptr<Impl> d;
};

// Thrown by a change or a write that met a journal it could not follow (set aside, or naming tables
// it could not prove it had changed), so that the clerk hears of it at once: its clerk's text is
// the recovery's, and trying again works. Reason InUse.
class JournalNotFollowed : public Error {
public:
    JournalNotFollowed(const QString& folder, const Transaction::Recovery& r);
    QString clerkText() const override;
    const Transaction::Recovery& recovery() const { return recovery_; }

private:
    Transaction::Recovery recovery_;
};

} // namespace fx::dbf
