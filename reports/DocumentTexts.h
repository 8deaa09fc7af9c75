#pragma once
// How the values of an application are written into its documents (decisions, referate, forms):
// dates as dd.MM.yyyy, amounts as whole numbers or with two decimals, the home address, the form
// of address by the applicant's code, a name split into family and given names.

#include <QDate>
#include <QString>
#include <QVariant>

namespace fx::docs {

// A date column's value (a QDate or 'YYYY-MM-DD' text from the SQL layer) as dd.MM.yyyy; empty when
// the column is blank.
QString dateText(const QVariant& value);
QString dateText(const QDate& date);

// An amount rounded to a whole number ("225"); a blank column gives "0".
QString wholeNumber(const QVariant& value);
// An amount with its fraction dropped ("12.75" gives "12").
QString truncatedNumber(const QVariant& value);
// With two decimals and a point ("1280.00").
QString twoDecimals(const QVariant& value);
// The shortest form: "20", "12.5".
QString plainNumber(double value);

// The home as the documents write it: the address trimmed, then ", " and the locality trimmed when
// there is a locality.
QString homeAddress(const QString& address, const QString& locality);

// "domnului" for a code beginning with 1 or 5 (a man), otherwise "doamnei".
QString addressee(const QString& cnp);

// A name split at its first blank: the family name before it, the given names after it; a name
// without a blank is all family name.
struct SplitName {
    QString family;
    QString given;
};
SplitName splitName(const QString& name);

} // namespace fx::docs
