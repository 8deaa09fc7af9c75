#pragma once
// The common base of the errors the program's layers throw (the dBase engine, the SQL layer, the
// workbook engine, and the ones to come), so that one catch block handles them all. Each carries
// the layer's own words, which name the file (message(), kept for the action log and the details
// line), and the text the clerk reads (clerkText(), by default the same).

#include <QString>

#include <exception>
#include <stdexcept>

namespace fx {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

    // The layer's own text: what failed, with the file.
    const QString& message() const { return message_; }
    // What the clerk reads in the error message.
    virtual QString clerkText() const { return message_; }

private:
    QString message_;
};

// The text of any exception for the program's general error: clerkText() of the program's errors
// with the layer's own words on a details line below it ("Detalii: ..."), what() of the others.
inline QString errorText(const std::exception& e) {
    const auto* own = dynamic_cast<const Error*>(&e);
    if (!own) return QString::fromUtf8(e.what());
    const QString clerk = own->clerkText();
    return clerk == own->message() ? clerk : clerk + QStringLiteral("\r\rDetalii: ") + own->message();
}

} // namespace fx
