/*
 * Turns table values into the numbers, dates and text of the export files. The append functions
 * write to the end of a std::string, and the QString forms call them, so both give the same
 * characters. Dates pass through tableDate, which accepts a QDate or ISO text. A null column gives
 * empty text or an invalid date.
 */
#include "reports/ExportValues.h"

#include "store/sql/Database.h"

#include <QLocale>

#include <cmath>

namespace fx {

namespace {
// digits of a whole number, from the end of the buffer backwards; returns where they begin
char* digitsBefore(char* end, quint64 n) {
    // The body runs at least once, so 0 still gives a digit and 0.5 comes out as "0.5".
    do {
        *--end = char('0' + n % 10);
        n /= 10;
    } while (n);
    return end;
}
} // namespace

void appendGeneralNumber(std::string& out, double value) {
    if (!std::isfinite(value)) return;
    if (value == 0) { // also -0
        out += '0';
        return;
    }
    // amounts of the tables have at most two decimals: written digit by digit, as 'g' would
    if (std::fabs(value) < 1e12) {
        // The limit of 1e12 keeps the cents near 1e14 at most, well inside qint64 and the whole
        // numbers a double holds exactly.
        const qint64 cents = std::llround(value * 100);
        // Accepts only values that survive the trip through cents: 12.5 gives 1250 and comes back
        // equal, whereas 0.125 gives 13, comes back as 0.13 and goes on to the general path.
        if (double(cents) / 100 == value) {
            const quint64 whole = quint64(std::llabs(cents)) / 100, part = quint64(std::llabs(cents)) % 100;
            char buffer[24];
            char* const end = buffer + sizeof buffer;
            char* at = end;
            if (part) {
                // A last digit of zero is left out: part 50 is written ".5", part 5 is written
                // ".05".
                if (part % 10) *--at = char('0' + part % 10);
                *--at = char('0' + part / 10);
                *--at = '.';
            }
            at = digitsBefore(at, whole);
            if (cents < 0) *--at = '-';
            out.append(at, size_t(end - at));
            return;
        }
    }
    QString text = QString::number(value, 'g', 15);
    if (text.contains(QLatin1Char('e'))) {
        // beyond what 'g' writes without an exponent: fixed notation with the same 15 digits
        const int exponent = int(std::floor(std::log10(std::fabs(value))));
        // For 1.5e-7 the exponent is -7, so 21 decimals are asked for and the trimming leaves
        // "0.00000015".
        text = QString::number(value, 'f', qMax(0, 14 - exponent));
        // Without a point the zeros belong to the number itself: trimming 1e15 would turn it into
        // "1".
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.'))) text.chop(1);
        }
    }
    out += text.toStdString();
}

QString generalNumber(double value) {
    std::string text;
    appendGeneralNumber(text, value);
    return QString::fromStdString(text);
}

QString generalNumber(const QVariant& value) {
    return value.isNull() ? QString() : generalNumber(value.toDouble());
}

// Cuts the fraction towards zero, 12.9 giving 12, where the function of the same name in fx::docs
// rounds; null gives empty text, not "0".
QString wholeNumber(const QVariant& value) {
    if (value.isNull()) return {};
    return QString::number(value.metaType().id() == QMetaType::Double ? qint64(std::trunc(value.toDouble()))
                                                                      : value.toLongLong());
}

namespace {
// 'YYYY-MM-DD' read digit by digit (QDate::fromString costs more than the rest of an export),
// from a QString or from UTF-8 bytes
char16_t code(QChar c) {
    return c.unicode();
}
char16_t code(char c) {
    return uchar(c);
}
template <typename Text> QDate isoDate(const Text& s) {
    // The exact length also keeps the indexes below in range, and it rejects a date followed by a
    // time.
    if (s.size() != 10 || code(s[4]) != u'-' || code(s[7]) != u'-') return {};
    int part[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8}, to[3] = {4, 7, 10};
    for (int p = 0; p < 3; ++p)
        for (int i = from[p]; i < to[p]; ++i) {
            const char16_t c = code(s[i]);
            if (c < u'0' || c > u'9') return {};
            part[p] = part[p] * 10 + (c - u'0');
        }
    // Digits alone do not make a date: 2026-02-30 reaches this line and becomes an invalid QDate.
    return QDate(part[0], part[1], part[2]);
}
} // namespace

QDate tableDate(const QVariant& value) {
    if (value.isNull()) return {};
    if (value.metaType().id() == QMetaType::QDate) return value.toDate();
    return isoDate(value.toString());
}

QDate tableDate(const sql::ValueView& value) {
    if (value.isNull()) return {};
    if (value.type == sql::ValueView::Text) return isoDate(value.bytes);
    return tableDate(value.toVariant());
}

// The date must be valid, as exportDate ensures; an invalid one would be written as "00.00.0000".
void appendExportDate(std::string& out, const QDate& date) {
    char text[10] = {0, 0, '.', 0, 0, '.', 0, 0, 0, 0};
    auto put = [&](int at, int number, int digits) {
        for (int i = digits - 1; i >= 0; --i, number /= 10)
            text[at + i] = char('0' + number % 10);
    };
    put(0, date.day(), 2);
    put(3, date.month(), 2);
    put(6, date.year(), 4);
    // The array has no terminating zero, so the length has to be given.
    out.append(text, sizeof text);
}

QString exportDate(const QVariant& value) {
    const QDate d = tableDate(value);
    if (!d.isValid()) return {};
    std::string text;
    appendExportDate(text, d);
    return QString::fromStdString(text);
}

QString xmlText(const QString& text) {
    auto allowed = [](char32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
               (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    };
    bool clean = true;
    // Ordinary text is returned as it came, without building a new string. Any surrogate, even one
    // of a proper pair, leads to the slower pass below.
    for (const QChar c : text)
        if (c.isSurrogate() || !allowed(c.unicode())) {
            clean = false;
            break;
        }
    if (clean) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A proper pair is copied whole and both halves are consumed; a surrogate without its
        // partner is dropped, as are control characters that XML does not allow.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (!c.isSurrogate() && allowed(c.unicode()))
            out += c;
    }
    return out;
}

QString xmlText(const QVariant& value) {
    return value.isNull() ? QString() : xmlText(value.toString());
}

} // namespace fx
