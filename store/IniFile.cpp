#include "store/IniFile.h"

#include "base/Cp1250.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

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
    QFile f(path);
    if (exists) *exists = f.exists();
    if (!f.open(QIODevice::ReadOnly)) return lines;
    const QString text = decodeSettings(f.readAll());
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
    QSaveFile f(path);
    // another computer may hold the file open on a share; writing in place is then the only way
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(out) != out.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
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

bool IniFile::writeText(const QString& section, const QString& key, const QString& value) {
    QList<Line> lines = load(path_);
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
    return save(path_, lines);
}

bool IniFile::removeKey(const QString& section, const QString& key) {
    QList<Line> lines = load(path_);
    const qsizetype i = findKey(lines, findSection(lines, section), key);
    if (i < 0) return true;
    lines.removeAt(i);
    return save(path_, lines);
}

bool IniFile::eraseSection(const QString& section) {
    bool exists = false;
    QList<Line> lines = load(path_, &exists);
    const auto range = findSection(lines, section);
    if (range.first < 0) return exists || !QFile::exists(path_);
    lines.remove(range.first - 1, range.second - range.first + 1);
    return save(path_, lines);
}

qint64 IniFile::readNumber(const QString& section, const QString& key) const {
    return parseNumber(readText(section, key));
}

bool IniFile::writeNumber(const QString& section, const QString& key, qint64 tenThousandths) {
    return writeText(section, key, formatNumber(tenThousandths));
}

qint64 IniFile::parseNumber(const QString& text, bool* ok) {
    // exact decimal reading, rounded half away from zero at the fifth decimal
    const QString t = text.trimmed();
    if (ok) *ok = false;
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 whole = 0;
    int digits = 0;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        if (whole > 900'000'000'000'000LL) return 0;
        whole = whole * 10 + (t[i].unicode() - '0');
        ++i;
        ++digits;
    }
    qint64 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            const int d = t[i].unicode() - '0';
            if (fracDigits < 4) {
                frac = frac * 10 + d;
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
    qint64 v = whole * 10000 + frac + (roundUp ? 1 : 0);
    if (ok) *ok = true;
    return negative ? -v : v;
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
