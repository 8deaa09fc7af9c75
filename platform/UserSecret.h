#pragma once
// The per-user protection of a secret kept in a settings file (the remembered remote-copy
// password): sealed with crypto_secretbox under a key of the signed-in user, kept in a key file
// that only that user may read (mode 0600). Another user, or a copy of the settings file on
// another computer, cannot open it.
//
// The key file is <folder>/cheie-utilizator, the folder $XDG_CONFIG_HOME/fornixa, or
// FORNIXA_USER_KEY_DIR when set. It is made on the first protect().

#include <QByteArray>
#include <QString>

#include <optional>

namespace fx::platform {

// The sealed text ("SB1:" and base64 of nonce and box); empty when the key cannot be had.
QString protectForUser(const QByteArray& secret);
// The secret of a text protectForUser made for this user; nullopt when the text is not such a
// text, was made with another key, or was changed.
std::optional<QByteArray> unprotectForUser(const QString& sealed);
// Whether a text has the form protectForUser gives.
bool isProtectedText(const QString& text);

QString userKeyFile();

} // namespace fx::platform
