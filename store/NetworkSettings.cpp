/*
 * Loads the web server address and the backup port from a settings file, starting from the
 * defaults and replacing each one only by a usable value.
 */
#include "store/NetworkSettings.h"

#include "store/IniFile.h"
#include "store/SettingsFiles.h"

namespace fx {

QString NetworkSettings::defaultWebServer() {
    return QStringLiteral("https://www.fornixa.ro");
}

NetworkSettings NetworkSettings::load(const IniFile& localFile) {
    NetworkSettings s;
    QString web = localFile.readText(kSection, kWebKey).trimmed();
    while (web.endsWith(QLatin1Char('/')))
        web.chop(1);
    if (web.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        web.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        s.webServer = web;
    bool ok = false;
    const int port = localFile.readText(kSection, kPortKey).trimmed().toInt(&ok);
    if (ok && port > 0 && port < 65536) s.backupPort = port;
    return s;
}

NetworkSettings NetworkSettings::forProgramFolder(const QString& programFolder) {
    return load(IniFile(programFolder + QLatin1Char('/') + SettingsFiles::kLocalFileName));
}

} // namespace fx
