#include "reports/ExportValues.h"

#include <QLocale>

#include <cmath>

namespace fx {

QString generalNumber(double value) {
    if (!std::isfinite(value)) return {};
    if (value == 0) return QStringLiteral("0"); // also -0
    // amounts of the tables have at most two decimals: written digit by digit, as 'g' would
    if (std::fabs(value) < 1e12) {
        const qint64 cents = std::llround(value * 100);
        if (double(cents) / 100 == value) {
            const qint64 whole = std::llabs(cents) / 100, part = std::llabs(cents) % 100;
            QString text = QString::number(whole);
            if (cents < 0) text.prepend(QLatin1Char('-'));
            if (part) {
                text += QLatin1Char('.');
                text += QChar(char16_t(u'0' + part / 10));
                if (part % 10) text += QChar(char16_t(u'0' + part % 10));
            }
            return text;
        }
    }
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('e'))) return text;
    // beyond what 'g' writes without an exponent: fixed notation with the same 15 digits
    const int exponent = int(std::floor(std::log10(std::fabs(value))));
    text = QString::number(value, 'f', qMax(0, 14 - exponent));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
}

QString generalNumber(const QVariant& value) {
    return value.isNull() ? QString() : generalNumber(value.toDouble());
}

QString wholeNumber(const QVariant& value) {
    if (value.isNull()) return {};
    return QString::number(value.metaType().id() == QMetaType::Double ? qint64(std::trunc(value.toDouble()))
                                                                      : value.toLongLong());
}

namespace {
// 'YYYY-MM-DD' read digit by digit (QDate::fromString costs more than the rest of an export)
QDate isoDate(const QString& s) {
    if (s.size() != 10 || s[4] != u'-' || s[7] != u'-') return {};
    int part[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8}, to[3] = {4, 7, 10};
    for (int p = 0; p < 3; ++p)
        for (int i = from[p]; i < to[p]; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9') return {};
            part[p] = part[p] * 10 + (c - u'0');
        }
    return QDate(part[0], part[1], part[2]);
}
} // namespace

QDate tableDate(const QVariant& value) {
    if (value.isNull()) return {};
    if (value.metaType().id() == QMetaType::QDate) return value.toDate();
    return isoDate(value.toString());
}

QString exportDate(const QVariant& value) {
    const QDate d = tableDate(value);
    if (!d.isValid()) return {};
    QString out(10, u'.');
    auto put = [&](int at, int number, int digits) {
        for (int i = digits - 1; i >= 0; --i, number /= 10)
            out[at + i] = QChar(u'0' + number % 10);
    };
    put(0, d.day(), 2);
    put(3, d.month(), 2);
    put(6, d.year(), 4);
    return out;
}

QString xmlText(const QString& text) {
    auto allowed = [](char32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
               (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    };
    bool clean = true;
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
