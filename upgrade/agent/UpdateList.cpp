/*
 * Parses the downloaded update list and builds the list request. The functions share no state:
 * readUpdateList goes through the decoded text once and leaves as soon as the rest cannot matter.
 * Versions are compared as whole ten-thousandths, so two equal versions compare exactly, which
 * fractions would not promise.
 */
#include "upgrade/agent/UpdateList.h"

#include "base/Cp1250.h"

#include <QLocale>

#include <cmath>

namespace fx::upgrade {

qint64 versionNumber(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // The limit keeps the product at or below 1e16, well inside qint64.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e12) return 0;
    // Rounding, not truncation: 1.0061 has no exact binary form, and a product just under 10061
    // must still give 10061.
    return qint64(std::llround(v * 10000.0));
}

QString versionText(qint64 v) {
    return QLocale::c().toString(double(v) / 10000.0, 'f', 4);
}

UpdateInfo readUpdateList(const QByteArray& bytes, const QString& programId, qint64 running) {
    UpdateInfo info;
    info.newest = running;
    const QString text = cp1250::decode(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.value(0).trimmed().startsWith(QLatin1String("<!"))) {
        info.webPage = true;
        return info;
    }
    const QString header = QLatin1Char('[') + programId + QLatin1Char(']');
    bool inSection = false;
    bool firstVersion = true;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (!inSection) {
            // The closing bracket is part of the header, so program 9 does not match "[93]".
            inSection = line.startsWith(header);
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) break;
        const QString upper = line.left(5).toUpper();
        if (upper.startsWith(QLatin1String("VER="))) {
            const qint64 v = versionNumber(line.mid(4));
            if (v <= running) break;
            info.newer = true;
            if (firstVersion) info.newest = v;
            firstVersion = false;
        } else if (line.startsWith(QLatin1String("//"))) {
            info.changes << line.mid(2).trimmed();
        } else if (upper == QLatin1String("FILE=")) {
            info.file = line.mid(5).trimmed();
        } else if (upper == QLatin1String("SIZE=")) {
            bool ok = false;
            const int kb = line.mid(5).trimmed().toInt(&ok);
            info.sizeKb = ok ? kb : 10000;
        }
    }
    return info;
}

QString downloadFileName(const QString& address) {
    // positions counted from 1, as the address is searched backwards
    QString name;
    for (qsizetype i = address.size() - 4; i >= 10; --i)
        if (address.at(i - 1) == QLatin1Char('/')) {
            name = address.mid(i);
            break;
        }
    // a slash among the last four characters is not searched: a name that would still hold a
    // folder ("../b") names no file of the program folder
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return {};
    return name;
}

namespace {
// Encodes the cp1250 bytes, not UTF-8. "&", "=", "+" and "%" are not in the plain set, so a value
// cannot end its own parameter: "&" becomes "%26".
QString encodeValue(const QString& value) {
    QString out;
    for (const char c : cp1250::encode(value)) {
        const uchar u = uchar(c);
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                           QByteArray("-._~!$'()*,;:@/").contains(char(u));
        out += plain ? QString(QLatin1Char(char(u)))
                     : QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}
} // namespace

QString updateListPath(const QString& programId, const QString& county, const QString& uat,
                       const QString& version) {
    return QStringLiteral("/demo/UpList.php?pr=") + encodeValue(programId) + QStringLiteral("&nj=") +
           encodeValue(county) + QStringLiteral("&lc=") + encodeValue(uat) + QStringLiteral("&ver=") +
           encodeValue(version);
}

} // namespace fx::upgrade
