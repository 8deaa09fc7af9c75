#pragma once
// The one error type of the workbook engine: a damaged, encrypted or unsupported file, or an
// edit the workbook cannot take. The message is meant for the clerk's error dialog.

#include "base/Error.h"

namespace fx::xls {

class XlsError : public fx::Error {
public:
    explicit XlsError(const QString& message) : fx::Error(message) {}
};

} // namespace fx::xls
