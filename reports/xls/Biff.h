#pragma once
// The record layer of a BIFF8 workbook stream: records (id, length, data), CONTINUE pieces,
// Unicode strings that may break across pieces, and the little-endian helpers every part uses.

#include <QByteArray>

#include <QList>
#include <QString>
#include <cstring>

#include <cstdint>

namespace fx::xls {

namespace rid {
inline constexpr quint16 Formula = 0x0006, Eof = 0x000A, Note = 0x001C, Selection = 0x001D,
                         ExternSheet = 0x0017, Name = 0x0018, HorizontalPageBreaks = 0x001B,
                         FilePass = 0x002F, Continue = 0x003C, Window1 = 0x003D, Pane = 0x0041,
                         CodePage = 0x0042, DefColWidth = 0x0055, ColInfo = 0x007D, BoundSheet = 0x0085,
                         MulRk = 0x00BD, MulBlank = 0x00BE, RString = 0x00D6, DbCell = 0x00D7,
                         MergeCells = 0x00E5, MsoDrawing = 0x00EC, Sst = 0x00FC, LabelSst = 0x00FD,
                         ExtSst = 0x00FF, TabId = 0x013D, SupBook = 0x01AE, CondFmt = 0x01B0, Cf = 0x01B1,
                         HLink = 0x01B8, Dv = 0x01BE, RecalcId = 0x01C1, Dimensions = 0x0200, Blank = 0x0201,
                         Number = 0x0203, Label = 0x0204, BoolErr = 0x0205, String = 0x0207, Row = 0x0208,
                         Index = 0x020B, Array = 0x0221, Window2 = 0x023E, Rk = 0x027E, Table = 0x0236,
                         Uncalced = 0x005E, ShrFmla = 0x04BC, Bof = 0x0809;
}

inline constexpr int kMaxRecordData = 8224;

struct Record {
    quint16 sid = 0;
    QByteArray data;
};

inline quint16 rd16(const QByteArray& b, int at) {
    return quint16(quint8(b[at]) | quint16(quint8(b[at + 1])) << 8);
}
inline quint32 rd32(const QByteArray& b, int at) {
    return quint32(rd16(b, at)) | quint32(rd16(b, at + 2)) << 16;
}
inline void wr16(QByteArray& b, int at, quint16 v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
inline void wr32(QByteArray& b, int at, quint32 v) {
    wr16(b, at, quint16(v & 0xFFFF));
    wr16(b, at + 2, quint16(v >> 16));
}
// Bytes added at the end: grown in place (QByteArray's own append goes the long way of an insert).
inline void addBytes(QByteArray& b, const char* s, qsizetype n) {
    const qsizetype at = b.size();
    b.resize(at + n);
    std::memcpy(b.data() + at, s, size_t(n));
}
inline void add8(QByteArray& b, quint8 v) {
    const char c = char(v);
    addBytes(b, &c, 1);
}
inline void add16(QByteArray& b, quint16 v) {
    const char c[2] = {char(v & 0xFF), char(v >> 8)};
    addBytes(b, c, 2);
}
inline void add32(QByteArray& b, quint32 v) {
    const char c[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    addBytes(b, c, 4);
}
double rdDouble(const QByteArray& b, int at);
void addDouble(QByteArray& b, double v);

// Throws the engine's "damaged file" error unless at + n bytes are inside b.
void need(const QByteArray& b, int at, int n);

// Splits a workbook stream into records, from offset on; throws on a record that runs past the end.
class RecordReader {
public:
    RecordReader(const QByteArray& stream, int offset) : s_(stream), pos_(offset) {}
    bool atEnd() const { return pos_ + 4 > s_.size(); }
    int position() const { return pos_; }
    Record next();
    quint16 peekSid() const { return atEnd() ? 0 : rd16(s_, pos_); }

private:
    const QByteArray& s_;
    int pos_;
};

// A record's data together with the CONTINUE records that follow it, read as one sequence in
// which a string's characters may move on to the next piece (that piece then begins with a
// byte that says whether its characters are 8- or 16-bit).
class PieceReader {
public:
    explicit PieceReader(QList<QByteArray> pieces) : pieces_(std::move(pieces)) {}
    bool atEnd();
    quint8 u8();
    quint16 u16();
    quint32 u32();
    QByteArray bytes(int n);                 // may cross pieces, as formatting runs and phonetic data do
    QString chars(int count, bool highByte); // characters, with a flag byte at each new piece
    // A full XLUnicodeString: count(2), flags(1), [runs(2)], [ext(4)], characters, runs, ext.
    struct RichString {
        QString text;
        QByteArray runs;
        QByteArray ext;
    };
    RichString richString();
    // Byte offset of the current position in the stream's pieces (piece index, offset in it).
    int piece() const { return piece_; }
    int offset() const { return at_; }

private:
    void ensure();
    QList<QByteArray> pieces_;
    int piece_ = 0;
    int at_ = 0;
};

// Serialises records into a stream; data over the record limit continue in CONTINUE records.
class RecordWriter {
public:
    void add(quint16 sid, const QByteArray& data);
    void add(const Record& r) { add(r.sid, r.data); }
    // A record of at most kMaxRecordData bytes, from a buffer of the caller's.
    void addSmall(quint16 sid, const char* data, int size) {
        const qsizetype at = out_.size();
        out_.resize(at + 4 + size);
        char* to = out_.data() + at;
        to[0] = char(sid & 0xFF);
        to[1] = char(sid >> 8);
        to[2] = char(size & 0xFF);
        to[3] = char(size >> 8);
        std::memcpy(to + 4, data, size_t(size));
    }
    void reserve(qsizetype bytes) { out_.reserve(bytes); }
    int size() const { return int(out_.size()); }
    QByteArray& bytes() { return out_; }

private:
    QByteArray out_;
};

// An XLUnicodeString (count 2 bytes, flags, characters) in one piece: 8-bit when every character
// fits, 16-bit otherwise.
QByteArray unicodeString(const QString& text, bool countIs16Bits = true);
bool fitsInLatin1(const QString& text);

} // namespace fx::xls
