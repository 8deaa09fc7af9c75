#pragma once
// The digital signature of a downloaded new version: the publisher signs the program file and the
// version it is released as with Ed25519, and appends the mark, the version and the signature,
//
//     <the program's bytes> "FXUPSIG2" <version: 16 bytes, "1.0062" padded with NULs>
//         <64-byte detached signature of everything before it>
//
// (tools/sign-update does it). The signed version keeps an older, correctly signed build from
// being offered again as a newer one: the program starts a new version only when the signature is
// valid under the publisher key of its settings and the version it carries is above its own. A
// file of the first form ("FXUPSIG1", the program's bytes alone signed) carries no version and
// counts as unsigned.

#include <QByteArray>
#include <QString>

#include <optional>

namespace fx::platform {

inline constexpr char kUpdateSignatureMark[] = "FXUPSIG2";
inline constexpr int kUpdateVersionFieldSize = 16;
inline constexpr int kUpdateTrailerSize = 8 + kUpdateVersionFieldSize + 64;

// The version a file's valid signature by the 32-byte Ed25519 public key vouches for, in
// ten-thousandths ("1.0062" -> 10062, "1.006" -> 10060). Nothing when the file is missing or
// unreadable, the key has another length, the trailer is absent or of the first form, the
// signature is another key's or the file or its version was changed after signing, or the signed
// version is not digits with at most four decimals.
std::optional<qint64> signedUpdateVersion(const QString& file, const QByteArray& publisherKey);

// The same check on bytes in memory (the file's whole content).
std::optional<qint64> signedUpdateVersion(const QByteArray& bytes, const QByteArray& publisherKey);

} // namespace fx::platform
