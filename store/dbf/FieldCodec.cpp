/*
 * Turns the fixed-width fields of a raw dBase record into QVariant values and back. decode() looks
 * at the column's null flag first, then picks a reader by type letter; encode() clears or sets
 * that flag, picks a writer the same way, and returns an empty string on success or a message
 * saying why the value was refused. Both take the whole record and find the field through
 * f.offset, so the buffer must cover the field and any null flag bytes. Numbers read from a field
 * and numbers typed as text share parseNumber(), which hands unusual shapes to parseAnyNumber().
 */
#include "store/dbf/FieldCodec.h"

#include "base/Cp1250.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace fx::dbf::codec {

namespace {

// Per Windows-1250 byte: its UTF-8 form, the length of that form, and its UTF-16 unit. The
// constructor relies on cp1250::decode giving a character for every single byte, undefined ones
// included, since it takes s.at(0) unchecked. Four bytes per entry let appendUtf8() copy a fixed
// size; the longest form is 3.
struct Utf8Table {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<quint8, 256> length{};
    std::array<char16_t, 256> point{};
    Utf8Table() {
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QString s = cp1250::decode(&c, 1);
            point[b] = s.at(0).unicode();
            const QByteArray u = s.toUtf8();
            length[b] = quint8(u.size());
            std::memcpy(bytes[b].data(), u.constData(), size_t(u.size()));
        }
    }
};

// Built by the first caller; C++ makes the initialisation of a local static thread-safe, and the
// table is const afterwards, so threads can share it without a lock.
const Utf8Table& utf8Table() {
    static const Utf8Table t;
    return t;
}

// Stars count as padding, so a numeric field filled with '*' trims down to nothing and reads as
// null instead of as an unreadable number.
bool isPad(char c) {
    return c == ' ' || c == '\0' || c == '*';
}

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

quint32 u32be(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

quint64 u64le(const char* p) {
    quint64 v = 0;
    // Goes from the highest byte down. The cast to unsigned char matters: a plain char of 0x80 or
    // more could be sign-extended and overwrite the bits already gathered.
    for (int i = 7; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

void putU64le(char* p, quint64 v) {
    for (int i = 0; i < 8; ++i)
        p[i] = char(v >> (8 * i));
}

double doubleOf(quint64 bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

quint64 bitsOf(double d) {
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// The flags are a bit array, lowest bit first: nullBit 10 is bit 2 of the second flag byte. An
// offset of 0 means the table has no such field, as offset 0 of a record is its deletion flag
// byte.
bool nullBitSet(const FieldDef& f, const char* record, int nullFlagsOffset) {
    if (f.nullBit < 0 || nullFlagsOffset <= 0) return false;
    return (static_cast<unsigned char>(record[nullFlagsOffset + f.nullBit / 8]) >> (f.nullBit % 8)) & 1;
}

// Does nothing for a column without a null bit, so encode() can call it for every column. Only
// this column's bit changes; its neighbours share the byte.
void setNullBit(const FieldDef& f, char* record, int nullFlagsOffset, bool isNull) {
    if (f.nullBit < 0 || nullFlagsOffset <= 0) return;
    char& b = record[nullFlagsOffset + f.nullBit / 8];
    const char mask = char(1 << (f.nullBit % 8));
    b = isNull ? char(b | mask) : char(b & ~mask);
}

QString describe(const FieldDef& f) {
    QString s =
        f.name + QStringLiteral(" ") + QLatin1Char(f.type) + QLatin1Char('(') + QString::number(f.width);
    if (f.decimals) s += QLatin1Char(',') + QString::number(f.decimals);
    return s + QLatin1Char(')');
}

// Bool is left out on purpose of the callers' rules: an L column handles it separately, and a C
// column refuses it.
bool isIntegerType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isRealType(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// The number a value stands for, for the numeric fields; false when it is no number.
bool numberOf(const QVariant& v, Number* n) {
    if (isIntegerType(v)) {
        // An unsigned value above the qint64 maximum would turn negative in toLongLong(), so it
        // goes on as a double, at the price of its last digits.
        if (v.typeId() == QMetaType::ULongLong &&
            v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
            n->kind = Number::Real;
            n->d = double(v.toULongLong());
        } else {
            n->kind = Number::Integer;
            n->i = v.toLongLong();
        }
        return true;
    }
    if (isRealType(v)) {
        n->kind = Number::Real;
        n->d = v.toDouble();
        return true;
    }
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QByteArray t =
            v.typeId() == QMetaType::QString ? v.toString().trimmed().toLatin1() : v.toByteArray().trimmed();
        // Empty text is accepted as "no number", which is not the same as returning false. The N
        // and F columns then store a blank, while I, Y and B refuse it.
        if (t.isEmpty()) {
            n->kind = Number::Null;
            return true;
        }
        // a typed number: the lenient field reader, but nothing else may stand around it
        for (char c : t)
            if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' ||
                  c == ',' || c == 'e' || c == 'E'))
                return false;
        *n = parseNumber(t.constData(), int(t.size()));
        // The character filter above lets odd combinations through; the parser settles them.
        // "1.250,5" has two separators, so it comes back as Null and is refused rather than read
        // as 1.25.
        return n->kind != Number::Null;
    }
    return false;
}

// The return value says whether the value can be taken as a date at all, blankOut whether it is an
// empty one. The caller must test both before using *d, which may be invalid when blankOut is set.
bool dateOf(const QVariant& v, QDate* d, bool* blankOut) {
    *blankOut = false;
    switch (v.typeId()) {
    case QMetaType::QDate:
        *d = v.toDate();
        *blankOut = !d->isValid();
        return true;
    case QMetaType::QDateTime:
        *d = v.toDateTime().date();
        *blankOut = !d->isValid();
        return true;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) {
            *blankOut = true;
            return true;
        }
        // The formats are tried in turn and must match the whole text. QDate::fromString also
        // refuses impossible days, so "31.02.2024" matches none of them.
        for (const char* fmt : {"yyyy-MM-dd", "yyyyMMdd", "dd.MM.yyyy"}) {
            const QDate q = QDate::fromString(s, QString::fromLatin1(fmt));
            if (q.isValid()) {
                *d = q;
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace

namespace {

// Declared ahead because parseNumber(), defined first, falls back to it.
Number parseAnyNumber(const char* p, int width);

// 10^k for k = 0..15, exact as doubles
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

} // namespace

// The common shape first: digits with an optional sign and decimal part, at most 15 digits in all.
// Their value then is an integer below 2^53 over an exact power of ten, and the one division gives
// the nearest double, as reading the text does. Any other shape is read in full.
Number parseNumber(const char* p, int width) {
    int b = 0, e = width;
    while (b < e && isPad(p[b]))
        ++b;
    while (e > b && isPad(p[e - 1]))
        --e;
    int i = b;
    // The sign is kept apart from the digits. For "  -12.50" the loop gathers m = 1250 with
    // decimals = 2, and the result is -(1250 / 100) = -12.5.
    const bool neg = i < e && p[i] == '-';
    if (i < e && (p[i] == '-' || p[i] == '+')) ++i;
    qint64 m = 0;
    int digits = 0, decimals = -1;
    for (; i < e; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            m = m * 10 + (c - '0');
            // Leading zeros count as digits too. The limit also keeps decimals at 15 or less, the
            // last index of kPowersOfTen. The fallback starts again from the untouched p and
            // width, so nothing gathered here is carried over.
            if (++digits > 15) return parseAnyNumber(p, width);
            if (decimals >= 0) ++decimals;
        } else if ((c == '.' || c == ',') && decimals < 0) {
            decimals = 0;
        } else {
            return parseAnyNumber(p, width);
        }
    }
    if (digits == 0) return parseAnyNumber(p, width);
    Number n;
    if (decimals < 0) {
        n.kind = Number::Integer;
        n.i = neg ? -m : m;
        return n;
    }
    const double d = double(m) / kPowersOfTen[decimals];
    n.kind = Number::Real;
    // Turns a negative zero into a plain one, so "-0.00" does not come out as -0.
    n.d = d == 0 ? 0.0 : neg ? -d : d;
    return n;
}

namespace {

// The slow, complete reader: it copies a cleaned form of the number into buf for std::from_chars
// while also adding up the whole part in acc. Integers are returned from acc, everything else from
// the text. Whatever it cannot read to the last character leaves n at Null.
Number parseAnyNumber(const char* p, int width) {
    Number n;
    int b = 0, e = width;
    while (b < e && isPad(p[b]))
        ++b;
    while (e > b && isPad(p[e - 1]))
        --e;
    if (b >= e) return n;
    char buf[64];
    int len = 0;
    int i = b;
    bool neg = false;
    if (p[i] == '-' || p[i] == '+') {
        neg = p[i] == '-';
        ++i;
        while (i < e && p[i] == ' ')
            ++i; // "- 12" seen from some writers
    }
    // Only the minus is copied, because std::from_chars does not accept a leading plus.
    if (neg) buf[len++] = '-';
    int digits = 0;
    qint64 acc = 0;
    bool overflow = false;
    while (i < e && p[i] >= '0' && p[i] <= '9') {
        if (len < 40)
            buf[len++] = p[i];
        else
            overflow = true;
        // Tests before multiplying, since signed overflow is undefined. The bound allows for any
        // last digit, so it is slightly strict: 9223372036854775807 still fits a qint64 but is
        // already read as a double.
        if (acc > (std::numeric_limits<qint64>::max() - 9) / 10)
            overflow = true;
        else
            acc = acc * 10 + (p[i] - '0');
        ++digits;
        ++i;
    }
    bool real = false;
    if (i < e && (p[i] == '.' || p[i] == ',')) {
        real = true;
        // A decimal comma becomes a point here; std::from_chars knows only the point, whatever the
        // locale.
        buf[len++] = '.';
        ++i;
        while (i < e && p[i] >= '0' && p[i] <= '9') {
            // Fraction digits beyond the room in buf are skipped, which costs precision but not
            // magnitude. They still advance i, so the check for leftover characters holds.
            if (len < 60) buf[len++] = p[i];
            ++digits;
            ++i;
        }
    }
    if (digits == 0) return n;
    if (i < e && (p[i] == 'e' || p[i] == 'E')) {
        real = true;
        int j = i + 1;
        char exp[8];
        int el = 0;
        if (j < e && (p[j] == '-' || p[j] == '+')) exp[el++] = p[j++];
        int ed = 0;
        while (j < e && p[j] >= '0' && p[j] <= '9' && el < 7)
            exp[el++] = p[j++], ++ed;
        if (ed == 0) return n;
        // A number whose exponent no longer fits in buf is given up as unreadable; cutting the
        // exponent would change its size by powers of ten.
        if (len + 1 + el >= int(sizeof buf)) return n;
        buf[len++] = 'e';
        std::memcpy(buf + len, exp, size_t(el));
        len += el;
        i = j;
    }
    if (i != e) return n; // something else inside the number: unreadable
    if (!real && !overflow) {
        n.kind = Number::Integer;
        n.i = neg ? -acc : acc;
        return n;
    }
    double d = 0;
    const auto r = std::from_chars(buf, buf + len, d);
    if (r.ec != std::errc() || !std::isfinite(d)) return n;
    n.kind = Number::Real;
    n.d = d == 0 ? 0.0 : d;
    return n;
}

} // namespace

// Returns the date as the integer yyyymmdd, or 0 when it is blank or impossible, so results
// compare in date order. "20240230" gives year 2024, month 2, day 30; February has 29 days that
// year, so the result is 0. Bytes after the eighth are ignored.
int parseDate(const char* p, int width) {
    if (width < 8) return 0;
    int v = 0;
    for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9') return 0;
        v = v * 10 + (p[i] - '0');
    }
    const int y = v / 10000, m = v / 100 % 100, d = v % 100;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return 0;
    return v;
}

void appendUtf8(QByteArray& out, const char* p, int n) {
    const Utf8Table& t = utf8Table();
    // room for the longest result (a CP1250 character is at most 3 bytes of UTF-8), cut back after
    const qsizetype start = out.size();
    // The extra byte is for the fixed 4-byte copy below: the last character starts at 3 * (n - 1)
    // at the latest and the copy then ends at 3 * n + 1, even though o advances by its true
    // length.
    out.resize(start + qsizetype(n) * 3 + 1);
    char* o = out.data() + start;
    for (int i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (b < 0x80) {
            *o++ = char(b);
        } else {
            std::memcpy(o, t.bytes[b].data(), 4);
            o += t.length[b];
        }
    }
    out.resize(o - out.constData());
}

char16_t codePoint(unsigned char b) {
    return utf8Table().point[b];
}

quint32 u32le(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

void putU32le(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (8 * i));
}

qint32 int32At(const char* p, Dialect dialect) {
    // dBase 7 keeps integers big-endian with the sign bit flipped, so that they sort as bytes
    if (dialect == Dialect::Dbase7) return qint32(u32be(p) ^ 0x80000000u);
    return qint32(u32le(p));
}

// Gives an invalid QVariant for null, blank and unreadable fields alike.
QVariant decode(const FieldDef& f, Dialect dialect, const char* record, int nullFlagsOffset) {
    // Must come before the bytes are looked at: a null column can still hold zeros or spaces that
    // would read as a value.
    if (nullBitSet(f, record, nullFlagsOffset)) return {};
    const char* p = record + f.offset;
    switch (f.type) {
    case 'C':
    case 'V':
        return cp1250::decode(p, trimmedLength(p, f.width));
    case 'N':
    case 'F': {
        const Number n = parseNumber(p, f.width);
        if (n.kind == Number::Null) return {};
        // Without decimals the type follows the content: "1250" and "1250.0" both give qlonglong
        // 1250, while "12.5" stays a double rather than losing its fraction. The 9.2e18 limit
        // keeps the cast within qint64. With decimals the result is a double even for whole
        // numbers.
        if (f.decimals == 0) {
            if (n.kind == Number::Integer) return qlonglong(n.i);
            if (std::trunc(n.d) == n.d && std::fabs(n.d) < 9.2e18) return qlonglong(n.d);
            return n.d;
        }
        return n.kind == Number::Integer ? double(n.i) : n.d;
    }
    case 'D': {
        const int v = parseDate(p, f.width);
        if (!v) return {};
        return QDate(v / 10000, v / 100 % 100, v % 100);
    }
    case 'L': {
        const int l = parseLogical(p[0]);
        if (l < 0) return {};
        return l == 1;
    }
    case 'I':
    case '+':
        if (f.width < 4) return {};
        return qlonglong(int32At(p, dialect));
    case 'Y':
        if (f.width < 8) return {};
        // Stored as a whole count of ten-thousandths: 12505000 is 1250.5.
        return double(qint64(u64le(p))) / 10000.0;
    case 'B': {
        if (dialect != Dialect::VisualFoxPro || f.width != 8) return {}; // a binary memo elsewhere
        const double d = doubleOf(u64le(p));
        return std::isnan(d) ? QVariant() : QVariant(d);
    }
    case 'O': {
        if (f.width != 8) return {};
        quint64 bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | static_cast<unsigned char>(p[i]);
        // Stored big-endian so that it sorts as bytes: positive numbers have the sign bit set,
        // negative ones have all bits inverted. 1.0 is kept as BF F0 00..., and clearing the top
        // bit gives 3F F0 00... back. A field of zero bytes inverts to a NaN and so reads as null,
        // which is what blank() relies on.
        bits = (bits & 0x8000000000000000ull) ? (bits & 0x7FFFFFFFFFFFFFFFull) : ~bits;
        const double d = doubleOf(bits);
        return std::isnan(d) ? QVariant() : QVariant(d);
    }
    case 'T': {
        if (f.width < 8) return {};
        const qint64 jd = qint32(u32le(p));
        const qint64 ms = qint32(u32le(p + 4));
        // Zero bytes, as blank() leaves them, give day 0 and so null. The milliseconds must lie
        // within one day.
        if (jd <= 0 || ms < 0 || ms >= 86400000) return {};
        const QDate d = QDate::fromJulianDay(jd);
        if (!d.isValid()) return {};
        // UTC has no daylight saving gaps, so every stored time of day exists and comes back
        // unchanged.
        return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
    }
    case 'Q':
        return QByteArray(p, f.width);
    case 'M':
    case 'G':
    case 'P':
    case 'W':
    case '@':
    case '0':
        return {};
    default:
        return cp1250::decode(p, trimmedLength(p, f.width));
    }
}

// Writes the empty form of the type, without touching the null flag. In T and O the zero bytes
// read back as null; in Y they read back as 0 unless the column's null bit is set.
void blank(const FieldDef& f, char* record) {
    char* p = record + f.offset;
    switch (f.type) {
    case 'I':
    case '+':
    case 'Y':
    case 'T':
    case 'O':
    case '@':
    case '0':
    case 'Q':
        std::memset(p, 0, size_t(f.width));
        return;
    // The width tells the two layouts apart: 4 or 8 bytes are binary and get zeros, any other
    // width is taken as text and gets spaces.
    case 'B':
    case 'M':
    case 'G':
        // Visual FoxPro keeps these binary (a double, or a 4-byte block number)
        std::memset(p, f.width == 4 || f.width == 8 ? 0 : ' ', size_t(f.width));
        return;
    default:
        std::memset(p, ' ', size_t(f.width));
    }
}

// Rounds half away from zero on the shortest decimal text of the value, not on its binary
// expansion. 1.005 with 2 decimals becomes "1.005", the third decimal is 5, and the result is
// "1.01", though the double lies slightly below 1.005. Returns an empty array for infinity and
// NaN.
QByteArray formatFixed(double value, int decimals) {
    if (!std::isfinite(value)) return {};
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc()) return {};
    QByteArray s(buf, int(r.ptr - buf));
    bool neg = false;
    if (s.startsWith('-')) {
        neg = true;
        s.remove(0, 1);
    }
    const qsizetype dot = s.indexOf('.');
    QByteArray whole = dot < 0 ? s : s.left(dot);
    QByteArray frac = dot < 0 ? QByteArray() : s.mid(dot + 1);
    bool up = false;
    if (frac.size() > decimals) {
        up = frac.at(decimals) >= '5';
        frac.truncate(decimals);
    }
    while (frac.size() < decimals)
        frac.append('0');
    QByteArray digits = whole + frac;
    // Adds one to the last kept digit and carries through nines, with whole and fraction joined so
    // that the carry crosses the point. 9.996 with 2 decimals has the digits "999", which turn
    // into "000"; the carry left over puts a 1 in front, giving "10.00".
    if (up) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                digits[i] = char(digits[i] + 1);
                break;
            }
        }
        if (i < 0) digits.prepend('1');
    }
    QByteArray intPart = digits.left(digits.size() - decimals);
    const QByteArray fracPart = digits.right(decimals);
    while (intPart.size() > 1 && intPart.startsWith('0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty()) intPart = "0";
    QByteArray out = intPart;
    if (decimals > 0) out += '.' + fracPart;
    // Drops the sign when rounding leaves only zeros: -0.004 with 2 decimals is "0.00".
    bool zero = true;
    for (char c : digits)
        if (c != '0') zero = false;
    if (neg && !zero) out.prepend('-');
    return out;
}

// Padding is written in full with each value, so nothing of a longer old value stays behind in the
// field.
QString encode(const FieldDef& f, Dialect dialect, const QVariant& value, char* record, int nullFlagsOffset) {
    char* p = record + f.offset;
    // A null QString or QByteArray is treated as empty text, not as null: a C column stores spaces
    // and its null bit is cleared.
    const bool isNull =
        value.isNull() && value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray;
    if (!value.isValid() || isNull) {
        blank(f, record);
        setNullBit(f, record, nullFlagsOffset, f.nullBit >= 0);
        return {};
    }
    setNullBit(f, record, nullFlagsOffset, false);
    switch (f.type) {
    case 'C': {
        QByteArray bytes;
        if (value.typeId() == QMetaType::QByteArray) {
            bytes = value.toByteArray();
        } else if (value.typeId() == QMetaType::QString || isIntegerType(value) || isRealType(value)) {
            // The shortest form that reads back as the same double, so 0.1 is stored as "0.1"
            // without trailing noise.
            const QString text = isRealType(value)
                                     ? QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)
                                     : value.toString();
            // One character missing from the code page refuses the whole text, instead of storing
            // a substitute for it. A QByteArray skips this step: its bytes are stored as they are.
            bool lossless = true;
            bytes = cp1250::encode(text, &lossless);
            if (!lossless)
                return QStringLiteral(
                           "the text \"%1\" has characters that Windows-1250 cannot hold (column %2)")
                    .arg(text, f.name);
        } else {
            return QStringLiteral("column %1 takes text, not %2")
                .arg(describe(f), QString::fromLatin1(value.typeName()));
        }
        // Trailing spaces are not counted against the width, since the field is padded with spaces
        // anyway: "Ion  " fits a column of 3.
        int n = int(bytes.size());
        while (n > 0 && bytes.at(n - 1) == ' ')
            --n;
        if (n > f.width)
            return QStringLiteral("a text of %1 characters does not fit column %2").arg(n).arg(describe(f));
        std::memcpy(p, bytes.constData(), size_t(n));
        std::memset(p + n, ' ', size_t(f.width - n));
        return {};
    }
    case 'N':
    case 'F': {
        Number n;
        if (value.typeId() == QMetaType::Bool || !numberOf(value, &n))
            return QStringLiteral("column %1 takes a number, not \"%2\"").arg(describe(f), value.toString());
        if (n.kind == Number::Null) {
            blank(f, record);
            return {};
        }
        QByteArray text;
        if (n.kind == Number::Integer) {
            // Integers are formatted without passing through a double, so all their digits
            // survive. 1300 in N(10,2) becomes "1300.00" and is stored right-aligned after three
            // spaces.
            text = QByteArray::number(n.i);
            if (f.decimals > 0) text += '.' + QByteArray(f.decimals, '0');
        } else {
            text = formatFixed(n.d, f.decimals);
            if (text.isEmpty()) return QStringLiteral("column %1 takes a finite number").arg(describe(f));
        }
        // Sign and decimal point take up width too: -1300 with 2 decimals needs 8 places.
        if (text.size() > f.width)
            return QStringLiteral("the number %1 does not fit column %2")
                .arg(QString::fromLatin1(text), describe(f));
        std::memset(p, ' ', size_t(f.width - text.size()));
        std::memcpy(p + (f.width - text.size()), text.constData(), size_t(text.size()));
        return {};
    }
    case 'D': {
        QDate d;
        bool isBlank = false;
        if (!dateOf(value, &d, &isBlank))
            return QStringLiteral("column %1 takes a date, not \"%2\"").arg(describe(f), value.toString());
        if (isBlank) {
            blank(f, record);
            return {};
        }
        // The field holds exactly four digits of year, and the copy below takes exactly 8 bytes.
        if (d.year() < 1 || d.year() > 9999)
            return QStringLiteral("the date %1 does not fit column %2")
                .arg(d.toString(Qt::ISODate), describe(f));
        const QByteArray t = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        std::memcpy(p, t.constData(), 8);
        return {};
    }
    case 'L': {
        int l = -1;
        if (value.typeId() == QMetaType::Bool) {
            l = value.toBool() ? 1 : 0;
        } else if (isIntegerType(value)) {
            const qint64 i = value.toLongLong();
            // Other integers leave l at -1 and are refused, so 2 is not taken for true.
            if (i == 0 || i == 1) l = int(i);
        } else if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toUpper();
            if (s.isEmpty()) {
                blank(f, record);
                return {};
            }
            if (s == QLatin1String("T") || s == QLatin1String("Y") || s == QLatin1String("TRUE") ||
                s == QLatin1String("1"))
                l = 1;
            if (s == QLatin1String("F") || s == QLatin1String("N") || s == QLatin1String("FALSE") ||
                s == QLatin1String("0"))
                l = 0;
        }
        if (l < 0)
            return QStringLiteral("column %1 takes true or false, not \"%2\"")
                .arg(describe(f), value.toString());
        p[0] = l ? 'T' : 'F';
        return {};
    }
    case 'I':
    case '+': {
        Number n;
        if (!numberOf(value, &n) || n.kind == Number::Null)
            return QStringLiteral("column %1 takes a whole number, not \"%2\"")
                .arg(describe(f), value.toString());
        qint64 v = n.i;
        if (n.kind == Number::Real) {
            if (std::trunc(n.d) != n.d)
                return QStringLiteral("column %1 takes a whole number").arg(describe(f));
            // Converting a double outside the qint64 range is undefined, so 9e18 stands in for any
            // such value, negative ones included; the 32-bit check that follows refuses it.
            v = qint64(std::fabs(n.d) < 9e18 ? n.d : 9e18);
        }
        if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
            return QStringLiteral("the number %1 does not fit column %2").arg(v).arg(describe(f));
        quint32 u = quint32(qint32(v));
        // The inverse of int32At(): the sign bit is flipped and the highest byte goes first, so 1
        // is stored as 80 00 00 01.
        if (dialect == Dialect::Dbase7) {
            u ^= 0x80000000u;
            for (int i = 0; i < 4; ++i)
                p[i] = char(u >> (8 * (3 - i)));
        } else {
            putU32le(p, u);
        }
        return {};
    }
    case 'Y': {
        Number n;
        if (!numberOf(value, &n) || n.kind == Number::Null)
            return QStringLiteral("column %1 takes a number, not \"%2\"").arg(describe(f), value.toString());
        // Scales through text rather than by multiplying a double: 1250.5 becomes "1250.5000", and
        // without the point 12505000. toLongLong() also serves as the range check, so the whole
        // number 922337203685478 is refused.
        const QByteArray t =
            n.kind == Number::Integer ? QByteArray::number(n.i) + ".0000" : formatFixed(n.d, 4);
        bool ok = false;
        const qint64 scaled = QByteArray(t).replace('.', "").toLongLong(&ok);
        if (!ok)
            return QStringLiteral("the number %1 does not fit column %2")
                .arg(QString::fromLatin1(t), describe(f));
        putU64le(p, quint64(scaled));
        return {};
    }
    case 'B': {
        Number n;
        if (dialect != Dialect::VisualFoxPro || f.width != 8)
            return QStringLiteral("column %1 is a memo; memo fields cannot be written").arg(describe(f));
        if (!numberOf(value, &n) || n.kind == Number::Null)
            return QStringLiteral("column %1 takes a number, not \"%2\"").arg(describe(f), value.toString());
        putU64le(p, bitsOf(n.kind == Number::Integer ? double(n.i) : n.d));
        return {};
    }
    case 'T': {
        QDateTime dt;
        if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
        else if (value.typeId() == QMetaType::QString)
            dt = QDateTime::fromString(value.toString(), Qt::ISODate);
        if (!dt.isValid())
            return QStringLiteral("column %1 takes a date and time, not \"%2\"")
                .arg(describe(f), value.toString());
        // Date and time are stored as the value shows them, with no conversion between time zones,
        // to match decode(), which labels them UTC.
        putU32le(p, quint32(dt.date().toJulianDay()));
        putU32le(p + 4, quint32(dt.time().msecsSinceStartOfDay()));
        return {};
    }
    // Memo and other types not listed end here, but only for real values; a null has already been
    // handled at the top by blanking the field.
    default:
        return QStringLiteral("column %1 cannot be written").arg(describe(f));
    }
}

// Checks a column for a table about to be created, more strictly than decode() reads existing
// ones. Returns an empty string when the column is acceptable, otherwise the message to show.
// Duplicate names are not seen here, as it gets one column at a time.
QString checkNewField(const FieldDef& f) {
    const QString name = f.name;
    if (name.isEmpty() || name.size() > 10)
        return QStringLiteral("a column name has 1 to 10 characters: \"%1\"").arg(name);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // The ASCII test comes with isLetter() because that accepts letters of every script;
        // digits are allowed from the second character on.
        const bool ok =
            c.unicode() < 0x80 && (c.isLetter() || c == QLatin1Char('_') || (i > 0 && c.isDigit()));
        if (!ok)
            return QStringLiteral("a column name has letters, digits and _ and starts with a letter: \"%1\"")
                .arg(name);
    }
    switch (f.type) {
    case 'C':
        if (f.width < 1 || f.width > 254 || f.decimals != 0)
            return QStringLiteral("column %1: a text column is 1 to 254 characters wide").arg(describe(f));
        return {};
    case 'N':
    case 'F':
        if (f.width < 1 || f.width > 20)
            return QStringLiteral("column %1: a numeric column is 1 to 20 characters wide").arg(describe(f));
        // Two places go to the point and at least one digit before it, so N(10,2) passes and
        // N(3,2) does not. Zero decimals need no point, which is why a width of 1 is allowed.
        if (f.decimals < 0 || f.decimals > 15 || (f.decimals > 0 && f.decimals > f.width - 2))
            return QStringLiteral("column %1: the decimals leave no room for the digits").arg(describe(f));
        return {};
    case 'D':
        if (f.width != 8 || f.decimals != 0)
            return QStringLiteral("column %1: a date column is 8 wide").arg(describe(f));
        return {};
    case 'L':
        if (f.width != 1 || f.decimals != 0)
            return QStringLiteral("column %1: a logical column is 1 wide").arg(describe(f));
        return {};
    default:
        return QStringLiteral("column %1: new tables have C, N, F, D and L columns only").arg(describe(f));
    }
}

} // namespace fx::dbf::codec
