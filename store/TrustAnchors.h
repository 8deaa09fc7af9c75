#pragma once
// Whom the program trusts on the maker's side: the publisher whose signature a downloaded new
// version must carry, and the authority the backup server's certificate must come from. None of
// it lies where a download can reach it:
//
// - the program's own, set when it is built and carried in its resources: TRUST/publisher.key
//   (the build option FORNIXA_PUBLISHER_KEY, 64 hexadecimal digits) and TRUST/backup-ca.pem (the
//   build option FORNIXA_BACKUP_CA, a PEM file);
// - for a town hall that needs one more, the machine settings file GMT.dII (section "93"), which
//   only the computer's own user or administrator writes:
//     CHEIE_ACTUALIZARE  a further publisher key, 64 hexadecimal digits
//     CA                 a PEM file of a further authority of the backup server
//
// Local.set, in the program folder where the update agent writes, is never read for them.

#include <QByteArray>
#include <QList>
#include <QString>

namespace fx {

class IniFile;

struct TrustAnchors {
    static inline const QString kCaKey = QStringLiteral("CA");
    static inline const QString kPublisherKey = QStringLiteral("CHEIE_ACTUALIZARE");

    // The 32-byte Ed25519 keys a new version may be signed with: the program's own first.
    QList<QByteArray> publisherKeys;
    // The authorities of the backup server, PEM: the program's own and the machine's further one.
    QByteArray authorities;
    // Whether the program has authorities of its own (built in or set): then only those are trusted,
    // even when the one set cannot be read. Otherwise the system's authorities are.
    bool ownAuthorities = false;
    // The further authority's file, as the machine settings file names it.
    QString caFile;

    // What the program carries and what the machine settings file adds.
    static TrustAnchors load(const IniFile& machineFile);

    // The program's own, from its resources.
    static QByteArray builtInPublisherKey();
    static QByteArray builtInAuthorities();

    // 64 hexadecimal digits as the key's 32 bytes; empty when the text is not a key.
    static QByteArray keyFromHex(const QString& hex);
};

} // namespace fx
