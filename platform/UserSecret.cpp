/*
 * Seals and opens secrets with a symmetric key read from the user's key file. protectForUser()
 * makes the key when there is none, while unprotectForUser() only reads it, since a key made just
 * now could not open an older text. Both get it from userKey(), which reads the file on each call
 * and keeps no copy. A sealed text is the prefix followed by base64 of the nonce, the
 * authentication tag and the encrypted bytes.
 */
#include "platform/UserSecret.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx::platform {

namespace {
const QString kPrefix = QStringLiteral("SB1:");

QString keyFolder() {
    const QString override = qEnvironmentVariable("FORNIXA_USER_KEY_DIR");
    if (!override.isEmpty()) return override;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/fornixa");
}

// Reads the key, or with create makes it: a new file is written under a temporary name with mode
// 0600 and linked into place, so that two programs starting together end with one key.
std::optional<QByteArray> userKey(bool create) {
    if (sodium_init() < 0) return std::nullopt;
    const QByteArray path = QFile::encodeName(userKeyFile());
    // The first round may find no file and make one; the second reads back the key that was
    // linked. A key just made is never returned directly, because another program's may have got
    // there first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_NOFOLLOW refuses a symbolic link in the last part of the path, and the checks below
        // use the open descriptor, so they describe the same file the key is read from.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            QByteArray key(crypto_secretbox_KEYBYTES, '\0');
            const bool good = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
                              ::read(fd, key.data(), key.size()) == key.size();
            // a key others can read is no longer the user's own
            if (good && (st.st_mode & 077)) ::fchmod(fd, 0600);
            ::close(fd);
            // A key file that is too short, another user's or not a regular file ends the call
            // instead of being replaced: a new key would make the texts sealed with the old one
            // unreadable.
            if (!good) return std::nullopt;
            return key;
        }
        if (!create) return std::nullopt;
        QDir().mkpath(QFile::decodeName(path.left(path.lastIndexOf('/'))));
        QByteArray key(crypto_secretbox_KEYBYTES, '\0');
        crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
        const QByteArray temp = path + ".new" + QByteArray::number(::getpid());
        // O_EXCL fails when the name already exists, so the key is written only into a file
        // created here with mode 0600.
        const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) return std::nullopt;
        // The bytes are on disk before the link gives the file its final name, so a reader does
        // not meet a half-written key there.
        const bool written = ::write(out, key.constData(), key.size()) == key.size() && ::fsync(out) == 0;
        ::close(out);
        // link() fails when the final name exists, where rename() would replace a key already in
        // use.
        const bool linked = written && ::link(temp.constData(), path.constData()) == 0;
        ::unlink(temp.constData());
        sodium_memzero(key.data(), key.size());
        if (!written) return std::nullopt;
        (void)linked; // another program may have linked its key first: read whichever is there
    }
    return std::nullopt;
}
} // namespace

QString userKeyFile() {
    return keyFolder() + QStringLiteral("/cheie-utilizator");
}

QString protectForUser(const QByteArray& secret) {
    const std::optional<QByteArray> key = userKey(true);
    if (!key) return {};
    // The box needs 24 bytes for the nonce and 16 for the tag besides the secret itself: a secret
    // of 10 bytes gives a box of 50.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // Each call needs a fresh nonce, since using one twice under the same key breaks the
    // encryption. It is stored in the clear because opening needs it, and it makes the same secret
    // seal to a different text each time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(secret.constData()), secret.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key->constData()));
    return kPrefix + QString::fromLatin1(box.toBase64());
}

bool isProtectedText(const QString& text) {
    return text.startsWith(kPrefix);
}

std::optional<QByteArray> unprotectForUser(const QString& sealed) {
    if (!isProtectedText(sealed)) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(sealed.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QByteArray& box = *decoded;
    // The subtractions below need at least a nonce and a tag. A box of exactly 40 bytes is a
    // sealed empty secret and passes.
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) return std::nullopt;
    const std::optional<QByteArray> key = userKey(false);
    if (!key) return std::nullopt;
    QByteArray secret(box.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    // The tag is verified first, so a wrong key or a single changed byte gives nullopt and not a
    // damaged secret.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   box.size() - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(key->constData())) != 0)
        return std::nullopt;
    return secret;
}

} // namespace fx::platform
