#pragma once
// The input checks every window uses on the clerk's entries: phone, e-mail, fiscal code (CIF) and
// personal numeric code (CNP), and what a CNP says about its holder. A refused entry is the
// window's to report (balloon at the field or message dialog).

#include <QDate>
#include <QString>

namespace fx {

// Ten digits beginning with 07, 03, 02 or 01 once every other character is removed
// ("0722-123-456" passes, "+40722123456" does not).
bool isPhoneNumber(const QString& text);

// At least three characters before the first at sign and at least five after it, all of them
// letters A-Z/a-z, digits, "-", "." or "_"; after the at sign a point whose following text is two or
// three characters long ("abc@mail.ro", not "abc@mail.info" nor "abc@localhost").
bool isEmailAddress(const QString& text);

// A fiscal code: blanks and leading letters ("RO") ignored, 3..10 digits whose last one is the
// control digit of the others by the key 753217532.
bool isFiscalCode(const QString& text);

// A CNP: 13 digits S YY MM DD JJ NNN C with S in 1, 2, 5, 6, 7, 8, 9 (5 and 6 born from 2000,
// the others from 1900), a real birth date and the control digit by the key 279146358279 (a
// remainder of 10 gives 1). An empty text gives acceptEmpty.
bool isCnpCorrect(const QString& cnp, bool acceptEmpty = false);

// The birth date written in a CNP of at least 7 characters (from 2000 when it begins with 5 or 6).
// An invalid QDate (the empty date) when the text is shorter or the date characters are not
// digits; 01.01.1900 when they are digits but no real date.
QDate cnpBirthDate(const QString& cnp);

// "masculin" when the CNP is empty or begins with 1, 5, 7 or 9; otherwise "feminin".
QString cnpSex(const QString& cnp);

} // namespace fx
