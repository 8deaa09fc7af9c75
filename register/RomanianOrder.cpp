#include "register/RomanianOrder.h"

namespace fx {

namespace {

constexpr char16_t kDigits = 0x0800;
constexpr char16_t kOthers = 0x0F00;
constexpr char16_t kLetters = 0x1000;

// The place of a capital letter: four places per letter of the plain alphabet, the Romanian
// letters with diacritics right after their plain letter.
char16_t letterPlace(char16_t c) {
    switch (c) {
    case u'Ă':
        return kLetters + ('A' - 'A') * 4 + 1;
    case u'Â':
        return kLetters + ('A' - 'A') * 4 + 2;
    case u'Î':
        return kLetters + ('I' - 'A') * 4 + 1;
    case u'Ş':
    case u'Ș':
        return kLetters + ('S' - 'A') * 4 + 1;
    case u'Ţ':
    case u'Ț':
        return kLetters + ('T' - 'A') * 4 + 1;
    default:
        break;
    }
    if (c >= u'A' && c <= u'Z') return char16_t(kLetters + (c - u'A') * 4);
    return 0;
}

} // namespace

QString romanianSortKey(const QString& text) {
    QString key;
    key.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t upper = ch.toUpper().unicode();
        if (const char16_t p = letterPlace(upper)) {
            key += QChar(p);
            continue;
        }
        if (upper >= u'0' && upper <= u'9') {
            key += QChar(char16_t(kDigits + (upper - u'0')));
            continue;
        }
        if (ch.isLetter()) {
            // another accented letter: its plain letter
            const QString plain = QString(QChar(upper)).normalized(QString::NormalizationForm_D);
            if (const char16_t p = plain.isEmpty() ? 0 : letterPlace(plain.at(0).unicode())) {
                key += QChar(p);
                continue;
            }
            key += QChar(char16_t(kLetters + 26 * 4 + (upper & 0x3FF)));
            continue;
        }
        // blanks and signs keep their own order, before the digits
        key += QChar(upper < kDigits ? upper : kOthers);
    }
    return key;
}

int compareRomanian(const QString& a, const QString& b) {
    const int byKey = romanianSortKey(a).compare(romanianSortKey(b));
    return byKey != 0 ? byKey : a.compare(b);
}

} // namespace fx
