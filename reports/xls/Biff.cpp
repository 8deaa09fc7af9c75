/*
 * Converts between a workbook byte stream and its records, and reads strings spread over several
 * of them. RecordReader cuts the stream into records, PieceReader reads fields from a record's
 * data and its continuations, and RecordWriter produces the stream again. Both readers only move
 * forward, so fields must be taken in stored order. Data that ends too early raises XlsError
 * instead of giving a partial value.
 */
#include "reports/xls/Biff.h"

#include "reports/xls/XlsError.h"

#include <cstring>

namespace fx::xls {

// Joins two little-endian halves, low half first, and copies the bits so the value is unchanged.
// It checks no bounds: eight bytes must exist from at on.
double rdDouble(const QByteArray& b, int at) {
    quint64 bits = quint64(rd32(b, at)) | quint64(rd32(b, at + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void addDouble(QByteArray& b, double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    add32(b, quint32(bits));
    add32(b, quint32(bits >> 32));
}

void need(const QByteArray& b, int at, int n) {
    // The sum is made in 64 bits so that large arguments cannot wrap around and pass. Ending
    // exactly at the end is allowed: at 10 with n 4 fits 14 bytes.
    if (at < 0 || n < 0 || qint64(at) + n > b.size())
        throw XlsError(
            QStringLiteral("Fisierul registrului este deteriorat (o inregistrare este prea scurta)."));
}

// The position moves only after both checks, so a throw leaves it on the bad record. A record at 0
// with length 10 takes 14 bytes in all, and the next one starts at 14.
Record RecordReader::next() {
    need(s_, pos_, 4);
    Record r;
    r.sid = rd16(s_, pos_);
    const int len = rd16(s_, pos_ + 2);
    if (pos_ + 4 + len > s_.size()) throw XlsError(QStringLiteral("Fisierul registrului este trunchiat."));
    r.data = s_.mid(pos_ + 4, len);
    pos_ += 4 + len;
    return r;
}

// Steps over used-up and empty pieces until a byte is available. It skips no width flag, which
// suits plain bytes but not characters.
void PieceReader::ensure() {
    while (piece_ < pieces_.size() && at_ >= pieces_[piece_].size()) {
        ++piece_;
        at_ = 0;
    }
    if (piece_ >= pieces_.size())
        throw XlsError(
            QStringLiteral("Fisierul registrului este deteriorat (un text depaseste inregistrarea)."));
}

bool PieceReader::atEnd() {
    while (piece_ < pieces_.size() && at_ >= pieces_[piece_].size()) {
        ++piece_;
        at_ = 0;
    }
    return piece_ >= pieces_.size();
}

quint8 PieceReader::u8() {
    ensure();
    return quint8(pieces_[piece_][at_++]);
}

quint16 PieceReader::u16() {
    const quint16 lo = u8();
    return quint16(lo | quint16(u8()) << 8);
}

quint32 PieceReader::u32() {
    const quint32 lo = u16();
    return lo | quint32(u16()) << 16;
}

// Takes what each piece still has until n bytes are gathered; a count of zero or less gives an
// empty array.
QByteArray PieceReader::bytes(int n) {
    QByteArray out;
    while (n > 0) {
        ensure();
        const int take = qMin(n, int(pieces_[piece_].size()) - at_);
        out.append(pieces_[piece_].constData() + at_, take);
        at_ += take;
        n -= take;
    }
    return out;
}

QString PieceReader::chars(int count, bool highByte) {
    QString out;
    out.reserve(count);
    while (count > 0) {
        if (piece_ >= pieces_.size())
            throw XlsError(
                QStringLiteral("Fisierul registrului este deteriorat (un text depaseste inregistrarea)."));
        // ensure() is not used here because it would cross the boundary and leave the flag byte to
        // be read as a character. The new flag may change the width in the middle of a string.
        if (at_ >= pieces_[piece_].size()) {
            // the characters go on in the next piece, which starts with its own width flag
            ++piece_;
            at_ = 0;
            if (piece_ >= pieces_.size() || pieces_[piece_].isEmpty())
                throw XlsError(QStringLiteral(
                    "Fisierul registrului este deteriorat (un text depaseste inregistrarea)."));
            highByte = (quint8(pieces_[piece_][at_++]) & 1) != 0;
            continue;
        }
        const QByteArray& p = pieces_[piece_];
        const int width = highByte ? 2 : 1;
        // Only whole characters count. With 5 bytes left and 16-bit text, two are taken; if a
        // third is wanted, the odd byte gives 0 and the string is rejected.
        const int avail = (int(p.size()) - at_) / width;
        if (avail == 0)
            throw XlsError(QStringLiteral("Fisierul registrului este deteriorat (un caracter este rupt)."));
        const int take = qMin(count, avail);
        const char* d = p.constData() + at_;
        if (highByte) {
            for (int i = 0; i < take; ++i)
                out.append(QChar(char16_t(quint8(d[2 * i]) | quint16(quint8(d[2 * i + 1])) << 8)));
        } else {
            for (int i = 0; i < take; ++i)
                out.append(QChar(char16_t(quint8(d[i]))));
        }
        at_ += take * width;
        count -= take;
    }
    return out;
}

// Both optional sizes come before the characters, but their data come after, so they are read
// early and used late. Flags of 0x09, for example, mean 16-bit characters with formatting runs of
// 4 bytes each.
PieceReader::RichString PieceReader::richString() {
    RichString s;
    const int count = u16();
    const quint8 flags = u8();
    int runs = 0;
    quint32 ext = 0;
    if (flags & 0x08) runs = u16();
    if (flags & 0x04) ext = u32();
    s.text = chars(count, flags & 0x01);
    if (runs) s.runs = bytes(runs * 4);
    if (ext) {
        // Checked before the conversion to int, which a larger value could turn negative.
        if (ext > 0x7FFFFFF)
            throw XlsError(QStringLiteral("Fisierul registrului este deteriorat (un text este prea lung)."));
        s.ext = bytes(int(ext));
    }
    return s;
}

void RecordWriter::add(quint16 sid, const QByteArray& data) {
    int at = 0;
    quint16 id = sid;
    // The body runs at least once, so a record without data still gets its header. 10000 bytes
    // become 8224 under sid and 1776 under Continue. The cut goes by byte count alone and adds no
    // width flag for strings.
    do {
        const int n = qMin(int(data.size()) - at, kMaxRecordData);
        const char head[4] = {char(id & 0xFF), char(id >> 8), char(n & 0xFF), char(n >> 8)};
        addBytes(out_, head, 4);
        addBytes(out_, data.constData() + at, n);
        at += n;
        id = rid::Continue;
    } while (at < data.size());
}

bool fitsInLatin1(const QString& text) {
    // every character's bits together: one pass the compiler can widen
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    char16_t all = 0;
    // A bit above the low eight in any character survives the OR: 0x41 with 0x15F gives 0x15F,
    // which is too large. Empty text fits.
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        all |= s[i];
    return all <= 0xFF;
}

// The count is narrowed to its field, so text may have at most 65535 characters, or 255 with the
// short count. "Ab" gives 02 00 00 41 62; one character above 0xFF makes all of them two bytes
// wide.
QByteArray unicodeString(const QString& text, bool countIs16Bits) {
    QByteArray b;
    if (countIs16Bits)
        add16(b, quint16(text.size()));
    else
        add8(b, quint8(text.size()));
    const bool high = !fitsInLatin1(text);
    add8(b, high ? 1 : 0);
    for (QChar c : text) {
        if (high)
            add16(b, c.unicode());
        else
            add8(b, quint8(c.unicode()));
    }
    return b;
}

} // namespace fx::xls
