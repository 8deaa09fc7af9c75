#pragma once
// Where the program reaches the maker's servers: read from the local settings file Local.set of
// the program folder (section RETEA), so that a town hall or a test points the program elsewhere
// without a new build.
//
//   WEB   the maker's web server, scheme and host ("https://www.fornixa.ro"): the backup server's
//         address file, the suggestions, the update list
//   PORT  the backup server's port (1235)
//
// Whom the program trusts there (the publisher key, the backup server's authority) is not here:
// see store/TrustAnchors.h. The update agent reads the same file of its own folder.

#include <QString>

namespace fx {

class IniFile;

struct NetworkSettings {
    static inline const QString kSection = QStringLiteral("RETEA");
    static inline const QString kWebKey = QStringLiteral("WEB");
    static inline const QString kPortKey = QStringLiteral("PORT");

    static QString defaultWebServer();
    static constexpr int kDefaultPort = 1235;

    QString webServer = defaultWebServer(); // "https://host" or "http://host[:port]", no final "/"
    int backupPort = kDefaultPort;

    // The values of Local.set, each key missing or unusable taking its default.
    static NetworkSettings load(const IniFile& localFile);
    // The settings of the Local.set in a program folder.
    static NetworkSettings forProgramFolder(const QString& programFolder);

    // An address on the web server: webServer + path (the path begins with "/").
    QString webAddress(const QString& pathAndQuery) const { return webServer + pathAndQuery; }
};

} // namespace fx
