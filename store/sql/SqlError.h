#pragma once
// The error of the SQL layer: a statement SQLite refused or that failed while it ran, carrying
// SQLite's message (which names the table file when the dBase engine was the cause).

#include "base/Error.h"

namespace fx::sql {

class Error : public fx::Error {
public:
    Error(int code, const QString& message) : fx::Error(message), code_(code) {}
    int code() const {
        return code_;
    } // SQLite's result code (SQLITE_ERROR, SQLITE_BUSY, SQLITE_CONSTRAINT ...)

private:
    int code_;
};

} // namespace fx::sql
