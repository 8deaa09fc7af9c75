/*
 * Stateless conversions from column values to the text printed in documents; of the functions
 * here, only the QVariant form of dateText leans on another, the QDate form.
 */
#include "reports/DocumentTexts.h"

#include "base/TextTools.h"

#include <QLocale>

#include <cmath>

namespace fx::docs {

QString dateText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString dateText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    if (value.typeId() == QMetaType::QDate) return dateText(value.toDate());
    // Only the first ten characters are parsed, so "2026-12-01 08:30" still gives 01.12.2026; text
    // that is no ISO date makes an invalid QDate and therefore empty text.
    return dateText(QDate::fromString(value.toString().left(10), Qt::ISODate));
}

QString wholeNumber(const QVariant& value) {
    return QString::number(qint64(roundHalfUp(value.toDouble())));
}

QString truncatedNumber(const QVariant& value) {
    return QString::number(qint64(std::trunc(value.toDouble())));
}

QString twoDecimals(const QVariant& value) {
    return QLocale::c().toString(value.toDouble(), 'f', 2);
}

QString plainNumber(double value) {
    QString s = QLocale::c().toString(value, 'f', 2);
    // The fixed two decimals guarantee a point that stops this loop, so 100 goes "100.00", "100.",
    // "100" and keeps its own zeros.
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString homeAddress(const QString& address, const QString& locality) {
    const QString a = address.trimmed();
    const QString l = locality.trimmed();
    return l.isEmpty() ? a : a + QStringLiteral(", ") + l;
}

QString addressee(const QString& cnp) {
    return cnp.startsWith(QLatin1Char('1')) || cnp.startsWith(QLatin1Char('5')) ? QStringLiteral("domnului")
                                                                                : QStringLiteral("doamnei");
}

SplitName splitName(const QString& name) {
    // Only the first blank counts: later ones stay in the given names.
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    if (blank < 0) return {name, QString()};
    return {name.left(blank), name.mid(blank + 1)};
}

} // namespace fx::docs
