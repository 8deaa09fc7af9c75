/*
 * Ties a dBase file to the life of one object. The constructor picks a path and creates the table,
 * append() fills it, attach() opens it to queries, and the destructor detaches it before deleting
 * the file.
 */
#include "store/ScratchTable.h"

#include "platform/Platform.h"
#include "store/ProgramFolders.h"
#include "store/dbf/DbfError.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QFileInfo>

namespace fx {

ScratchTable::ScratchTable(sql::Database& db, const QString& scratchRoot, const QString& base,
                           const dbf::FieldList& fields)
    : db_(db), path_(scratchFile(scratchRoot, base, QStringLiteral(".dbf"))) {
    if (path_.isEmpty())
        throw dbf::Error(dbf::Error::Reason::Io, scratchRoot, QStringLiteral("no scratch file is free"));
    name_ = QFileInfo(path_).completeBaseName();
    dbf::DbfTable::create(path_, fields);
}

ScratchTable::~ScratchTable() {
    try {
        // attach() may not have been called. An exception leaving a destructor would end the
        // program, so it is swallowed.
        if (db_.isAttached(name_)) db_.detach(name_);
    } catch (...) {
        // the file goes all the same
    }
    platform::removeFile(path_);
}

void ScratchTable::append(const QList<QVariantList>& rows) {
    if (rows.isEmpty()) return;
    dbf::DbfTable::open(path_, dbf::DbfTable::Mode::ReadWrite).appendRows(rows);
}

QString ScratchTable::attach() {
    db_.attach(name_, path_);
    return name_;
}

} // namespace fx
