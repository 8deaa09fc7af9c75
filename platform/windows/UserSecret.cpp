#include "platform/UserSecret.h"

#include <windows.h>

#include <dpapi.h>

namespace fx::platform {

namespace {
// sealed by the system for the signed-in user (DPAPI); the form the Linux build makes ("SB1:")
// is known too, so that such a text is never read as a password kept in the clear
const QString kPrefix = QStringLiteral("DP1:");
const QString kOtherPrefix = QStringLiteral("SB1:");
// binds the sealed text to its use: another program's DPAPI text is not taken for one of these
const QByteArray kEntropy = QByteArrayLiteral("Fornixa remote copy");

DATA_BLOB blobOf(const QByteArray& bytes) {
    DATA_BLOB b;
    b.cbData = DWORD(bytes.size());
    b.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData()));
    return b;
}
} // namespace

QString userKeyFile() {
    return {}; // the system keeps the user's key
}

QString protectForUser(const QByteArray& secret) {
    DATA_BLOB in = blobOf(secret);
    DATA_BLOB entropy = blobOf(kEntropy);
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"Fornixa", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    const QByteArray sealed(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return kPrefix + QString::fromLatin1(sealed.toBase64());
}

bool isProtectedText(const QString& text) {
    return text.startsWith(kPrefix) || text.startsWith(kOtherPrefix);
}

std::optional<QByteArray> unprotectForUser(const QString& sealed) {
    if (!sealed.startsWith(kPrefix)) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(sealed.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || (*decoded).isEmpty()) return std::nullopt;
    DATA_BLOB in = blobOf(*decoded);
    DATA_BLOB entropy = blobOf(kEntropy);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    QByteArray secret(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return secret;
}

} // namespace fx::platform
