#pragma once
// The remote copy's wire: how the program and the backup server talk over one TLS connection
// (TLS 1.2 or later; the client checks the server's certificate against the configured authority
// and the server's name before it sends anything).
//
// Every message is a frame:   type (1 byte) | length (4 bytes, big-endian) | payload (length bytes)
// A payload is at most kMaxPayload bytes; a longer length, or an unknown type, ends the connection.
//
//   client                                          server
//   Hello   version 1, user name, room    ------->
//                                         <-------  LetIn            (or Refused, text; then closed)
//   Offer   stream size (8 bytes), info   ------->
//                                         <-------  Accepted
//   Block   at most 65,535 bytes          ------->
//                                         <-------  More             (one per block received)
//   Block ...                             ------->
//                                         <-------  Received         (after the last byte)
//                                         <-------  ReplyBegins      stream size (8 bytes)
//   Accept                                ------->
//                                         <-------  ReplyBlock       at most 65,535 bytes
//   Next                                  ------->                   (while bytes are missing)
//                                         <-------  ReplyBlock ...
//                                                   the server closes the connection after the
//                                                   reply's last byte
//
// The client sends its next block when the server has accepted the stream or asks for more, with
// at most kWindow blocks unacknowledged (the first kWindow go out on Accepted, then one per More);
// the server sends its next reply block on Accept and on each Next, with the same window. Texts
// are UTF-8, each preceded by its length in 2 bytes, big-endian. Hello carries the user name (the
// program id "093" and the account's e-mail address) and the room (the password padded with
// blanks to 40 characters, then the UAT name, "/", the county, padded to 140).
//
// Time-outs: once let in, a side that hears nothing from the other for the ping time (30 s) drops
// the connection; the program also gives the server 60 s from the connection to the beginning of
// the reply (a server that does not let it in within that time has made it wait too long).

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <optional>

namespace fx::wire {

enum class Frame : quint8 {
    Hello = 0x01,
    Offer = 0x02,
    Block = 0x03,
    Accept = 0x04,
    Next = 0x05,
    LetIn = 0x11,
    Refused = 0x12,
    Accepted = 0x13,
    More = 0x14,
    Received = 0x15,
    ReplyBegins = 0x16,
    ReplyBlock = 0x17,
};

inline constexpr quint8 kVersion = 1;
inline constexpr int kMaxBlock = 65535;
inline constexpr int kMaxPayload = 65536;
inline constexpr int kHeaderSize = 5;
inline constexpr int kWindow = 4;
inline constexpr int kPingMs = 30000;

bool isKnown(quint8 type);

// One frame's bytes.
QByteArray frame(Frame type, const QByteArray& payload = {});
QByteArray sizePayload(quint64 size, const QString& info = {});
QByteArray helloPayload(const QString& userName, const QString& room);

// Reads the payload fields in order; any read past the end turns ok() false.
class PayloadReader {
public:
    explicit PayloadReader(const QByteArray& payload) : p_(payload) {}
    quint8 byte();
    quint64 size();
    QString text();
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == p_.size(); }

private:
    const QByteArray& p_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

// Collects the bytes of a connection and hands out whole frames.
class FrameBuffer {
public:
    struct Item {
        Frame type;
        QByteArray payload;
    };
    void append(const QByteArray& bytes) { buffer_ += bytes; }
    // The next whole frame; nullopt when it has not all arrived. bad() tells a frame no peer of
    // ours sends (an unknown type, a length over the limit): the connection is to be dropped.
    std::optional<Item> next();
    bool bad() const { return bad_; }

private:
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool bad_ = false;
};

} // namespace fx::wire
