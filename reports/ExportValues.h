#pragma once
// How the XML files for the agencies write the values of the tables: numbers in general format
// with "." and no trailing zeros, dates "dd.MM.yyyy", an empty number or date as an empty value,
// and texts with the characters XML cannot hold left out.

#include <QDate>
#include <QString>
#include <QVariant>

#include <string>

namespace fx {

namespace sql {
struct ValueView;
}

// "." as decimal point, no thousands separator, no trailing zeros, at most 15 significant digits
// and never an exponent: 250, 87.5, 1234.25, 83.3333333333333, 0.004.
QString generalNumber(double value);
// The same for a value of the tables; a null value (an empty number field) gives "".
QString generalNumber(const QVariant& value);
// generalNumber(value) appended to out (in ASCII).
void appendGeneralNumber(std::string& out, double value);
// A whole number in decimal digits; a null value gives "".
QString wholeNumber(const QVariant& value);

// A date of the tables ('YYYY-MM-DD' text, or a QDate) as "dd.MM.yyyy"; an empty date gives "".
QString exportDate(const QVariant& value);
// A date of the tables as a QDate; invalid when empty.
QDate tableDate(const QVariant& value);
QDate tableDate(const sql::ValueView& value);
// "dd.MM.yyyy" of a valid date appended to out.
void appendExportDate(std::string& out, const QDate& date);

// The text without the characters XML 1.0 does not allow (control characters other than tab,
// line feed and carriage return, unpaired surrogates, U+FFFE and U+FFFF). A writer that met them
// would make a file the agencies refuse as a whole.
QString xmlText(const QString& text);
// xmlText of a value of the tables, as the data layer returns it.
QString xmlText(const QVariant& value);

} // namespace fx
