#pragma once
// Months are stored as a month code, year * 12 + month - 1 (January 2024 is 2024 * 12), in LUNADEC and
// LUNACRT, and every comparison of months is made on it. The clerk sees the month text MM.YYYY.

#include <QString>

#include <compare>

namespace fx {

// The month code of a month text "MM.YYYY"; 0 when the text is not a month text (no point, a part
// that is not a whole number, or a month outside 1..12). Callers treat 0 as "no month".
int monthCode(const QString& monthText);

// The month text "MM.YYYY" of a month code.
QString monthText(int code);

// "ianuarie" ... "decembrie" for 1..12; empty for any other number.
QString monthName(int month);

// A month as the program passes it around: parsed once where the text comes in (the settings
// file, the month list, a dialog, a command line), then only compared and shown. A default Month
// is "no month".
class Month {
public:
    Month() = default;
    // The month of a month text written exactly "MM.YYYY" (two digits 01..12, a point, the year in
    // four digits); no month for any other text ("1.2024", "13.2024", "", "2024").
    static Month parse(const QString& text);
    // The month of a month code; no month for a code of 0 or below.
    static Month fromCode(int code) { return Month(code > 0 ? code : 0); }

    bool isValid() const { return code_ > 0; }
    explicit operator bool() const { return isValid(); }
    // The month code; 0 for no month.
    int code() const { return code_; }
    // "MM.YYYY"; empty for no month.
    QString text() const { return isValid() ? monthText(code_) : QString(); }

    auto operator<=>(const Month&) const = default;

private:
    explicit Month(int code) : code_(code) {}
    int code_ = 0;
};

} // namespace fx
