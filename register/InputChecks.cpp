/*
 * Decides whether typed texts are well formed and reads birth date and sex out of a CNP, by pure
 * computation on the text. The code checks test length and digits first, because digit and
 * twoDigits do not test their input, and compute the weighted control sum last. cnpBirthDate and
 * cnpSex do not call isCnpCorrect, so they also answer for a code that it refuses.
 */
#include "register/InputChecks.h"

namespace fx {

namespace {

// ASCII digits only, unlike QChar::isDigit, because digit subtracts the code of 0 and would turn
// other Unicode digits into large numbers.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
int digit(QChar c) {
    return c.unicode() - u'0';
}

bool allDigits(QStringView s) {
    for (QChar c : s)
        if (!isAsciiDigit(c)) return false;
    return !s.isEmpty();
}

int twoDigits(QStringView s) {
    return digit(s[0]) * 10 + digit(s[1]);
}

bool isEmailCharacter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || isAsciiDigit(c) || c == u'-' ||
           c == u'.' || c == u'_';
}

int centuryOf(QChar first) {
    return first == u'5' || first == u'6' ? 2000 : 1900;
}

} // namespace

bool isPhoneNumber(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (isAsciiDigit(c)) digits.append(c);
    if (digits.size() != 10) return false;
    return digits.startsWith(QLatin1String("07")) || digits.startsWith(QLatin1String("03")) ||
           digits.startsWith(QLatin1String("02")) || digits.startsWith(QLatin1String("01"));
}

bool isEmailAddress(const QString& text) {
    const qsizetype at = text.indexOf(u'@');
    // Also refuses a text without an at sign, where indexOf gives -1.
    if (at < 3) return false;                   // fewer than three characters before it
    if (text.size() - at - 1 < 5) return false; // fewer than five after it
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i != at && !isEmailCharacter(text.at(i))) return false; // a second at sign is refused here
    const QStringView domain = QStringView(text).mid(at + 1);
    const qsizetype point = domain.indexOf(u'.');
    if (point < 0) return false;
    const qsizetype rest = domain.size() - point - 1;
    return rest == 2 || rest == 3;
}

bool isFiscalCode(const QString& text) {
    QString code = text.toUpper();
    code.remove(u' ');
    if (code.size() < 3) return false;
    qsizetype first = 0;
    while (first < code.size() && !isAsciiDigit(code.at(first)))
        ++first;
    code = code.mid(first);
    if (!allDigits(code) || code.size() < 3 || code.size() > 10) return false;
    // Leading zeros line the digits up with the key from the right and add nothing to the sum.
    // RO191 becomes 0000000191: 1 x 3 + 9 x 2 = 21, 210 % 11 = 1, which matches the last digit.
    code = code.rightJustified(10, u'0');
    static const char key[] = "753217532";
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += digit(code.at(i)) * (key[i] - '0');
    // A remainder of 10 becomes control digit 0.
    return digit(code.at(9)) == (sum * 10 % 11) % 10;
}

bool isCnpCorrect(const QString& cnp, bool acceptEmpty) {
    if (cnp.isEmpty()) return acceptEmpty;
    if (cnp.size() != 13 || !allDigits(cnp)) return false;
    const QChar s = cnp.at(0);
    if (!QStringLiteral("1256789").contains(s)) return false;
    const QStringView v(cnp);
    if (!QDate::isValid(centuryOf(s) + twoDigits(v.mid(1, 2)), twoDigits(v.mid(3, 2)),
                        twoDigits(v.mid(5, 2))))
        return false;
    static const char key[] = "279146358279";
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digit(cnp.at(i)) * (key[i] - '0');
    // A sum of 230 leaves 10 and so control digit 1, while 236 leaves 5.
    int control = sum % 11;
    if (control == 10) control = 1;
    return digit(cnp.at(12)) == control;
}

QDate cnpBirthDate(const QString& cnp) {
    if (cnp.size() < 7) return {};
    const QStringView v(cnp);
    // The first character is not tested; centuryOf takes anything but 5 and 6 as 1900.
    if (!allDigits(v.mid(1, 6))) return {};
    const QDate date(centuryOf(cnp.at(0)) + twoDigits(v.mid(1, 2)), twoDigits(v.mid(3, 2)),
                     twoDigits(v.mid(5, 2)));
    return date.isValid() ? date : QDate(1900, 1, 1);
}

QString cnpSex(const QString& cnp) {
    if (cnp.isEmpty()) return QStringLiteral("masculin");
    const QChar s = cnp.at(0);
    return s == u'1' || s == u'5' || s == u'7' || s == u'9' ? QStringLiteral("masculin")
                                                            : QStringLiteral("feminin");
}

} // namespace fx
