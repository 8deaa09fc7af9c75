/*
 * Builds and takes apart the remote copy's messages. The builder functions assemble a payload and
 * put the five-byte header before it, FrameBuffer cuts arriving bytes back into frames, and
 * PayloadReader takes fields out of one payload. Both readers move a position forward and report
 * trouble through a flag that stays set once it has turned.
 */
#include "backup/net/Wire.h"

namespace fx::wire {

bool isKnown(quint8 t) {
    return (t >= 0x01 && t <= 0x05) || (t >= 0x11 && t <= 0x17);
}

QByteArray frame(Frame type, const QByteArray& payload) {
    QByteArray f(kHeaderSize, '\0');
    f[0] = char(type);
    // The length counts the payload without the header: 300 bytes are written as 00 00 01 2C
    // behind the type byte.
    qToBigEndian<quint32>(quint32(payload.size()), f.data() + 1);
    return f + payload;
}

namespace {
void putText(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8().left(0xFFFF);
    char len[2];
    qToBigEndian<quint16>(quint16(utf8.size()), len);
    out.append(len, 2);
    out += utf8;
}
} // namespace

QByteArray sizePayload(quint64 size, const QString& info) {
    QByteArray p(8, '\0');
    qToBigEndian<quint64>(size, p.data());
    // A null info leaves the payload at 8 bytes; an empty but non-null one adds a zero length,
    // making 10.
    if (!info.isNull()) putText(p, info);
    return p;
}

QByteArray helloPayload(const QString& userName, const QString& room) {
    QByteArray p(1, char(kVersion));
    putText(p, userName);
    putText(p, room);
    return p;
}

quint8 PayloadReader::byte() {
    if (pos_ + 1 > p_.size()) {
        ok_ = false;
        return 0;
    }
    return quint8(p_[pos_++]);
}

quint64 PayloadReader::size() {
    if (pos_ + 8 > p_.size()) {
        ok_ = false;
        return 0;
    }
    const quint64 v = qFromBigEndian<quint64>(p_.constData() + pos_);
    pos_ += 8;
    return v;
}

QString PayloadReader::text() {
    if (pos_ + 2 > p_.size()) {
        ok_ = false;
        return {};
    }
    const quint16 n = qFromBigEndian<quint16>(p_.constData() + pos_);
    pos_ += 2;
    // The two length bytes are consumed already, so after this failure the position stands behind
    // them.
    if (pos_ + n > p_.size()) {
        ok_ = false;
        return {};
    }
    const QString t = QString::fromUtf8(p_.constData() + pos_, n);
    pos_ += n;
    return t;
}

std::optional<FrameBuffer::Item> FrameBuffer::next() {
    if (bad_ || buffer_.size() - pos_ < kHeaderSize) return std::nullopt;
    const quint8 type = quint8(buffer_[pos_]);
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData() + pos_ + 1);
    if (!isKnown(type) || length > quint32(kMaxPayload)) {
        bad_ = true;
        return std::nullopt;
    }
    // The position has not moved, so the next call reads this header again with more bytes behind
    // it.
    if (buffer_.size() - pos_ - kHeaderSize < qsizetype(length)) return std::nullopt;
    Item item{Frame(type), buffer_.mid(pos_ + kHeaderSize, length)};
    pos_ += kHeaderSize + length;
    // drop what was read once it is a good part of the buffer
    if (pos_ > 1 << 20 || pos_ == buffer_.size()) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    return item;
}

} // namespace fx::wire
