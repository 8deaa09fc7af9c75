#pragma once
// What DbfTable asks of the folder's journal (Transaction.h) around each of its writes. Internal
// to the dBase engine.

#include "platform/SharedFile.h"

#include <QList>
#include <QString>

#include <utility>

namespace fx::dbf::journal {

// The journal of the folder of a table file.
QString journalFor(const QString& tablePath);

// Before a write to the table open as f (journal: the journal path of its folder): takes the
// table's write lock unless takeLock is false (exclusive use) or a transaction of this program
// holds it, and first undoes an interrupted change that the folder's journal holds. Returns
// whether it took the lock (then DbfLocks::unlockWrite after the write). Throws Error(InUse)
// when the lock is not had in time.
bool lockForWrite(platform::SharedFile& f, const QString& tablePath, const QString& journal, bool takeLock);

// Before bytes [offset, offset + n) of the table open as f change in place: a transaction of this
// program that holds the table keeps their present content first.
void beforeChange(const platform::SharedFile& f, const QString& tablePath, qint64 offset, qint64 n);
// The same for many places (offset, length) at once: one journal entry, one flush.
void beforeChanges(const platform::SharedFile& f, const QList<std::pair<qint64, qint64>>& places);
// Whether a transaction of this program holds the table open as f.
bool inChange(const platform::SharedFile& f);

// Before the table is rewritten into a new file (pack, restructure; f open for exclusive use):
// refused inside a transaction of this program; an interrupted change naming it is undone first.
void beforeRewrite(platform::SharedFile& f, const QString& tablePath, const QString& journal);

} // namespace fx::dbf::journal
