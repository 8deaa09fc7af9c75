#pragma once
// The layouts of the three core tables and their creation when missing.
//
//   Cereri.dbf  one row per application per working month
//   Oameni.dbf  the household members of all months, linked by NRCRT
//   Log.dbf     the action log

#include "store/dbf/FieldDef.h"

#include <QString>
#include <QStringList>

namespace fx {

// The columns, in creation order.
const dbf::FieldList& cereriFields();
const dbf::FieldList& oameniFields();
const dbf::FieldList& logFields();
// The columns of a core table by name (any letter case); empty for another name.
dbf::FieldList coreTableFields(const QString& table);

// The width of a column of the table at path as the file holds it (an older file may have a
// narrower one); fallback when the file or the column cannot be read.
int columnWidthIn(const QString& tablePath, const QString& column, int fallback);

// Creates Log.dbf, Cereri.dbf and Oameni.dbf in dataFolder, in that order, each only when no file
// of that name (in any letter case) exists; an existing file is never touched. Returns the file
// names created. Throws fx::dbf::Error when a table cannot be created.
QStringList ensureCoreTables(const QString& dataFolder);

// Creates a table with the columns of Oameni.dbf at path when no such file exists; true when it
// was created. Throws fx::dbf::Error when it cannot be.
bool createMembersTable(const QString& path);

} // namespace fx
