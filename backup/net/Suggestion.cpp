/*
 * Turns the sender's details and text into a query, requests it from the web server and looks for
 * the word of success in the answer. The constructor cleans the lines, encodedQuery() joins and
 * encodes them, and send() passes the downloaded answer to isSuccess().
 */
#include "backup/net/Suggestion.h"

#include "base/Cp1250.h"
#include "base/TextTools.h"
#include "platform/WebDownload.h"
#include "store/NetworkSettings.h"
#include "store/ProgramConstants.h"

#include <QFile>

namespace fx {

namespace {
// stand-ins for what separates the parameters and the lines, so that the clean-up and the
// encoding of the values leave them alone
constexpr QChar kAmp(0xE000);
// These code points lie in Unicode's private use area, so ordinary text does not contain them.
constexpr QChar kEq(0xE001);
constexpr QChar kLine(0xE002);

QString percent(uchar byte) {
    // Two digits, zero-filled: byte 10 gives "%0A".
    return QStringLiteral("%%1").arg(int(byte), 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

Suggestion::Suggestion(SuggestionSender sender, const QStringList& lines) : sender_(std::move(sender)) {
    for (const QString& l : lines)
        lines_ << cleanText(l);
}

QString Suggestion::joinedText() const {
    return lines_.join(kLineSeparator);
}

bool Suggestion::isLongEnough() const {
    // Each separator counts 6 characters, so the text itself needs 10 whatever the number of
    // lines: three lines need 22, of which 12 are separators. No lines count as one.
    return joinedText().size() >= 6 * qMax<qsizetype>(1, lines_.size()) + 4;
}

QString Suggestion::encodedQuery() const {
    const auto param = [](const char* key, const QString& value) {
        return QString::fromLatin1(key) + kEq + value;
    };
    QString raw = param("nume", program::kDisplayName + QStringLiteral(" : ") + sender_.name) + kAmp +
                  param("comuna", sender_.locality) + kAmp + param("telefon_fax", sender_.phone) + kAmp +
                  param("mail", sender_.email) + kAmp + param("produs", lines_.join(kLine));
    raw = cleanText(raw);
    QString out;
    // Separators get their real form only here, so a typed "&" still becomes "%26" and cannot
    // start a new parameter.
    for (const QChar c : raw) {
        if (c == kAmp)
            out += QLatin1Char('&');
        else if (c == kEq)
            out += QLatin1Char('=');
        else if (c == kLine)
            out += kLineSeparator;
        else if (c == QLatin1Char(' '))
            out += QLatin1Char('+');
        else if (c.unicode() > 32 && c.unicode() < 127 && !QStringLiteral("&=+%#?@/{}").contains(c))
            out += c;
        else
            for (const char b : cp1250::encode(QString(c)))
                out += percent(uchar(b));
    }
    return out;
}

bool Suggestion::isSuccess(const QByteArray& answer) {
    QString joined;
    // The lines are joined without a gap, so the word is found even when a line break splits it.
    for (const QString& line : cp1250::decode(answer).split(QLatin1Char('\n')))
        joined += cleanText(line);
    return joined.contains(QLatin1String("SUCCES"));
}

bool Suggestion::send(const NetworkSettings& net, const QString& programFolder) const {
    const QString answer = programFolder + QLatin1Char('/') + kAnswerFile;
    platform::DownloadOptions o;
    o.clientName = QStringLiteral("Sugestii");
    if (platform::download(net.webAddress(kPath + encodedQuery()), answer, o) !=
        platform::DownloadResult::Done)
        return false;
    QFile f(answer);
    const bool read = f.open(QIODevice::ReadOnly);
    const QByteArray bytes = read ? f.readAll() : QByteArray();
    f.close();
    // The answer file is removed before the result is judged, so it does not remain after a
    // refusal either.
    QFile::remove(answer);
    return read && isSuccess(bytes);
}

} // namespace fx
