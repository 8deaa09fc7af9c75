#pragma once
// Reading and writing the bytes of one field, without the file around it. The readers are lenient
// (a damaged value reads as null, never as an error); the writers refuse what does not fit.
// Used by DbfTable and by the SQL module's fast paths.

#include "store/dbf/FieldDef.h"

#include <QByteArray>
#include <QVariant>

namespace fx::dbf {

// The family of the writer of a table, which decides how binary fields are stored.
enum class Dialect { Dbase, FoxPro, VisualFoxPro, Dbase7 };

namespace codec {

struct Number {
    enum Kind : quint8 { Null, Integer, Real } kind = Null;
    qint64 i = 0;
    double d = 0;
};

// An N or F field: spaces, NUL and '*' around the digits are ignored, ',' is taken for the decimal
// point, an exponent is accepted; blank, all '*' (overflow) or garbage read as Null. Integer when
// the text has no decimal point nor exponent and fits 64 bits.
Number parseNumber(const char* p, int width);

// The whole number of an N field in the form this engine and most writers give it (blanks, then
// digits, at most 18 of them), read without parseNumber's generality: for scans that read one
// column of every record. Any other form answers false (read it with parseNumber then).
inline bool parsePlainWhole(const char* p, int width, qint64* out) {
    int i = 0;
    while (i < width && p[i] == ' ')
        ++i;
    if (i == width || width - i > 18) return false;
    qint64 v = 0;
    for (; i < width; ++i) {
        const unsigned d = unsigned(static_cast<unsigned char>(p[i])) - unsigned('0');
        if (d > 9) return false;
        v = v * 10 + qint64(d);
    }
    *out = v;
    return true;
}

// A whole number from an N field however it is written; false when it is blank or unreadable.
inline bool parseWhole(const char* p, int width, qint64* out) {
    if (parsePlainWhole(p, width, out)) return true;
    const Number n = parseNumber(p, width);
    if (n.kind == Number::Integer) {
        *out = n.i;
        return true;
    }
    if (n.kind == Number::Real && n.d > -9e18 && n.d < 9e18) {
        *out = qint64(n.d < 0 ? n.d - 0.5 : n.d + 0.5);
        return true;
    }
    return false;
}

// A D field: yyyymmdd as one number (20261231), or 0 when blank, "00000000" or not a real date.
int parseDate(const char* p, int width);

// An L field: 1 for T t Y y, 0 for F f N n, -1 (null) for anything else.
inline int parseLogical(char c) {
    switch (c) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
        return 1;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
        return 0;
    default:
        return -1;
    }
}

// Length of a text field without its trailing spaces and NULs.
inline int trimmedLength(const char* p, int width) {
    while (width > 0 && (p[width - 1] == ' ' || p[width - 1] == '\0'))
        --width;
    return width;
}

// Windows-1250 bytes as UTF-8, appended to out.
void appendUtf8(QByteArray& out, const char* p, int n);
// The Unicode code point of a Windows-1250 byte (for ordering text as SQLite's BINARY does).
char16_t codePoint(unsigned char b);

// Little- and big-endian integers of the binary fields.
qint32 int32At(const char* p, Dialect dialect);
quint32 u32le(const char* p);
void putU32le(char* p, quint32 v);

// The value of a field as the engine returns it: QString for C (trailing blanks removed), qlonglong
// for N/F without decimals and I, double for N/F with decimals, Y and B, QDate for D, bool for L,
// QDateTime for T; a null QVariant for blank or unreadable values and for memo fields (memo files
// are not read).
QVariant decode(const FieldDef& f, Dialect dialect, const char* record, int nullFlagsOffset);

// Writes value into the field's bytes (record + f.offset). Returns an empty text on success, else
// why the value was refused (nothing is truncated or silently changed). A null value writes the
// blank form of the field.
QString encode(const FieldDef& f, Dialect dialect, const QVariant& value, char* record, int nullFlagsOffset);

// The blank form of a field (spaces, or zero bytes for binary fields).
void blank(const FieldDef& f, char* record);

// Shortest decimal text of a number rounded half away from zero to the given decimals, without the
// locale ("12.50", "-3", "0.00"); empty when the number is not finite.
QByteArray formatFixed(double value, int decimals);

// Whether a column can be part of a table we create, and why not.
QString checkNewField(const FieldDef& f);

} // namespace codec
} // namespace fx::dbf
