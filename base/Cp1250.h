#pragma once
// Windows-1250 (Central European) text: the code page of the town halls' tables and settings.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace fx::cp1250 {

// Bytes to text. Every byte maps to one character; the five bytes Windows leaves undefined
// map to the C1 control characters of the same value, so a decode/encode round trip keeps them.
QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes) {
    return decode(bytes.constData(), bytes.size());
}

// Text to bytes. The Romanian comma-below letters (Ș ș Ț ț), which Windows-1250 lacks, are written
// as the cedilla letters (Ş ş Ţ ţ). Other characters outside the code page are written without their
// accent when that gives a letter of the code page, else as "?"; *lossless (when given) becomes
// false in both cases.
QByteArray encode(QStringView text, bool* lossless = nullptr);

// Whether every character of the text can be written (after the comma-below folding).
bool representable(QStringView text);

// The text with comma-below letters folded to the cedilla letters: the form in which typed text
// is compared with stored text.
QString foldCommaBelow(QString text);

} // namespace fx::cp1250
