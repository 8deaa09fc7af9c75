#pragma once
// Months are stored as a month code, year * 12 + month - 1 (January 2024 is 2024 * 12), in LUNADEC and
// LUNACRT, and every comparison of months is made on it. The clerk sees the month text MM.YYYY.

#include <QString>

namespace fx {

// The month code of a month text "MM.YYYY"; 0 when the text is not a month text (no point, a part
// that is not a whole number, or a month outside 1..12). Callers treat 0 as "no month".
int monthCode(const QString& monthText);

// The month text "MM.YYYY" of a month code.
QString monthText(int code);

// "ianuarie" ... "decembrie" for 1..12; empty for any other number.
QString monthName(int month);

} // namespace fx
