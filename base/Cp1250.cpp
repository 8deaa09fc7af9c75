/*
 * Converts between Windows-1250 bytes and UTF-16 text through one table, kHigh, for bytes from
 * 0x80 up; lower bytes keep their value. decode reads the table directly, while encode and
 * representable use a reverse map built from it on first use. foldCommaBelow repeats that map's
 * four comma-below pairs, so the two must change together.
 */
#include "base/Cp1250.h"

#include <array>

namespace fx::cp1250 {

namespace {

constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// One entry for each UTF-16 unit, so any char16_t indexes the map without a range check.
struct Reverse {
    std::array<unsigned char, 0x10000> map{}; // 0 = not in the code page (NUL is handled apart)
    Reverse() {
        for (int b = 1; b < 0x80; ++b)
            map[b] = static_cast<unsigned char>(b);
        for (int b = 0x80; b < 0x100; ++b)
            map[kHigh[b - 0x80]] = static_cast<unsigned char>(b);
        // These four copies read entries filled by the loop above, so they must stay after it.
        map[0x0218] = map[0x015E]; // Ș -> Ş
        map[0x0219] = map[0x015F]; // ș -> ş
        map[0x021A] = map[0x0162]; // Ț -> Ţ
        map[0x021B] = map[0x0163]; // ț -> ţ
    }
};

const Reverse& reverse() {
    static const Reverse r;
    return r;
}

unsigned char byteFor(char16_t ch) {
    if (ch == 0) return 0;
    return reverse().map[ch];
}

} // namespace

QString decode(const char* data, qsizetype size) {
    QString out(size, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        // Where plain char is signed, byte 0x80 would be negative without this cast and would miss
        // kHigh[0].
        const auto b = static_cast<unsigned char>(data[i]);
        d[i] = b < 0x80 ? QChar(b) : QChar(kHigh[b - 0x80]);
    }
    return out;
}

QByteArray encode(QStringView text, bool* lossless) {
    QByteArray out;
    out.reserve(text.size());
    bool exact = true;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        unsigned char b = byteFor(u);
        // A zero means that no byte exists, except for NUL itself, which is written as 0 and
        // counts as exact.
        if (b == 0 && u != 0) {
            exact = false;
            // try the letter without its accent (ã -> a), then give up with "?"
            const QString decomposed = QString(ch).normalized(QString::NormalizationForm_D);
            const unsigned char base = decomposed.isEmpty() ? 0 : byteFor(decomposed.at(0).unicode());
            b = base ? base : static_cast<unsigned char>('?');
        }
        out.append(static_cast<char>(b));
    }
    if (lossless) *lossless = exact;
    return out;
}

bool representable(QStringView text) {
    for (QChar ch : text)
        if (ch.unicode() != 0 && byteFor(ch.unicode()) == 0) return false;
    return true;
}

// Works on its own copy; the length stays the same.
QString foldCommaBelow(QString text) {
    for (QChar& ch : text) {
        switch (ch.unicode()) {
        case 0x0218:
            ch = QChar(0x015E);
            break;
        case 0x0219:
            ch = QChar(0x015F);
            break;
        case 0x021A:
            ch = QChar(0x0162);
            break;
        case 0x021B:
            ch = QChar(0x0163);
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace fx::cp1250
