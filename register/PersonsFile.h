#pragma once
// The persons file: a dBase table of the household members of the working month's applications,
// for the other registers of the town hall. Columns NUME C32 (the member's name), CNP C13,
// NR_CERE N10 (the registration number of the member's application) and TIPC C24 ("Gaz - " and
// the member's role); one row per distinct NUME, CNP and NR_CERE, with the greatest TIPC of them.

#include "store/dbf/FieldDef.h"

#include <QString>

namespace fx {

class AppContext;

const dbf::FieldList& personsFileFields();

struct PersonsFile {
    enum class Outcome { Written, InUse };
    Outcome outcome = Outcome::Written;
    qint64 rows = 0;
};

// Writes the persons file at path: an existing file there is deleted first, and when it cannot
// be (open in another program, or one of the tables this program has open) nothing is written
// and the outcome is InUse. The members go through a scratch table "O<n>.dbf" of the scratch
// folder, which is deleted afterwards. Throws fx::dbf::Error / fx::sql::Error when a table cannot
// be read or written.
PersonsFile writePersonsFile(const AppContext& ctx, const QString& path);

} // namespace fx
