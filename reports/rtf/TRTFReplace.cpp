#include "reports/rtf/TRTFReplace.h"

#include "base/Cp1250.h"
#include "base/Prompts.h"
#include "platform/Platform.h"
#include "store/OutputFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <functional>

namespace fx::rtf {

namespace {

const QByteArray kEmptyValue = QByteArrayLiteral("..........");
// Groups of pictures and embedded data at least this large are copied as they stand.
constexpr qsizetype kLargeGroup = 4096;

void appendHex(QByteArray& out, unsigned char b) {
    static const char digits[] = "0123456789abcdef";
    out.append("\\'");
    out.append(digits[b >> 4]);
    out.append(digits[b & 0x0F]);
}

// A value as RTF text that cannot disturb the document: no group can be opened or closed by it, no
// control word started, and the file stays 7-bit. Each letter beyond ASCII is its Unicode escape
// followed by the Central European code page's byte for readers that know no Unicode (the comma-below
// letters fall back to the cedilla ones the code page has, a letter the code page lacks to its plain
// form); the value is then one group with "\uc1", so that the one fallback byte is skipped whatever
// the template says around it.
QByteArray escapeValue(const QString& value) {
    QByteArray out;
    out.reserve(value.size() + 8);
    bool unicode = false;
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
            const QByteArray b = cp1250::encode(QStringView(value).mid(i, 1));
            out.append("\\u");
            out.append(QByteArray::number(static_cast<qint16>(u)));
            appendHex(out, static_cast<unsigned char>(b.isEmpty() ? '?' : b.at(0)));
            unicode = true;
        }
    }
    if (unicode) out = "{\\uc1 " + out + '}';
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

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where needle first occurs in hay at or after from; -1 when it does not. Linear in the haystack
// whatever the two hold.
qsizetype findIn(const QByteArray& hay, const QByteArray& needle, qsizetype from) {
    if (needle.isEmpty() || from + needle.size() > hay.size()) return -1;
#if defined(__GLIBC__)
    const void* at =
        memmem(hay.constData() + from, size_t(hay.size() - from), needle.constData(), size_t(needle.size()));
    return at ? static_cast<const char*>(at) - hay.constData() : -1;
#else
    const auto* begin = hay.constData() + from;
    const auto* end = hay.constData() + hay.size();
    const auto* at = std::search(begin, end, std::boyer_moore_searcher(needle.begin(), needle.end()));
    return at == end ? -1 : at - hay.constData();
#endif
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

// Groups whose first word makes them destinations: their text is not the document's (page headers
// and footers, tables of fonts and styles, pictures, notes...). A group opened by "\*" is one too.
bool isDestinationWord(const char* s, qsizetype n) {
    static const char* const words[] = {"fonttbl",
                                        "colortbl",
                                        "stylesheet",
                                        "info",
                                        "header",
                                        "headerl",
                                        "headerr",
                                        "headerf",
                                        "footer",
                                        "footerl",
                                        "footerr",
                                        "footerf",
                                        "footnote",
                                        "pict",
                                        "object",
                                        "shp",
                                        "shpinst",
                                        "shptxt",
                                        "shprslt",
                                        "sp",
                                        "sn",
                                        "sv",
                                        "annotation",
                                        "atnid",
                                        "atnauthor",
                                        "comment",
                                        "listtable",
                                        "listoverridetable",
                                        "revtbl",
                                        "rsidtbl",
                                        "filetbl",
                                        "xmlnstbl",
                                        "pgdsctbl",
                                        "pgdsc",
                                        "ftnsep",
                                        "ftnsepc",
                                        "aftnsep",
                                        "aftnsepc",
                                        "txe",
                                        "xe",
                                        "tc",
                                        "nonshppict",
                                        "objdata",
                                        "result",
                                        "themedata",
                                        "datastore",
                                        "colorschememapping",
                                        "latentstyles"};
    for (const char* w : words)
        if (qsizetype(std::strlen(w)) == n && std::memcmp(w, s, size_t(n)) == 0) return true;
    return false;
}

// Page headers and footers: their placeholders are filled too.
bool isHeaderFooterWord(const char* s, qsizetype n) {
    static const char* const words[] = {"header", "headerl", "headerr", "headerf",
                                        "footer", "footerl", "footerr", "footerf"};
    for (const char* w : words)
        if (qsizetype(std::strlen(w)) == n && std::memcmp(w, s, size_t(n)) == 0) return true;
    return false;
}

// Groups that hold no text, only data, and may be copied in blocks.
bool isDataWord(const char* s, qsizetype n) {
    static const char* const words[] = {"pict", "objdata", "themedata", "datastore", "colorschememapping"};
    for (const char* w : words)
        if (qsizetype(std::strlen(w)) == n && std::memcmp(w, s, size_t(n)) == 0) return true;
    return false;
}

// Whether a control word `word` starts at i: a backslash that is not itself escaped, the word, and
// no further letter.
bool wordAt(const char* s, qsizetype n, qsizetype i, const char* word) {
    const auto len = qsizetype(std::strlen(word));
    if (i < 0 || i + 1 + len > n || s[i] != '\\' || std::memcmp(s + i + 1, word, size_t(len)) != 0)
        return false;
    if (i + 1 + len < n && isLetter(s[i + 1 + len])) return false;
    qsizetype slashes = 0;
    for (qsizetype j = i - 1; j >= 0 && s[j] == '\\'; --j)
        ++slashes;
    return slashes % 2 == 0;
}

// The end of the control word starting at i (its number and one blank delimiter included).
qsizetype wordEnd(const char* s, qsizetype n, qsizetype i) {
    qsizetype j = i + 1;
    while (j < n && isLetter(s[j]))
        ++j;
    if (j < n && s[j] == '-') ++j;
    while (j < n && s[j] >= '0' && s[j] <= '9')
        ++j;
    if (j < n && s[j] == ' ') ++j;
    return j;
}

} // namespace

struct TRTFReplace::Match {
    qsizetype pos;
    qsizetype length;
    const QByteArray* value;
};

struct TRTFReplace::Unit {
    qsizetype from, to;
};

// The template, read once per document, and what its groups say: where its body starts and ends,
// how deep each brace of the body leaves the groups, which whole lines of the body are data.
class TRTFReplace::Template {
public:
    struct Brace {
        qsizetype pos;
        int depth; // after the brace
        bool open;
    };
    struct Block {
        qsizetype from, to; // whole lines
    };

    bool load(const QString& path) {
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly)) return false;
        size_ = file_.size();
        if (size_ > 0) {
            // the template stays where the system keeps it; reading it is the fallback
            data_ = reinterpret_cast<const char*>(file_.map(0, size_));
            if (!data_) {
                bytes_ = file_.readAll();
                data_ = bytes_.constData();
                size_ = bytes_.size();
            }
        }
        return true;
    }

    const char* data() const { return data_; }
    qsizetype size() const { return size_; }

    // Reads the groups. Fills bodyStart, closing, the braces and blocks of the body; false, with
    // unbalanced telling whether that is the reason, when there is no body to fill.
    bool analyse(bool* unbalanced) {
        *unbalanced = false;
        struct Group {
            qsizetype open;
            bool destination;
            bool data;
            bool first; // nothing but blanks read in it yet
            bool headerFooter = false;
        };
        std::vector<Group> stack;
        const char* s = data_;
        const qsizetype n = size_;
        for (qsizetype i = 0; i < n;) {
            const char c = s[i];
            if (c == '{') {
                const bool inside = !stack.empty() && stack.back().destination;
                stack.push_back({i, inside, false, true});
                braces.push_back({i, int(stack.size()), true});
                ++i;
            } else if (c == '}') {
                if (stack.empty()) {
                    *unbalanced = true;
                    return false;
                }
                const Group g = stack.back();
                stack.pop_back();
                braces.push_back({i, int(stack.size()), false});
                if (bodyStart >= 0 && g.data && g.open > bodyStart && i - g.open >= kLargeGroup)
                    addBlock(g.open, i);
                // the document's own page headers and footers, and the pictures in its header
                if (bodyStart < 0 && g.headerFooter) headerGroups.push_back({g.open, i + 1});
                if (bodyStart < 0 && g.data) headerData.push_back({g.open, i + 1});
                if (stack.empty()) {
                    if (bodyStart < 0) return false;
                    closing = i;
                    // what follows the document may be blank or stray text, never another group
                    for (qsizetype j = i + 1; j < n; ++j)
                        if (s[j] == '{' || s[j] == '}') {
                            *unbalanced = true;
                            return false;
                        }
                    break;
                }
                ++i;
            } else if (c == '\\' && i + 1 < n) {
                Group* g = stack.empty() ? nullptr : &stack.back();
                const char d = s[i + 1];
                if (isLetter(d)) {
                    qsizetype j = i + 1;
                    while (j < n && isLetter(s[j]))
                        ++j;
                    const char* word = s + i + 1;
                    const qsizetype len = j - i - 1;
                    qint64 param = 0;
                    bool negative = false, hasParam = false;
                    if (j < n && s[j] == '-') {
                        negative = true;
                        ++j;
                    }
                    while (j < n && s[j] >= '0' && s[j] <= '9') {
                        if (param < 1'000'000'000) param = param * 10 + (s[j] - '0');
                        hasParam = true;
                        ++j;
                    }
                    if (j < n && s[j] == ' ') ++j;
                    if (g && g->first) {
                        if (isDestinationWord(word, len)) g->destination = true;
                        if (isDataWord(word, len)) g->data = true;
                        if (isHeaderFooterWord(word, len)) g->headerFooter = true;
                    }
                    if (len == 3 && std::memcmp(word, "bin", 3) == 0 && hasParam && !negative)
                        j = std::min<qint64>(n, j + param); // raw bytes: no brace in them counts
                    if (bodyStart < 0 && len == 4 && std::memcmp(word, "pard", 4) == 0 && !stack.empty() &&
                        !stack.back().destination) {
                        bodyStart = stack.size() == 1 ? i : stack[1].open;
                    }
                    if (g) g->first = false;
                    i = j;
                } else {
                    // "\*" marks a destination and leaves the group's first word to come
                    if (g && d == '*' && g->first)
                        g->destination = true;
                    else if (g)
                        g->first = false;
                    i += 2;
                }
            } else {
                if (!stack.empty() && c != ' ' && c != '\r' && c != '\n' && c != '\t')
                    stack.back().first = false;
                ++i;
            }
        }
        if (bodyStart < 0) return false;
        if (closing < 0) {
            *unbalanced = true;
            return false;
        }
        // the line that holds the closing brace
        lastLine = closing;
        while (lastLine > bodyStart && s[lastLine - 1] != '\n')
            --lastLine;
        std::sort(blocks.begin(), blocks.end(),
                  [](const Block& a, const Block& b) { return a.from < b.from; });
        std::vector<Block> merged;
        for (const Block& b : blocks) {
            if (b.to > lastLine) continue;
            if (!merged.empty() && b.from < merged.back().to)
                merged.back().to = std::max(merged.back().to, b.to);
            else
                merged.push_back(b);
        }
        blocks = std::move(merged);
        return true;
    }

    // The depth of the groups just before the byte at pos.
    int depthAt(qsizetype pos) const {
        auto it = std::lower_bound(braces.begin(), braces.end(), pos,
                                   [](const Brace& b, qsizetype p) { return b.pos < p; });
        return it == braces.begin() ? 0 : std::prev(it)->depth;
    }

    // The lowest depth reached between from and to, and the depth at to.
    void depthsOver(qsizetype from, qsizetype to, int* lowest, int* atEnd) const {
        int d = depthAt(from);
        *lowest = d;
        auto it = std::lower_bound(braces.begin(), braces.end(), from,
                                   [](const Brace& b, qsizetype p) { return b.pos < p; });
        for (; it != braces.end() && it->pos < to; ++it) {
            d = it->depth;
            *lowest = std::min(*lowest, d);
        }
        *atEnd = d;
    }

    // The brace that opened the group holding pos; -1 at the body's own level.
    qsizetype openingOf(qsizetype pos) const {
        const int d = depthAt(pos);
        auto it = std::lower_bound(braces.begin(), braces.end(), pos,
                                   [](const Brace& b, qsizetype p) { return b.pos < p; });
        while (it != braces.begin()) {
            --it;
            if (it->open && it->depth == d) return it->pos;
        }
        return -1;
    }

    // The position after the first brace at or after pos that brings the depth back to depth.
    qsizetype closingTo(qsizetype pos, int depth) const {
        auto it = std::lower_bound(braces.begin(), braces.end(), pos,
                                   [](const Brace& b, qsizetype p) { return b.pos < p; });
        for (; it != braces.end(); ++it)
            if (!it->open && it->depth == depth) return it->pos + 1;
        return -1;
    }

    qsizetype bodyStart = -1;        // at the body's own level: a "\pard" or the brace of its group
    std::vector<Block> headerGroups; // the page headers and footers before the body, whole groups
    std::vector<Block> headerData;   // pictures and other data before the body, never searched
    qsizetype closing = -1;          // the document's closing brace
    qsizetype lastLine = -1;         // where the line holding it starts (bodyStart at the latest)
    std::vector<Brace> braces;
    std::vector<Block> blocks;

private:
    void addBlock(qsizetype open, qsizetype close) {
        const char* s = data_;
        const auto* nl = static_cast<const char*>(std::memchr(s + open, '\n', size_t(close - open)));
        if (!nl) return;
        const qsizetype from = nl - s + 1;
        qsizetype to = close;
        while (to > from && s[to - 1] != '\n')
            --to;
        if (to > from) blocks.push_back({from, to});
    }

    QFile file_;
    QByteArray bytes_;
    const char* data_ = "";
    qsizetype size_ = 0;
};

// The document: lines written with carriage return and line feed, through a buffer; large parts go
// to the file at once.
class TRTFReplace::Writer {
public:
    static constexpr qsizetype kBlock = 1 << 16;
    static constexpr qsizetype kPiece = 1 << 20;

    explicit Writer(QFile& file) : file_(file) { buffer_.reserve(kBlock + 256); }

    void line(const char* s, qsizetype n) {
        raw(s, n);
        raw("\r\n", 2);
    }
    void line(const QByteArray& text) { line(text.constData(), text.size()); }

    void raw(const char* s, qsizetype n) {
        if (n > kBlock / 2) {
            // what is buffered goes first: the order of the document is the order of the calls
            flush();
            write(s, n);
            return;
        }
        if (buffer_.size() + n > kBlock) flush();
        buffer_.append(s, n);
    }

    bool flush() {
        write(buffer_.constData(), buffer_.size());
        buffer_.resize(0);
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    // A large part in pieces of a megabyte: the system takes one write of several megabytes much
    // slower than the same bytes in such pieces (1.7 times the time for a 4 MB picture, measured;
    // pieces of 64 kB cost more calls than they save).
    void write(const char* s, qsizetype n) {
        for (qsizetype at = 0; ok_ && at < n; at += kPiece) {
            const qsizetype k = std::min(kPiece, n - at);
            ok_ = file_.write(s + at, k) == k;
        }
    }

    QFile& file_;
    QByteArray buffer_;
    bool ok_ = true;
};

TRTFReplace::TRTFReplace() = default;

TRTFReplace::~TRTFReplace() {
    m_writer.reset();
    m_output.reset(); // an unfinished document is removed with it
    if (!m_scratch.isEmpty()) QFile::remove(m_scratch);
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

bool TRTFReplace::failBegin(Failure why) {
    m_failure = why;
    m_writer.reset();
    m_output.reset();
    m_template.reset();
    if (!m_scratch.isEmpty()) QFile::remove(m_scratch);
    m_scratch.clear();
    return false;
}

QString TRTFReplace::failureMessage() const {
    const QString name = QFileInfo(m_sursa).fileName();
    switch (m_failure) {
    case Failure::NoTemplate:
        return QStringLiteral("\rNu exista modelul ") + m_sursa + QLatin1Char('!');
    case Failure::NotTemplate:
        return QStringLiteral("\rModelul ") + name +
               QStringLiteral(" nu are text de completat!\rDeschideti-l in editorul de texte si salvati-l "
                              "din nou ca RTF.");
    case Failure::Unbalanced:
        return QStringLiteral("\rModelul ") + name +
               QStringLiteral(" este deteriorat: grupurile lui nu se inchid corect!\rDeschideti-l in "
                              "editorul de texte si salvati-l din nou ca RTF.");
    case Failure::None:
    case Failure::CannotWrite:
        break;
    }
    return QStringLiteral("\rNu pot scrie pe harddisk!");
}

bool TRTFReplace::BeginDocument(bool removeMarks) {
    m_writer.reset();
    m_output.reset();
    m_template.reset();
    if (!m_scratch.isEmpty()) QFile::remove(m_scratch);
    m_scratch.clear();
    m_repeat = -1;
    m_broken = false;
    m_failure = Failure::None;
    if (m_sursa.isEmpty() || !QFileInfo(m_sursa).isFile()) return failBegin(Failure::NoTemplate);
    // writing the document over its own template would destroy the template
    if (m_dest.isEmpty() || samePath(m_sursa, m_dest)) return failBegin(Failure::CannotWrite);

    if (removeMarks) {
        const QString scratch = QFileInfo(m_dest).absolutePath() + QStringLiteral("/tmp.rtf");
        QFile in(m_sursa);
        if (samePath(scratch, m_sursa) || !in.open(QIODevice::ReadOnly))
            return failBegin(Failure::CannotWrite);
        const QByteArray cleaned = withoutMarks(in.readAll());
        in.close();
        if (!replaceWithBytes(scratch, cleaned)) return failBegin(Failure::CannotWrite);
        m_scratch = scratch;
    }

    auto tpl = std::make_unique<Template>();
    if (!tpl->load(m_scratch.isEmpty() ? m_sursa : m_scratch)) return failBegin(Failure::NoTemplate);
    if (tpl->size() == 0) return failBegin(Failure::NotTemplate);
    bool unbalanced = false;
    if (!tpl->analyse(&unbalanced)) return failBegin(unbalanced ? Failure::Unbalanced : Failure::NotTemplate);

    m_output = std::make_unique<OutputFile>(m_dest);
    if (!m_output->open()) return failBegin(Failure::CannotWrite);
    m_writer = std::make_unique<Writer>(m_output->file());
    m_template = std::move(tpl);
    clearPairs();
    // page headers and footers may hold placeholders: the header waits for the first record
    m_headerPending = !m_template->headerGroups.empty();
    if (m_headerPending) return true;
    writeHeader();
    if (!m_writer->flush()) return failBegin(Failure::CannotWrite);
    return true;
}

// The template's header line by line (of the line where the body starts, what stands before it),
// the text of its page headers and footers through the replacement with the pairs there are.
void TRTFReplace::writeHeader() {
    m_headerPending = false;
    const Template& t = *m_template;
    const char* s = t.data();
    // the parts of [from, to) that are searched: inside a page header or footer, outside its data
    const auto searched = [&](qsizetype from, qsizetype to) {
        std::vector<Unit> parts;
        for (const Template::Block& g : t.headerGroups) {
            qsizetype a = std::max(from, g.from);
            const qsizetype b = std::min(to, g.to);
            for (const Template::Block& d : t.headerData) {
                if (a >= b) break;
                if (d.to <= a || d.from >= b) continue;
                if (d.from > a) parts.push_back({a, d.from});
                a = d.to;
            }
            if (a < b) parts.push_back({a, b});
        }
        return parts;
    };
    QByteArray line, work;
    const auto write = [&](qsizetype from, qsizetype len) {
        const std::vector<Unit> parts = m_pairs.empty() ? std::vector<Unit>{} : searched(from, from + len);
        if (parts.empty()) {
            m_writer->line(s + from, len);
            return;
        }
        line.resize(0);
        qsizetype done = from;
        for (const Unit& p : parts) {
            line.append(s + done, p.from - done);
            bool replaced = false;
            replacePass(s + p.from, p.to - p.from, work, &replaced);
            line.append(work);
            done = p.to;
        }
        line.append(s + done, from + len - done);
        m_writer->line(line);
    };
    for (qsizetype pos = 0; pos < t.bodyStart;) {
        const auto* nl = static_cast<const char*>(std::memchr(s + pos, '\n', size_t(t.bodyStart - pos)));
        if (!nl) {
            qsizetype from = pos, to = t.bodyStart;
            while (from < to && (s[from] == ' ' || s[from] == '\t' || s[from] == '\r' || s[from] == '\n'))
                ++from;
            while (to > from &&
                   (s[to - 1] == ' ' || s[to - 1] == '\t' || s[to - 1] == '\r' || s[to - 1] == '\n'))
                --to;
            if (to > from) write(from, to - from);
            break;
        }
        qsizetype len = nl - s - pos;
        if (len > 0 && s[pos + len - 1] == '\r') --len;
        write(pos, len);
        pos = nl - s + 1;
    }
    m_repeat = -1; // the body begins afresh
}

void TRTFReplace::AddPair(const QString& key, const QString& value) {
    Pair p;
    p.key = cp1250::encode(key);
    // a key holding a brace or a backslash would take apart the template's own groups and control
    // words: it is never sought
    if (!p.key.contains('{') && !p.key.contains('}') && !p.key.contains('\\'))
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

bool TRTFReplace::mayHoldKey(const char* s, qsizetype n) const {
    for (const char c : m_firstBytes)
        if (std::memchr(s, c, size_t(n))) return true;
    return false;
}

// One replacement pass over a line of the template. Keys are tried in the order they were added; a
// key added k times in a row hands out its values one occurrence (or one pass over the line) after
// the other, the repeat position remembering which value comes next. Keys are sought only in the
// template's own text, never in a value put in by an earlier key, so the pass is linear in the line
// for each key.
void TRTFReplace::replacePass(const char* s, qsizetype n, QByteArray& out, bool* replaced) {
    QByteArray folded(s, n);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    m_matches.clear();
    m_claimed.assign(size_t(n), 0);
    const int count = static_cast<int>(m_pairs.size());
    for (int j = 0; j < count; ++j) {
        qsizetype pos = findIn(folded, m_pairs[j].keyFolded, 0);
        while (pos >= 0) {
            const qsizetype written = m_pairs[j].key.size();
            // text right after a backslash is part of a control symbol ("\}", "\{"): a value put
            // there would turn into one
            qsizetype slashes = 0;
            for (qsizetype k = pos - 1; k >= 0 && s[k] == '\\'; --k)
                ++slashes;
            if (slashes % 2 == 1 || std::find(m_claimed.begin() + pos, m_claimed.begin() + pos + written,
                                              1) != m_claimed.begin() + pos + written) {
                pos = findIn(folded, m_pairs[j].keyFolded, pos + 1);
                continue;
            }
            if (m_repeat >= 0 && m_pairs[m_repeat].key == m_pairs[j].key) j = m_repeat;
            const Pair& p = m_pairs[j];
            const bool capitals = written > 4 && !hasSmallLetter(s + pos, written);
            m_matches.push_back({pos, written, capitals ? &p.capitals : &p.value});
            std::fill(m_claimed.begin() + pos, m_claimed.begin() + pos + written, 1);

            int run = 1;
            while (j + run < count && m_pairs[j + run].key == p.key)
                ++run;
            if (run == 1) {
                if (m_repeat >= 0 && m_pairs[m_repeat].key == p.key) m_repeat = -1;
            } else {
                m_repeat = j + 1;
                j += run - 1;
            }
            pos = findIn(folded, m_pairs[j].keyFolded, pos + written);
        }
    }
    out.resize(0);
    if (m_matches.empty()) {
        out.append(s, n);
        return;
    }
    *replaced = true;
    std::sort(m_matches.begin(), m_matches.end(),
              [](const Match& a, const Match& b) { return a.pos < b.pos; });
    qsizetype done = 0;
    for (const Match& m : m_matches) {
        out.append(s + done, m.pos - done);
        out.append(*m.value);
        done = m.pos + m.length;
    }
    out.append(s + done, n - done);
}

// A body line through the replacement: written once, or once per value of a repeated key in it.
void TRTFReplace::writeLine(const char* s, qsizetype n) {
    if (!mayHoldKey(s, n)) {
        // no key can be in it: nothing to replace, nothing repeats
        m_repeat = -1;
        m_writer->line(s, n);
        return;
    }
    // a repetition never needs more passes than there are pairs; a template mixing two repeated
    // keys in one line could otherwise go round for ever
    const int limit = std::max(1, static_cast<int>(m_pairs.size()));
    QByteArray work;
    for (int pass = 1;; ++pass) {
        bool replaced = false;
        replacePass(s, n, work, &replaced);
        if (!replaced) m_repeat = -1;
        m_writer->line(work);
        if (m_repeat < 0) break;
        if (pass == 1 && !closesItsGroups(s, n)) {
            // a line that leaves groups open or closes others' is never repeated: the document
            // would not close any more
            m_repeat = -1;
            break;
        }
        if (pass >= limit) {
            m_repeat = -1;
            break;
        }
    }
}

bool TRTFReplace::closesItsGroups(const char* s, qsizetype n) const {
    const Template& t = *m_template;
    if (s < t.data() || s + n > t.data() + t.size()) return false;
    const qsizetype from = s - t.data();
    int lowest = 0, last = 0;
    t.depthsOver(from, from + n, &lowest, &last);
    const int first = t.depthAt(from);
    return lowest >= first && last == first;
}

// A paragraph or table row of the body written once per value of the repeated key in it, each
// pass over all its lines.
void TRTFReplace::writeUnit(qsizetype from, qsizetype to) {
    const char* s = m_template->data();
    const int limit = std::max(1, static_cast<int>(m_pairs.size()));
    QByteArray work;
    for (int pass = 1;; ++pass) {
        bool replaced = false;
        for (qsizetype pos = from; pos < to;) {
            const auto* nl = static_cast<const char*>(std::memchr(s + pos, '\n', size_t(to - pos)));
            const qsizetype end = nl ? nl - s : to;
            qsizetype len = end - pos;
            if (len > 0 && s[pos + len - 1] == '\r') --len;
            if (len > 0) {
                if (mayHoldKey(s + pos, len)) {
                    replacePass(s + pos, len, work, &replaced);
                    m_writer->line(work);
                } else {
                    m_writer->line(s + pos, len);
                }
            }
            pos = end + 1;
        }
        if (!replaced) m_repeat = -1;
        if (m_repeat < 0) break;
        if (pass == 1 && !closesItsGroups(s + from, to - from)) {
            m_repeat = -1; // never a part that would leave the document's groups unbalanced
            break;
        }
        if (pass >= limit) {
            m_repeat = -1;
            break;
        }
    }
}

// The parts of the body that repeat as a whole: for each line holding a repeated key whose groups
// do not close within it, its paragraph (from its "\pard" to its "\par") or, inside a table, its row
// (from "\trowd" to "\row"), widened until its groups balance.
std::vector<TRTFReplace::Unit> TRTFReplace::repeatedUnits() const {
    std::vector<Unit> units;
    QList<QByteArray> repeated;
    for (size_t j = 0; j + 1 < m_pairs.size(); ++j)
        if (m_pairs[j].key == m_pairs[j + 1].key && !repeated.contains(m_pairs[j].keyFolded))
            repeated.append(m_pairs[j].keyFolded);
    if (repeated.isEmpty()) return units;
    const Template& t = *m_template;
    const char* s = t.data();
    const qsizetype start = t.bodyStart, end = t.lastLine;
    const auto blockAt = [&](qsizetype pos) {
        for (const Template::Block& b : t.blocks)
            if (b.from == pos) return b.to;
        return qsizetype(-1);
    };
    for (qsizetype ls = start; ls < end;) {
        if (const qsizetype skip = blockAt(ls); skip > 0) {
            ls = skip;
            continue;
        }
        const auto* nl = static_cast<const char*>(std::memchr(s + ls, '\n', size_t(end - ls)));
        const qsizetype le = nl ? nl - s : end;
        const QByteArray line = foldAsciiCase(QByteArray(s + ls, le - ls));
        qsizetype at = -1;
        for (const QByteArray& k : repeated)
            if ((at = findIn(line, k, 0)) >= 0) break;
        if (at >= 0) {
            int lowest = 0, last = 0;
            const int d0 = t.depthAt(ls);
            t.depthsOver(ls, le, &lowest, &last);
            if (lowest < d0 || last != d0) {
                const qsizetype p = ls + at;
                qsizetype row = -1, rowEnd = -1, pard = -1;
                for (qsizetype i = p; i >= start && (row < 0 || pard < 0); --i) {
                    if (s[i] != '\\') continue;
                    if (pard < 0 && wordAt(s, t.size(), i, "pard")) pard = i;
                    if (row < 0 && wordAt(s, t.size(), i, "trowd")) row = i;
                    if (rowEnd < 0 && row < 0 && wordAt(s, t.size(), i, "row")) rowEnd = i;
                }
                const bool table = row >= 0 && row > rowEnd;
                qsizetype from = table ? row : (pard >= 0 ? pard : start);
                qsizetype to = -1;
                for (qsizetype i = p; i < end; ++i)
                    if (s[i] == '\\' && wordAt(s, t.size(), i, table ? "row" : "par")) {
                        to = wordEnd(s, t.size(), i);
                        break;
                    }
                if (to < 0) {
                    // no end of paragraph or row after it: the groups around the line itself
                    from = ls;
                    to = le;
                }
                // widened to the groups that hold it
                while (to > 0 && from >= start) {
                    int low = 0, atEnd = 0;
                    t.depthsOver(from, to, &low, &atEnd);
                    const int df = t.depthAt(from);
                    if (low < df) {
                        from = t.openingOf(from);
                        continue;
                    }
                    if (atEnd > df) to = t.closingTo(to, df);
                    break;
                }
                // where nothing balanced holds the line, the line is written once (see writeLine)
                if (to > 0 && from >= start && to <= end) {
                    units.push_back({from, to});
                    if (to > le) {
                        // go on after the unit's last line
                        const auto* after =
                            static_cast<const char*>(std::memchr(s + to, '\n', size_t(end - to)));
                        ls = after ? after - s + 1 : end;
                        continue;
                    }
                }
            }
        }
        ls = le + 1;
    }
    // in order, and parts that overlap made one: two balanced parts that overlap make a balanced one
    std::sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.from < b.from; });
    std::vector<Unit> merged;
    for (const Unit& u : units) {
        if (!merged.empty() && u.from < merged.back().to)
            merged.back().to = std::max(merged.back().to, u.to);
        else
            merged.push_back(u);
    }
    return merged;
}

// The body once: line by line through the replacement, data blocks as they stand, repeated
// paragraphs and rows as a whole. With a marker, the line holding it loses it and it and everything
// after it are copied unchanged.
bool TRTFReplace::walkBody(const QByteArray* marker) {
    const Template& t = *m_template;
    const char* s = t.data();
    std::vector<Unit> units = repeatedUnits();
    if (marker && !marker->isEmpty()) {
        // a paragraph that holds the marker is not repeated: from the marker on, all is copied
        const QByteArrayView all(s, t.size());
        std::erase_if(units, [&](const Unit& u) {
            return all.sliced(u.from, u.to - u.from).indexOf(QByteArrayView(*marker)) >= 0;
        });
    }
    size_t unit = 0, block = 0;
    bool copying = false;
    QByteArray work;
    for (qsizetype pos = t.bodyStart;;) {
        if (copying && pos < t.lastLine) {
            m_writer->raw(s + pos, t.lastLine - pos);
            pos = t.lastLine;
        }
        if (pos >= t.lastLine) {
            // the closing line, less the document's closing brace: the next record or the end follows
            QByteArray last = QByteArray(s + pos, std::max<qsizetype>(0, t.closing - pos));
            if (marker && !copying && !marker->isEmpty()) {
                const qsizetype at = last.indexOf(*marker);
                if (at >= 0) {
                    last.remove(at, marker->size());
                    copying = true;
                }
            }
            last = last.trimmed();
            if (!last.isEmpty()) {
                if (copying) {
                    m_writer->line(last);
                } else {
                    bool replaced = false;
                    replacePass(last.constData(), last.size(), work, &replaced);
                    m_writer->line(work);
                }
            }
            m_repeat = -1;
            break;
        }
        while (block < t.blocks.size() && t.blocks[block].from < pos)
            ++block;
        if (block < t.blocks.size() && t.blocks[block].from == pos) {
            m_writer->raw(s + pos, t.blocks[block].to - pos);
            pos = t.blocks[block].to;
            continue;
        }
        const auto* nl = static_cast<const char*>(std::memchr(s + pos, '\n', size_t(t.lastLine - pos)));
        const qsizetype lineEnd = nl ? nl - s : t.lastLine;
        while (unit < units.size() && units[unit].from < pos)
            ++unit; // begun inside what was copied already: not repeated
        if (!copying && unit < units.size() && units[unit].from < lineEnd) {
            const Unit u = units[unit++];
            if (u.from > pos) writeLine(s + pos, u.from - pos);
            writeUnit(u.from, u.to);
            pos = u.to;
            // the rest of the unit's last line goes on as a line of its own
            if (pos < t.lastLine && s[pos] == '\n') ++pos;
            continue;
        }
        qsizetype len = lineEnd - pos;
        if (len > 0 && s[pos + len - 1] == '\r') --len;
        if (marker && !copying && !marker->isEmpty()) {
            const QByteArray line(s + pos, len);
            const qsizetype at = line.indexOf(*marker);
            if (at >= 0) {
                m_writer->line(QByteArray(line).remove(at, marker->size()));
                copying = true;
                pos = lineEnd + 1;
                continue;
            }
        }
        if (len > 0) writeLine(s + pos, len);
        pos = lineEnd + 1;
    }
    return m_writer->ok();
}

bool TRTFReplace::AppendBody(int copies) {
    bool ok = m_writer != nullptr;
    if (ok) {
        prepareSearch();
        if (m_headerPending) writeHeader();
        for (int copy = 1; copy <= std::max(1, copies) && ok; ++copy) {
            if (copy > 1) m_writer->line(QByteArrayLiteral("\\page"));
            ok = walkBody(nullptr);
        }
        if (!ok) m_broken = true;
    }
    clearPairs();
    return ok;
}

bool TRTFReplace::AppendBodyUntil(const QString& marker) {
    bool ok = m_writer != nullptr;
    if (ok) {
        prepareSearch();
        if (m_headerPending) writeHeader();
        const QByteArray mark = cp1250::encode(marker);
        ok = walkBody(&mark);
        if (!ok) m_broken = true;
    }
    clearPairs();
    return ok;
}

bool TRTFReplace::AppendPageBreak() {
    if (m_writer && m_headerPending) writeHeader();
    clearPairs();
    if (!m_writer) return false;
    m_writer->line(QByteArrayLiteral("\\par \\page"));
    if (!m_writer->ok()) m_broken = true;
    return m_writer->ok();
}

bool TRTFReplace::EndDocument() {
    if (m_writer && m_headerPending) writeHeader();
    clearPairs();
    bool ok = m_writer != nullptr;
    if (ok) {
        m_writer->line(QByteArrayLiteral("}"));
        ok = m_writer->flush() && !m_broken && m_output->commit(m_durable);
    }
    m_writer.reset();
    m_output.reset();
    m_template.reset();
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
