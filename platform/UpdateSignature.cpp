/*
 * Checks that a run of bytes ends in a valid publisher signature and returns the version number
 * the signature covers. The file and the memory entry points both end in check(), which tests the
 * sizes, then the mark, then the signature, and parses the version last, so a version that was not
 * signed is never interpreted.
 */
#include "platform/UpdateSignature.h"

#include <QFile>

#include <sodium.h>

#include <cstring>

namespace fx::platform {

namespace {

// "1.0062" -> 10062: up to six digits, then optionally a point and one to four digits; the rest
// of the field NULs.
std::optional<qint64> versionField(const uchar* field) {
    int length = 0;
    while (length < kUpdateVersionFieldSize && field[length] != 0)
        ++length;
    // Everything after the first NUL must be NUL as well; a field of sixteen characters without a
    // NUL is allowed and leaves nothing to test here.
    for (int i = length; i < kUpdateVersionFieldSize; ++i)
        if (field[i] != 0) return std::nullopt;
    qint64 whole = 0, fraction = 0;
    int wholeDigits = 0, fractionDigits = 0, i = 0;
    // The length limit is tested after the loop; sixteen digits at most still fit a 64-bit number,
    // so the sum cannot overflow first.
    for (; i < length && field[i] >= '0' && field[i] <= '9'; ++i, ++wholeDigits)
        whole = whole * 10 + (field[i] - '0');
    if (wholeDigits == 0 || wholeDigits > 6) return std::nullopt;
    if (i < length) {
        if (field[i++] != '.') return std::nullopt;
        for (; i < length && field[i] >= '0' && field[i] <= '9'; ++i, ++fractionDigits)
            fraction = fraction * 10 + (field[i] - '0');
        if (i < length || fractionDigits == 0 || fractionDigits > 4) return std::nullopt;
    }
    // Scales the decimals to ten-thousandths: "1.006" arrives with fraction 6 from three digits,
    // one round makes it 60, and the result is 1 * 10000 + 60 = 10060. A version without a point,
    // such as "2", gives 20000.
    for (; fractionDigits < 4; ++fractionDigits)
        fraction *= 10;
    return whole * 10000 + fraction;
}

std::optional<qint64> check(const uchar* bytes, qint64 size, const QByteArray& publisherKey) {
    if (publisherKey.size() != crypto_sign_PUBLICKEYBYTES || size < kUpdateTrailerSize || sodium_init() < 0)
        return std::nullopt;
    // The signature covers the mark and the version too. In a file of 1000 bytes the signed part
    // is the first 936 and the mark starts at 912.
    const qint64 signedSize = size - crypto_sign_BYTES;
    const uchar* mark = bytes + size - kUpdateTrailerSize;
    if (std::memcmp(mark, kUpdateSignatureMark, 8) != 0) return std::nullopt;
    if (crypto_sign_verify_detached(bytes + signedSize, bytes, static_cast<unsigned long long>(signedSize),
                                    reinterpret_cast<const unsigned char*>(publisherKey.constData())) != 0)
        return std::nullopt;
    return versionField(mark + 8);
}

} // namespace

std::optional<qint64> signedUpdateVersion(const QByteArray& bytes, const QByteArray& publisherKey) {
    return check(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), publisherKey);
}

std::optional<qint64> signedUpdateVersion(const QString& file, const QByteArray& publisherKey) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() < kUpdateTrailerSize) return std::nullopt;
    const qint64 size = f.size();
    // The mapping lasts as long as f stays open, which outlives the call to check().
    if (const uchar* bytes = f.map(0, size)) return check(bytes, size, publisherKey);
    // a file that cannot be mapped is read whole
    const QByteArray copy = f.readAll();
    if (copy.size() != size) return std::nullopt;
    return signedUpdateVersion(copy, publisherKey);
}

} // namespace fx::platform
