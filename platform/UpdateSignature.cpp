#include "platform/UpdateSignature.h"

#include <QFile>

#include <sodium.h>

#include <cstring>

namespace fx::platform {

bool hasValidUpdateSignature(const QString& file, const QByteArray& publisherKey) {
    if (publisherKey.size() != crypto_sign_PUBLICKEYBYTES || sodium_init() < 0) return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() < kUpdateTrailerSize) return false;
    const qint64 size = f.size();
    const uchar* bytes = f.map(0, size);
    QByteArray copy; // a file that cannot be mapped is read whole
    if (!bytes) {
        copy = f.readAll();
        if (copy.size() != size) return false;
        bytes = reinterpret_cast<const uchar*>(copy.constData());
    }
    const qint64 signedSize = size - kUpdateTrailerSize;
    if (std::memcmp(bytes + signedSize, kUpdateSignatureMark, 8) != 0) return false;
    return crypto_sign_verify_detached(bytes + signedSize + 8, bytes,
                                       static_cast<unsigned long long>(signedSize),
                                       reinterpret_cast<const unsigned char*>(publisherKey.constData())) == 0;
}

} // namespace fx::platform
