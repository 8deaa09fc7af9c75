#pragma once
// Where the program reaches the maker's servers, and whom it trusts there: one place for the
// defaults, read from the local settings file Local.set of the program folder (section RETEA), so
// that a town hall or a test points the program elsewhere without a new build.
//
//   WEB                the maker's web server, scheme and host ("https://www.fornixa.ro"): the
//                      backup server's address file, the suggestions, the update list
//   PORT               the backup server's port (1235)
//   CA                 a PEM file with the certificate authority the backup server's certificate
//                      must be signed by; empty: the system's authorities
//   CHEIE_ACTUALIZARE  the update publisher's Ed25519 public key, 64 hexadecimal digits; a
//                      downloaded new version is started only with a valid signature by it. The
//                      default is the one the program was built with (FORNIXA_PUBLISHER_KEY).
//
// The update agent reads the same file of its own folder (the program folder).

#include <QByteArray>
#include <QString>

namespace fx {

class IniFile;

struct NetworkSettings {
    static inline const QString kSection = QStringLiteral("RETEA");
    static inline const QString kWebKey = QStringLiteral("WEB");
    static inline const QString kPortKey = QStringLiteral("PORT");
    static inline const QString kCaKey = QStringLiteral("CA");
    static inline const QString kPublisherKey = QStringLiteral("CHEIE_ACTUALIZARE");

    static QString defaultWebServer();
    static constexpr int kDefaultPort = 1235;
    static QString defaultPublisherKey();

    QString webServer = defaultWebServer(); // "https://host" or "http://host[:port]", no final "/"
    int backupPort = kDefaultPort;
    QString caFile;                                  // empty: the system's authorities
    QString publisherKeyHex = defaultPublisherKey(); // may be empty: no new version is trusted

    // The values of Local.set, each key missing or unusable taking its default.
    static NetworkSettings load(const IniFile& localFile);
    // The settings of the Local.set in a program folder.
    static NetworkSettings forProgramFolder(const QString& programFolder);

    // An address on the web server: webServer + path (the path begins with "/").
    QString webAddress(const QString& pathAndQuery) const { return webServer + pathAndQuery; }
    // The publisher key's 32 bytes, empty when the setting is not a key.
    QByteArray publisherKey() const;
};

} // namespace fx
