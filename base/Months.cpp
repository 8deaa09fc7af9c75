/*
 * Turns month texts into month codes and back. monthCode accepts loose forms such as "1.2024";
 * Month::parse builds on it and accepts only the form monthText writes.
 */
#include "base/Months.h"

#include <array>

namespace fx {

namespace {

// A whole number written with digits only; -1 otherwise.
int digitsValue(QStringView part) {
    // Nine digits at most keep the value within an int; signs, blanks and a second point are
    // refused.
    if (part.isEmpty() || part.size() > 9) return -1;
    int value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

int monthCode(const QString& text) {
    const qsizetype point = text.indexOf(u'.');
    if (point < 0) return 0;
    const int month = digitsValue(QStringView(text).left(point));
    const int year = digitsValue(QStringView(text).mid(point + 1));
    // "13.2024" or "00.2024" would silently name another month; they are not month texts.
    if (month < 1 || month > 12 || year < 1) return 0;
    // "03.2024" gives 3 + 24288 - 1 = 24290; monthText gets back 24290 % 12 + 1 = 3 and 24290 / 12
    // = 2024.
    return month + year * 12 - 1;
}

Month Month::parse(const QString& text) {
    if (text.size() != 7 || text.at(2) != u'.') return {};
    const int code = monthCode(text);
    // Writing the code back refuses a year with leading zeros: "01.0999" would return as "01.999".
    return code > 0 && monthText(code) == text ? Month(code) : Month();
}

QString monthText(int code) {
    return QStringLiteral("%1.%2").arg(code % 12 + 1, 2, 10, QLatin1Char('0')).arg(code / 12);
}

QString monthName(int month) {
    static const std::array<const char*, 12> names = {"ianuarie",   "februarie", "martie",    "aprilie",
                                                      "mai",        "iunie",     "iulie",     "august",
                                                      "septembrie", "octombrie", "noiembrie", "decembrie"};
    if (month < 1 || month > 12) return {};
    return QString::fromLatin1(names[month - 1]);
}

} // namespace fx
