#include "store/IniFile.h"

#include "base/Cp1250.h"
#include "platform/SharedFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <limits>

namespace fx {

namespace {

struct Line {
    QString text;
    QString section; // header line: the section name
    QString key;     // key line: the key
    bool isHeader = false;
    bool isKey = false;
};

// The file's text: Windows-1250, as the program writes it. Some editors save the file as UTF-8
// with a byte-order mark in front, which would hide the first section header: the mark is
// skipped and the rest read as UTF-8 (as Windows-1250 when it is not valid UTF-8). The next
// write stores the file in Windows-1250 again.
QString decodeSettings(const QByteArray& bytes) {
    static const QByteArray bom("\xEF\xBB\xBF");
    if (!bytes.startsWith(bom)) return cp1250::decode(bytes);
    const QByteArray rest = bytes.mid(bom.size());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(rest);
    return utf8.hasError() ? cp1250::decode(rest) : text;
}

QList<Line> load(const QString& path, bool* exists = nullptr) {
    QList<Line> lines;
    // opened as the tables are: another program may replace the file meanwhile
    platform::SharedFile f;
    const bool opened = f.open(path, platform::SharedFile::Access::Read);
    if (exists) *exists = opened || QFileInfo::exists(path);
    if (!opened) return lines;
    QByteArray bytes(qMax<qint64>(0, f.size()), Qt::Uninitialized);
    const qint64 read = f.readAt(0, bytes.data(), bytes.size());
    bytes.truncate(qMax<qint64>(0, read));
    const QString text = decodeSettings(bytes);
    const auto raw = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QString t = raw[i];
        if (t.endsWith(QLatin1Char('\r'))) t.chop(1);
        if (i == raw.size() - 1 && t.isEmpty()) break; // the final line end
        Line l;
        l.text = t;
        const QString s = t.trimmed();
        if (s.startsWith(QLatin1Char('['))) {
            const qsizetype close = s.indexOf(QLatin1Char(']'));
            if (close > 0) {
                l.isHeader = true;
                l.section = s.mid(1, close - 1).trimmed();
            }
        } else if (!s.isEmpty() && !s.startsWith(QLatin1Char(';'))) {
            const qsizetype eq = s.indexOf(QLatin1Char('='));
            if (eq > 0) {
                l.isKey = true;
                l.key = s.left(eq).trimmed();
            }
        }
        lines.append(l);
    }
    return lines;
}

bool save(const QString& path, const QList<Line>& lines) {
    QByteArray out;
    for (const Line& l : lines) {
        out += cp1250::encode(l.text);
        out += "\r\n";
    }
    // a new file renamed over the old one: a reader sees the old or the new file, never half of one
    const QString fresh = path + QStringLiteral(".new");
    QFile::remove(fresh); // left by a writer that died (the lock is ours now)
    platform::SharedFile f;
    if (f.open(fresh, platform::SharedFile::Access::ReadWrite, platform::SharedFile::Create::New)) {
        const bool written = f.writeAt(0, out.constData(), out.size()) && f.sync();
        f.close();
        if (written && platform::SharedFile::replace(fresh, path)) return true;
        QFile::remove(fresh);
    }
    // another computer may hold the file open on a share so that it cannot be replaced: writing
    // in place is then the only way
    platform::SharedFile in;
    if (!in.open(path, platform::SharedFile::Access::ReadWrite, platform::SharedFile::Create::OrExisting))
        return false;
    return in.writeAt(0, out.constData(), out.size()) && in.truncate(out.size()) && in.sync();
}

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index range [begin, end) of the section's lines after its header; begin = -1 when missing.
std::pair<qsizetype, qsizetype> findSection(const QList<Line>& lines, const QString& section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isHeader && same(lines[i].section, section)) {
            qsizetype j = i + 1;
            while (j < lines.size() && !lines[j].isHeader)
                ++j;
            return {i + 1, j};
        }
    }
    return {-1, -1};
}

qsizetype findKey(const QList<Line>& lines, std::pair<qsizetype, qsizetype> range, const QString& key) {
    if (range.first < 0) return -1;
    for (qsizetype i = range.first; i < range.second; ++i)
        if (lines[i].isKey && same(lines[i].key, key)) return i;
    return -1;
}

QString valueOf(const Line& l) {
    QString v = l.text.mid(l.text.indexOf(QLatin1Char('=')) + 1).trimmed();
    // a value written in quotes reads without them, as the Windows profile functions do
    if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                          (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    return v;
}

Line keyLine(const QString& key, const QString& value) {
    Line l;
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    l.text = key + QLatin1Char('=') + v;
    l.isKey = true;
    l.key = key;
    return l;
}

} // namespace

QString IniFile::readText(const QString& section, const QString& key, const QString& fallback) const {
    const QList<Line> lines = load(path_);
    const qsizetype i = findKey(lines, findSection(lines, section), key);
    return i < 0 ? fallback : valueOf(lines[i]);
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    const QList<Line> lines = load(path_);
    return findKey(lines, findSection(lines, section), key) >= 0;
}

QStringList IniFile::keys(const QString& section) const {
    const QList<Line> lines = load(path_);
    const auto range = findSection(lines, section);
    QStringList out;
    if (range.first < 0) return out;
    for (qsizetype i = range.first; i < range.second; ++i)
        if (lines[i].isKey) out.append(lines[i].key);
    return out;
}

struct IniFile::Edit::Lines {
    QList<Line> lines;
};

QString IniFile::Edit::readText(const QString& section, const QString& key, const QString& fallback) const {
    const qsizetype i = findKey(lines_.lines, findSection(lines_.lines, section), key);
    return i < 0 ? fallback : valueOf(lines_.lines[i]);
}

qint64 IniFile::Edit::readNumber(const QString& section, const QString& key) const {
    return parseNumber(readText(section, key));
}

void IniFile::Edit::writeNumber(const QString& section, const QString& key, qint64 tenThousandths) {
    writeText(section, key, formatNumber(tenThousandths));
}

void IniFile::Edit::writeText(const QString& section, const QString& key, const QString& value) {
    QList<Line>& lines = lines_.lines;
    const auto range = findSection(lines, section);
    const qsizetype i = findKey(lines, range, key);
    if (i >= 0) {
        lines[i] = keyLine(lines[i].key, value);
    } else if (range.first >= 0) {
        // after the section's last key, before the blank lines that separate it from the next
        qsizetype at = range.second;
        while (at > range.first && lines[at - 1].text.trimmed().isEmpty())
            --at;
        lines.insert(at, keyLine(key, value));
    } else {
        if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty()) lines.append(Line{});
        Line h;
        h.text = QLatin1Char('[') + section + QLatin1Char(']');
        h.isHeader = true;
        h.section = section;
        lines.append(h);
        lines.append(keyLine(key, value));
    }
}

void IniFile::Edit::removeKey(const QString& section, const QString& key) {
    const qsizetype i = findKey(lines_.lines, findSection(lines_.lines, section), key);
    if (i >= 0) lines_.lines.removeAt(i);
}

void IniFile::Edit::eraseSection(const QString& section) {
    const auto range = findSection(lines_.lines, section);
    if (range.first >= 0) lines_.lines.remove(range.first - 1, range.second - range.first + 1);
}

namespace {

constexpr qint64 kLockByte = IniFile::kLockByte;

// The settings file open with its lock held, or closed when the folder cannot take the file.
platform::SharedFile lockedFile(const QString& path, bool* timedOut) {
    const QDeadlineTimer deadline(IniFile::kLockWaitMs);
    for (;;) {
        platform::SharedFile f;
        if (!f.open(path, platform::SharedFile::Access::ReadWrite, platform::SharedFile::Create::OrExisting))
            return f;
        if (!f.lock(kLockByte, 1, platform::SharedFile::LockKind::Exclusive,
                    int(qMax<qint64>(0, deadline.remainingTime())))) {
            *timedOut = true;
            return {};
        }
        // the writer before us replaced the file while we waited: lock the one now in its place
        if (f.stillAt(path)) return f;
    }
}

} // namespace

bool IniFile::edit(const std::function<bool(Edit&)>& change) {
    // The lock is a byte-range lock on the file itself. A writer replaces the file by a new one, so
    // a writer that waited on the old one takes the lock again on the new one.
    bool timedOut = false;
    const bool existed = QFile::exists(path_);
    const platform::SharedFile lock = lockedFile(path_, &timedOut);
    if (timedOut) return false;
    Edit::Lines lines;
    lines.lines = load(path_);
    Edit e(lines);
    const bool write = change(e);
    if (!write || (lines.lines.isEmpty() && !existed)) {
        // nothing to write, and no file to make: the empty one the lock made goes again
        if (!existed && lock.isOpen() && QFileInfo(path_).size() == 0) QFile::remove(path_);
        return true;
    }
    return save(path_, lines.lines);
}

bool IniFile::writeText(const QString& section, const QString& key, const QString& value) {
    return edit([&](Edit& e) {
        e.writeText(section, key, value);
        return true;
    });
}

bool IniFile::removeKey(const QString& section, const QString& key) {
    return edit([&](Edit& e) {
        e.removeKey(section, key);
        return true;
    });
}

bool IniFile::eraseSection(const QString& section) {
    return edit([&](Edit& e) {
        e.eraseSection(section);
        return true;
    });
}

qint64 IniFile::readNumber(const QString& section, const QString& key) const {
    return parseNumber(readText(section, key));
}

bool IniFile::writeNumber(const QString& section, const QString& key, qint64 tenThousandths) {
    return writeText(section, key, formatNumber(tenThousandths));
}

qint64 IniFile::parseNumber(const QString& text, bool* ok, bool* outOfRange) {
    // exact decimal reading, rounded half away from zero at the fifth decimal
    const QString t = text.trimmed();
    if (ok) *ok = false;
    if (outOfRange) *outOfRange = false;
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    // the magnitude in ten-thousandths, checked against overflow at every digit
    quint64 whole = 0;
    bool tooLarge = false;
    int digits = 0;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        tooLarge = tooLarge || __builtin_mul_overflow(whole, 10u, &whole) ||
                   __builtin_add_overflow(whole, quint64(t[i].unicode() - '0'), &whole);
        ++i;
        ++digits;
    }
    quint64 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            const int d = t[i].unicode() - '0';
            if (fracDigits < 4) {
                frac = frac * 10 + quint64(d);
                ++fracDigits;
            } else if (fracDigits == 4) {
                roundUp = d >= 5;
                ++fracDigits;
            }
            ++i;
            ++digits;
        }
    }
    if (digits == 0 || i != t.size()) return 0;
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    quint64 v = 0;
    tooLarge = tooLarge || __builtin_mul_overflow(whole, 10000u, &v) || __builtin_add_overflow(v, frac, &v) ||
               __builtin_add_overflow(v, quint64(roundUp ? 1 : 0), &v) ||
               v > quint64(std::numeric_limits<qint64>::max());
    if (tooLarge) {
        if (outOfRange) *outOfRange = true;
        return 0;
    }
    if (ok) *ok = true;
    return negative ? -qint64(v) : qint64(v);
}

QString IniFile::formatNumber(qint64 tenThousandths) {
    const bool negative = tenThousandths < 0;
    const quint64 a = negative ? quint64(-(tenThousandths + 1)) + 1 : quint64(tenThousandths);
    QString s = QString::number(a / 10000);
    quint64 frac = a % 10000;
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return negative ? QLatin1Char('-') + s : s;
}

} // namespace fx
