#pragma once
// The one error type of the workbook engine: a damaged, encrypted or unsupported file, or an
// edit the workbook cannot take. The message is meant for the clerk's error dialog.

#include <QString>

#include <stdexcept>

namespace fx::xls {

class XlsError : public std::runtime_error {
public:
    explicit XlsError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace fx::xls
