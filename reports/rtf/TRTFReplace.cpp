#include "reports/rtf/TRTFReplace.h"

#include "base/Cp1250.h"
#include "base/Prompts.h"
#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace fx::rtf {

namespace {

const QByteArray kBodyStart = QByteArrayLiteral("\\pard");
const QByteArray kEmptyValue = QByteArrayLiteral("..........");

void appendHex(QByteArray& out, unsigned char b) {
    static const char digits[] = "0123456789abcdef";
    out.append("\\'");
    out.append(digits[b >> 4]);
    out.append(digits[b & 0x0F]);
}

// A value as RTF text that cannot disturb the document: no group can be opened or closed by it, no
// control word started, and every letter beyond ASCII is an escape, so the file stays 7-bit and
// reads the same wherever it is opened. Letters of the Central European code page (the Romanian
// ones among them, the comma-below forms folded to the cedilla letters the code page has) become
// "\'xx"; anything else a Unicode escape with the nearest plain letter for old readers.
QByteArray escapeValue(const QString& value) {
    QByteArray out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t u = value.at(i).unicode();
        if (u == '{') {
            out.append('(');
        } else if (u == '}') {
            out.append(')');
        } else if (u == '\\') {
            out.append("\\\\");
        } else if (u < 0x20) {
            out.append(' '); // a value is one line of text
        } else if (u < 0x80) {
            out.append(static_cast<char>(u));
        } else {
            bool exact = false;
            const QByteArray b = cp1250::encode(QStringView(value).mid(i, 1), &exact);
            const auto byte = static_cast<unsigned char>(b.isEmpty() ? '?' : b.at(0));
            if (exact) {
                appendHex(out, byte);
                continue;
            }
            out.append("\\u");
            out.append(QByteArray::number(static_cast<qint16>(u)));
            out.append(' ');
            if (byte < 0x80)
                out.append(static_cast<char>(byte));
            else
                appendHex(out, byte);
        }
    }
    return out;
}

QByteArray foldAsciiCase(QByteArray s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

bool hasSmallLetter(const char* s, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (s[i] >= 'a' && s[i] <= 'z') return true;
    return false;
}

// First occurrence of a key (given with a-z folded) at or after `from`, letters a-z compared
// without regard to case, every other byte exactly; -1 when there is none.
qsizetype findKey(const QByteArray& line, const QByteArray& folded, qsizetype from) {
    const qsizetype n = line.size();
    const qsizetype k = folded.size();
    if (k == 0) return -1;
    const char* s = line.constData();
    const char lower = folded.at(0);
    const bool letter = lower >= 'a' && lower <= 'z';
    const char upper = letter ? static_cast<char>(lower - 32) : lower;
    for (qsizetype p = from; p + k <= n;) {
        const qsizetype span = n - k + 1 - p;
        auto* hit = static_cast<const char*>(std::memchr(s + p, lower, span));
        if (letter) {
            const qsizetype shorter = hit ? hit - (s + p) : span;
            if (auto* other = static_cast<const char*>(std::memchr(s + p, upper, shorter))) hit = other;
        }
        if (!hit) return -1;
        p = hit - s;
        qsizetype i = 1;
        for (; i < k; ++i) {
            char c = s[p + i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            if (c != folded.at(i)) break;
        }
        if (i == k) return p;
        ++p;
    }
    return -1;
}

// Adds the line's group openings and closings to depth. A brace written as text ("\{", "\}") opens
// or closes nothing. When the depth comes down to 0 the position of that brace (the document's
// closing brace) goes to *closing and the rest of the line is not looked at.
int countBraces(const QByteArray& line, int depth, qsizetype* closing) {
    const char* s = line.constData(); // ends with a NUL byte, as every QByteArray does
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        // most lines of a large template (picture data) hold none of the three: skip to the next one
        i += static_cast<qsizetype>(std::strcspn(s + i, "{}\\"));
        if (i >= n) break;
        const char c = s[i];
        if (c == '\\') {
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth <= 0) {
                *closing = i;
                return 0;
            }
        } // else a NUL byte inside the line
    }
    return depth;
}

// The template with every mark "\'aa" that stands right before a placeholder taken out, together
// with the formatting words that follow it up to the placeholder.
QByteArray withoutMarks(const QByteArray& t) {
    QByteArray out;
    out.reserve(t.size());
    const qsizetype n = t.size();
    qsizetype done = 0;
    for (qsizetype p = t.indexOf("\\'", 0); p >= 0; p = t.indexOf("\\'", p + 2)) {
        if (p + 4 > n || (t.at(p + 2) | 0x20) != 'a' || (t.at(p + 3) | 0x20) != 'a') continue;
        // the end of the formatting words after the mark: a blank or line feed followed by text
        qsizetype end = -1;
        for (qsizetype q = p + 4; q + 1 < n; ++q) {
            const char c = t.at(q);
            const char next = t.at(q + 1);
            if ((c == ' ' || c == '\n') && next != '\r' && next != '\\' && next != '{' && next != '}') {
                end = q;
                break;
            }
        }
        if (end < 0 || t.at(end + 1) != '[') continue;
        out.append(t.constData() + done, p - done);
        done = end + 1;
        p = end - 1; // the search goes on after the removed part
    }
    out.append(t.constData() + done, n - done);
    return out;
}

bool samePath(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

} // namespace

// The template, one line at a time: a line ends at a line feed, and a carriage return before it is
// dropped. Reads in blocks, so memory stays the size of one line whatever the template's size.
class TRTFReplace::Reader {
public:
    bool open(const QString& path) {
        m_file.setFileName(path);
        m_buffer.resize(1 << 16);
        return m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool atEnd() { return m_pos == m_len && !fill(); }

    bool readLine(QByteArray& line) {
        line.resize(0);
        bool any = false;
        while (m_pos < m_len || fill()) {
            any = true;
            const char* start = m_buffer.constData() + m_pos;
            const qsizetype avail = m_len - m_pos;
            if (auto* nl = static_cast<const char*>(std::memchr(start, '\n', avail))) {
                line.append(start, nl - start);
                m_pos += nl - start + 1;
                break;
            }
            line.append(start, avail);
            m_pos = m_len;
        }
        if (line.endsWith('\r')) line.chop(1);
        return any;
    }

private:
    bool fill() {
        if (m_eof) return false;
        const qint64 n = m_file.read(m_buffer.data(), m_buffer.size());
        if (n <= 0) {
            m_eof = true;
            return false;
        }
        m_pos = 0;
        m_len = n;
        return true;
    }

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_len = 0;
    bool m_eof = false;
};

// The document: lines written with carriage return and line feed, in blocks small enough to be reused
// from the heap (a large template is written hundreds of megabytes at a time).
class TRTFReplace::Writer {
public:
    static constexpr qsizetype kBlock = 1 << 16;

    bool open(const QString& path, bool append) {
        m_file.setFileName(path);
        m_ok = m_file.open(append ? QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered
                                  : QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        m_buffer.reserve(kBlock + 256);
        return m_ok;
    }

    void line(const QByteArray& text) {
        if (m_buffer.size() + text.size() + 2 > kBlock) flush();
        if (text.size() > kBlock) {
            write(text);
        } else {
            m_buffer.append(text);
        }
        m_buffer.append("\r\n", 2);
    }

    bool close() {
        flush();
        if (m_file.isOpen()) m_file.close();
        return m_ok;
    }

private:
    void write(const QByteArray& bytes) {
        if (m_ok && !bytes.isEmpty()) m_ok = m_file.write(bytes) == bytes.size();
    }
    void flush() {
        write(m_buffer);
        m_buffer.resize(0);
    }

    QFile m_file;
    QByteArray m_buffer;
    bool m_ok = false;
};

namespace {
// Skips the header; the line holding the first "\pard" comes back from the "\pard" on.
template <class Reader> bool skipToBody(Reader& in, QByteArray& line) {
    while (in.readLine(line)) {
        const qsizetype at = line.indexOf(kBodyStart);
        if (at >= 0) {
            line.remove(0, at);
            return true;
        }
    }
    return false;
}
} // namespace

QString TRTFReplace::templatePath() const {
    return m_scratch.isEmpty() ? m_sursa : m_scratch;
}

void TRTFReplace::clearPairs() {
    m_pairs.clear();
    m_repeat = -1;
    m_firstBytes.clear();
}

bool TRTFReplace::SetDestination(const QString& base) {
    for (int n = 0; n <= 99; ++n) {
        const QString name = base + QString::number(n) + QStringLiteral(".rtf");
        if (!QFileInfo::exists(name) || platform::removeFile(name)) {
            m_dest = name;
            return true;
        }
    }
    return false;
}

bool TRTFReplace::BeginDocument(bool removeMarks) {
    m_scratch.clear();
    m_repeat = -1;
    if (m_sursa.isEmpty() || !QFileInfo(m_sursa).isFile()) return false;
    // writing the document over its own template would destroy the template
    if (m_dest.isEmpty() || samePath(m_sursa, m_dest)) return false;

    if (removeMarks) {
        const QString scratch = QFileInfo(m_dest).absolutePath() + QStringLiteral("/tmp.rtf");
        QFile in(m_sursa);
        if (samePath(scratch, m_sursa) || !in.open(QIODevice::ReadOnly)) return false;
        const QByteArray cleaned = withoutMarks(in.readAll());
        in.close();
        QFile out(scratch);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(cleaned) != cleaned.size()) {
            out.close();
            QFile::remove(scratch);
            return false;
        }
        out.close();
        m_scratch = scratch;
    }

    const auto fail = [this](bool removeDest) {
        if (removeDest) QFile::remove(m_dest);
        if (!m_scratch.isEmpty()) QFile::remove(m_scratch);
        m_scratch.clear();
        return false;
    };

    Writer out;
    if (!out.open(m_dest, false)) return fail(false);
    Reader in;
    if (!in.open(templatePath())) {
        out.close();
        return fail(false);
    }
    if (in.atEnd()) {
        out.close();
        return fail(true);
    }
    bool body = false;
    QByteArray line;
    while (in.readLine(line)) {
        const qsizetype at = line.indexOf(kBodyStart);
        if (at >= 0) {
            const QByteArray before = line.left(at).trimmed();
            if (!before.isEmpty()) out.line(before);
            body = true;
            break;
        }
        out.line(line);
    }
    // without a "\pard" there is no body to fill: the template is not one
    if (!out.close() || !body) return fail(true);
    clearPairs();
    return true;
}

void TRTFReplace::AddPair(const QString& key, const QString& value) {
    Pair p;
    p.key = cp1250::encode(key);
    p.keyFolded = foldAsciiCase(p.key);
    if (value.isEmpty()) {
        p.value = kEmptyValue;
        p.capitals = kEmptyValue;
    } else {
        p.value = escapeValue(value);
        // capitals before the escapes, so that ă becomes Ă and not an escape in other letters
        p.capitals = escapeValue(value.toUpper());
    }
    m_pairs.push_back(std::move(p));
    m_firstBytes.clear();
}

void TRTFReplace::prepareSearch() {
    m_firstBytes.clear();
    for (const Pair& p : m_pairs) {
        if (p.keyFolded.isEmpty()) continue;
        const char c = p.keyFolded.at(0);
        if (!m_firstBytes.contains(c)) m_firstBytes.append(c);
        if (c >= 'a' && c <= 'z' && !m_firstBytes.contains(static_cast<char>(c - 32)))
            m_firstBytes.append(static_cast<char>(c - 32));
    }
}

// One replacement pass over a line. Keys are tried in the order they were added; a key added k times
// in a row hands out its values one occurrence (or one pass over the line) after the other, the
// repeat position remembering which value comes next.
bool TRTFReplace::replacePass(QByteArray& line) {
    bool replaced = false;
    const int n = static_cast<int>(m_pairs.size());
    for (int j = 0; j < n; ++j) {
        qsizetype pos = findKey(line, m_pairs[j].keyFolded, 0);
        while (pos >= 0) {
            if (m_repeat >= 0 && m_pairs[m_repeat].key == m_pairs[j].key) j = m_repeat;
            const Pair& p = m_pairs[j];
            const qsizetype written = p.key.size();
            const bool capitals = written > 4 && !hasSmallLetter(line.constData() + pos, written);
            const QByteArray& value = capitals ? p.capitals : p.value;
            line.replace(pos, written, value);
            replaced = true;
            const qsizetype next = pos + value.size();

            int run = 1;
            while (j + run < n && m_pairs[j + run].key == p.key)
                ++run;
            if (run == 1) {
                if (m_repeat >= 0 && m_pairs[m_repeat].key == p.key) m_repeat = -1;
            } else {
                m_repeat = j + 1;
                j += run - 1;
            }
            pos = findKey(line, m_pairs[j].keyFolded, next);
        }
    }
    if (!replaced) m_repeat = -1;
    return replaced;
}

// A body line through the replacement: written once, or once per value of a repeated key in it.
bool TRTFReplace::writeReplaced(Writer& out, const QByteArray& line) {
    bool candidate = false;
    for (const char c : std::as_const(m_firstBytes))
        if (std::memchr(line.constData(), c, line.size())) {
            candidate = true;
            break;
        }
    if (!candidate) {
        // no key can be in it: nothing to replace, nothing repeats
        m_repeat = -1;
        out.line(line);
        return false;
    }
    // a repetition never needs more passes than there are pairs; a template mixing two repeated
    // keys in one line could otherwise go round for ever
    const int limit = std::max(1, static_cast<int>(m_pairs.size()));
    for (int pass = 1;; ++pass) {
        QByteArray work = line;
        replacePass(work);
        out.line(work);
        if (m_repeat < 0) break;
        if (pass >= limit) {
            m_repeat = -1;
            break;
        }
    }
    return true;
}

bool TRTFReplace::AppendBody(int copies) {
    Writer out;
    if (!out.open(m_dest, true)) {
        clearPairs();
        return false;
    }
    prepareSearch();
    bool ok = true;
    for (int copy = 1; copy <= std::max(1, copies); ++copy) {
        Reader in;
        if (!in.open(templatePath())) {
            ok = false;
            break;
        }
        QByteArray line;
        if (!skipToBody(in, line)) break;
        if (copy > 1) out.line(QByteArrayLiteral("\\page"));
        int depth = 1; // the header's "{\rtf1" is open
        for (;;) {
            qsizetype closing = -1;
            depth = countBraces(line, depth, &closing);
            if (closing >= 0) {
                // the document's closing brace stays out: the next record or EndDocument follows
                QByteArray last = line.left(closing).trimmed();
                if (!last.isEmpty()) {
                    replacePass(last);
                    out.line(last);
                }
                m_repeat = -1;
                break;
            }
            if (!line.isEmpty()) writeReplaced(out, line);
            if (!in.readLine(line)) break;
        }
    }
    ok = out.close() && ok;
    clearPairs();
    return ok;
}

bool TRTFReplace::AppendBodyUntil(const QString& marker) {
    Writer out;
    if (!out.open(m_dest, true)) {
        clearPairs();
        return false;
    }
    Reader in;
    bool ok = in.open(templatePath());
    QByteArray line;
    if (ok && skipToBody(in, line)) {
        prepareSearch();
        const QByteArray mark = cp1250::encode(marker);
        bool copying = false;
        int depth = 1;
        for (;;) {
            if (!copying && !mark.isEmpty()) {
                const qsizetype at = line.indexOf(mark);
                if (at >= 0) {
                    line.remove(at, mark.size());
                    copying = true;
                }
            }
            qsizetype closing = -1;
            depth = countBraces(line, depth, &closing);
            if (closing >= 0) {
                QByteArray last = line.left(closing).trimmed();
                if (!last.isEmpty()) {
                    if (!copying) replacePass(last);
                    out.line(last);
                }
                break;
            }
            if (copying)
                out.line(line);
            else if (!line.isEmpty())
                writeReplaced(out, line);
            if (!in.readLine(line)) break;
        }
    }
    ok = out.close() && ok;
    clearPairs();
    return ok;
}

bool TRTFReplace::AppendPageBreak() {
    Writer out;
    if (out.open(m_dest, true)) out.line(QByteArrayLiteral("\\par \\page"));
    clearPairs();
    return out.close();
}

bool TRTFReplace::EndDocument() {
    Writer out;
    if (out.open(m_dest, true)) out.line(QByteArrayLiteral("}"));
    clearPairs();
    const bool ok = out.close();
    if (!m_scratch.isEmpty()) {
        QFile::remove(m_scratch);
        m_scratch.clear();
    }
    return ok;
}

bool TRTFReplace::OpenDocument(Prompts& prompts, bool useWordProcessor) const {
    (void)useWordProcessor;
    if (m_dest.isEmpty()) return false;
    if (!m_dest.contains(QLatin1Char('/')) && !m_dest.contains(QLatin1Char('\\'))) return false;
    const QFileInfo fi(m_dest);
    if (!fi.exists()) return false;
    return prompts.openInDesktop(fi.absoluteFilePath());
}

} // namespace fx::rtf
