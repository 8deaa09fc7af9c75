/*
 * Collects the publisher keys and the authorities from the program's resources first and from the
 * machine settings file after them. Both key texts pass through keyFromHex, whose empty result
 * means no key and adds nothing to the list.
 */
#include "store/TrustAnchors.h"

#include "store/IniFile.h"
#include "store/ProgramConstants.h"
#include "store/ProgramFolders.h"

#include <QFile>

namespace fx {

namespace {
const QString kTrust = QStringLiteral("TRUST");
constexpr qint64 kMaxAuthorityFile = 1 << 20;
} // namespace

QByteArray TrustAnchors::keyFromHex(const QString& hex) {
    const QString h = hex.trimmed();
    // Two digits make one byte, so 64 digits give the 32 bytes of a key.
    if (h.size() != 64) return {};
    for (const QChar c : h)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) return {};
    return QByteArray::fromHex(h.toLatin1());
}

QByteArray TrustAnchors::builtInPublisherKey() {
    return keyFromHex(QString::fromLatin1(resourceBytes(kTrust, QStringLiteral("publisher.key"))));
}

QByteArray TrustAnchors::builtInAuthorities() {
    return resourceBytes(kTrust, QStringLiteral("backup-ca.pem")).trimmed();
}

TrustAnchors TrustAnchors::load(const IniFile& machineFile) {
    TrustAnchors t;
    if (const QByteArray own = builtInPublisherKey(); !own.isEmpty()) t.publisherKeys << own;
    const QByteArray further = keyFromHex(machineFile.readText(program::kIdText, kPublisherKey));
    // A further key equal to the program's own is not listed twice.
    if (!further.isEmpty() && !t.publisherKeys.contains(further)) t.publisherKeys << further;

    t.authorities = builtInAuthorities();
    t.ownAuthorities = !t.authorities.isEmpty();
    t.caFile = machineFile.readText(program::kIdText, kCaKey).trimmed();
    if (!t.caFile.isEmpty()) {
        t.ownAuthorities = true; // a file that cannot be read trusts nothing more, never the system's
        QFile f(t.caFile);
        // The built-in text was trimmed, so the newline keeps its last line apart from the file's
        // first. At most 1 MiB (1 << 20 bytes) of the file is taken.
        if (f.open(QIODevice::ReadOnly)) t.authorities += '\n' + f.read(kMaxAuthorityFile);
    }
    return t;
}

} // namespace fx
