#pragma once
// The error of the SQL layer: a statement SQLite refused or that failed while it ran, carrying
// SQLite's message (which names the table file when the dBase engine was the cause).

#include "store/dbf/DbfError.h"

#include <memory>

namespace fx::sql {

class Error : public fx::Error {
public:
    Error(int code, const QString& message, std::shared_ptr<const dbf::Error> cause = {})
        : fx::Error(message), code_(code), cause_(std::move(cause)) {}
    // SQLite's result code (SQLITE_ERROR, SQLITE_BUSY, SQLITE_CONSTRAINT ...)
    int code() const { return code_; }

    // The dBase table's own error when a table made the statement fail; null otherwise.
    const dbf::Error* cause() const { return cause_.get(); }
    // The table's words for the clerk when a table failed; otherwise the general one.
    QString clerkText() const override {
        if (cause_) return cause_->clerkText();
        return QStringLiteral("Tabelele de date nu au putut fi citite sau scrise.");
    }

private:
    int code_;
    std::shared_ptr<const dbf::Error> cause_;
};

} // namespace fx::sql
