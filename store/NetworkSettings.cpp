/*
 * Builds the network settings from the local settings file: each field starts at its default and
 * is replaced only by a value that passes its check. The publisher key is kept as text and checked
 * only when its bytes are asked for.
 */
#include "store/NetworkSettings.h"

#include "store/IniFile.h"
#include "store/SettingsFiles.h"

#ifndef FORNIXA_PUBLISHER_KEY
#define FORNIXA_PUBLISHER_KEY ""
#endif

namespace fx {

QString NetworkSettings::defaultWebServer() {
    return QStringLiteral("https://www.fornixa.ro");
}

QString NetworkSettings::defaultPublisherKey() {
    return QStringLiteral(FORNIXA_PUBLISHER_KEY);
}

NetworkSettings NetworkSettings::load(const IniFile& localFile) {
    NetworkSettings s;
    QString web = localFile.readText(kSection, kWebKey).trimmed();
    // Paths appended later begin with a slash, so a final one here would double it.
    while (web.endsWith(QLatin1Char('/')))
        web.chop(1);
    if (web.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        web.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        s.webServer = web;
    bool ok = false;
    const int port = localFile.readText(kSection, kPortKey).trimmed().toInt(&ok);
    // Text such as "12a", 0 or 65536 leaves the default port.
    if (ok && port > 0 && port < 65536) s.backupPort = port;
    s.caFile = localFile.readText(kSection, kCaKey).trimmed();
    const QString key = localFile.readText(kSection, kPublisherKey).trimmed();
    if (!key.isEmpty()) s.publisherKeyHex = key;
    return s;
}

NetworkSettings NetworkSettings::forProgramFolder(const QString& programFolder) {
    return load(IniFile(programFolder + QLatin1Char('/') + SettingsFiles::kLocalFileName));
}

QByteArray NetworkSettings::publisherKey() const {
    // The length and digits are checked first because fromHex skips invalid characters instead of
    // failing.
    if (publisherKeyHex.size() != 64) return {};
    for (const QChar c : publisherKeyHex)
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'x')) return {};
    return QByteArray::fromHex(publisherKeyHex.toLatin1());
}

} // namespace fx
