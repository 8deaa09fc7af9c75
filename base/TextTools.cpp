#include "base/TextTools.h"

#include <QLocale>

#include <cmath>

namespace fx {

QString cleanText(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool lastWasBlank = false;
    for (QChar c : text) {
        if (c == u'"') c = u' ';
        if (c == u' ') {
            if (lastWasBlank) continue;
            lastWasBlank = true;
        } else {
            lastWasBlank = false;
        }
        out.append(c);
    }
    // Trimmed last, so that a quote at either end leaves no blank behind. Control characters at
    // the ends (a pasted tab or line break) go as well.
    qsizetype begin = 0, end = out.size();
    while (begin < end && (out.at(begin) <= u' ' || out.at(begin).isSpace()))
        ++begin;
    while (end > begin && (out.at(end - 1) <= u' ' || out.at(end - 1).isSpace()))
        --end;
    return out.mid(begin, end - begin);
}

QString replaceAll(const QString& text, const QString& searched, const QString& replacement) {
    if (searched.isEmpty()) return text;
    QString out = text;
    // a replacement holding the searched text would be found again for ever: one pass then
    if (replacement.contains(searched)) return out.replace(searched, replacement, Qt::CaseSensitive);
    // otherwise the search starts again from the beginning after every replacement, so that an
    // occurrence the replacement makes with its neighbours goes too ("aab", "ab" -> "b" gives "b")
    for (qsizetype at = out.indexOf(searched); at >= 0; at = out.indexOf(searched))
        out.replace(at, searched.size(), replacement);
    return out;
}

double roundHalfUp(double value) {
    const double whole = std::floor(value);
    // value - whole is exact for a double, so 0.49999999999999994 stays below one half
    return value - whole < 0.5 ? whole : whole + 1.0;
}

double decimalValue(const QString& text) {
    QString t = text;
    if (t.startsWith(u'.'))
        t.prepend(u'0');
    else if (t.startsWith(QLatin1String("-.")))
        t.insert(1, u'0');
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(t, &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace fx
