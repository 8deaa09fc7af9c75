#pragma once
// The error of the SQL layer: a statement SQLite refused or that failed while it ran, carrying
// SQLite's message (which names the table file when the dBase engine was the cause).

#include <QString>

#include <stdexcept>

namespace fx::sql {

class Error : public std::runtime_error {
public:
    Error(int code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(code), message_(message) {}
    int code() const {
        return code_;
    } // SQLite's result code (SQLITE_ERROR, SQLITE_BUSY, SQLITE_CONSTRAINT ...)
    const QString& message() const { return message_; }

private:
    int code_;
    QString message_;
};

} // namespace fx::sql
