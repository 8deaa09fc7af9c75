/*
 * Turns a password into a storable hash text and checks typed text against one, both through
 * libsodium. If the library cannot start, protect() returns an empty text and check() refuses.
 */
#include "store/Password.h"

#include <sodium.h>

namespace fx::password {

namespace {

bool sodiumReady() {
    // sodium_init gives 1 when already initialised, so only negative values are failures.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString protect(const QString& password) {
    if (!sodiumReady()) return {};
    const QByteArray text = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, text.constData(), quint64(text.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool check(const QString& typed, const QString& storedForm) {
    if (!sodiumReady()) return false;
    const QByteArray stored = storedForm.trimmed().toLatin1();
    // A text filling all STRBYTES would leave no room for the closing zero.
    if (stored.isEmpty() || stored.size() >= qsizetype(crypto_pwhash_STRBYTES)) return false;
    char str[crypto_pwhash_STRBYTES] = {};
    memcpy(str, stored.constData(), size_t(stored.size()));
    const QByteArray text = typed.toUtf8();
    return crypto_pwhash_str_verify(str, text.constData(), quint64(text.size())) == 0;
}

} // namespace fx::password
