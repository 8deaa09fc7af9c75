#pragma once
// The administrator password is never stored: the settings keep a salted one-way hash of it
// (Argon2id, in libsodium's printable "$argon2id$..." form, a fresh random salt each time).

#include <QString>

namespace fx::password {

// The stored form of a password; empty only when hashing failed (out of memory).
QString protect(const QString& password);

// Whether the typed text is the password whose stored form is given. Letter case counts.
// An empty or malformed stored form accepts nothing.
bool check(const QString& typed, const QString& storedForm);

} // namespace fx::password
