#pragma once
// The digital signature of a downloaded new version: the publisher signs the program file with
// Ed25519 and appends the mark and the signature to it,
//
//     <the program's bytes> "FXUPSIG1" <64-byte detached signature of the program's bytes>
//
// (tools/sign-update does it). The program starts a new version only when that signature is valid
// under the publisher key of its settings.

#include <QByteArray>
#include <QString>

namespace fx::platform {

inline constexpr char kUpdateSignatureMark[] = "FXUPSIG1";
inline constexpr int kUpdateTrailerSize = 8 + 64;

// Whether the file ends in a valid signature of its bytes before the trailer by the 32-byte
// Ed25519 public key. A missing or unreadable file, a key of another length, a file without the
// trailer, one signed by another key or changed after signing: false.
bool hasValidUpdateSignature(const QString& file, const QByteArray& publisherKey);

} // namespace fx::platform
