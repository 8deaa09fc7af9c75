/*
 * Builds XML text in one growing buffer, leaving the newest start tag unfinished so that
 * attributes can still be added to it. The next element or end() decides whether that tag closes
 * with ">" or "/>", guided by two flags and the stack of open names. Attribute calls therefore
 * belong between opening an element and the next structural call; nothing checks this. Values pass
 * through the text() overloads, which escape and filter them, while numbers and dates are appended
 * directly.
 */
#include "reports/XmlWriter.h"

#include "reports/ExportValues.h"

#include <charconv>

namespace fx {

namespace {

bool allowedInXml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// an ASCII character of a value: an entity, left out (a control character), or as it is
void putAscii(std::string& out, char c) {
    switch (c) {
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    case '&':
        out += "&amp;";
        break;
    case '"':
        out += "&quot;";
        break;
    case '\t':
        out += "&#9;";
        break;
    case '\n':
        out += "&#10;";
        break;
    case '\r':
        out += "&#13;";
        break;
    default:
        if (uchar(c) >= 0x20) out += c;
    }
}

// Must reject every character that putAscii() changes or drops, since text() copies runs of
// accepted characters without escaping them.
bool plain(char c) {
    return uchar(c) >= 0x20 && uchar(c) < 0x80 && c != '<' && c != '>' && c != '&' && c != '"';
}

} // namespace

void XmlWriter::indent(int level) {
    out_ += '\n';
    for (int i = 0; i < level; ++i)
        out_ += "  ";
}

void XmlWriter::open(QByteArrayView name, bool empty) {
    // the element opened before gets its end of tag: an empty one is then closed
    if (inStart_) {
        // The empty element leaves the stack before the indentation is computed, so the next
        // element becomes its sibling, not its child.
        if (inEmpty_) {
            out_ += "/>";
            open_.pop_back();
        } else
            out_ += '>';
    }
    indent(int(open_.size()));
    out_ += '<';
    out_.append(name.data(), size_t(name.size()));
    open_.emplace_back(name.data(), size_t(name.size()));
    inStart_ = true;
    inEmpty_ = empty;
}

void XmlWriter::end() {
    if (open_.empty()) return;
    if (inStart_) {
        out_ += "/>";
        open_.pop_back();
        // After an empty element, "/>" closes only that element and the call goes on to close its
        // parent: start("a"), empty("b"), end() gives "<b/>" and then "</a>" on its own line.
        const bool opened = !inEmpty_;
        inStart_ = inEmpty_ = false;
        if (opened) return; // an element without children is closed by its "/>"
    }
    // (without text in elements, the end tag always follows a child element)
    indent(int(open_.size()) - 1);
    if (open_.empty()) return;
    out_ += "</";
    out_ += open_.back();
    out_ += '>';
    open_.pop_back();
}

void XmlWriter::endDocument() {
    // One end() can take two names off the stack, so the loop tests the stack instead of counting
    // calls.
    while (!open_.empty())
        end();
    out_ += '\n';
}

void XmlWriter::beginAttr(QByteArrayView name) {
    out_ += ' ';
    out_.append(name.data(), size_t(name.size()));
    out_ += "=\"";
}

void XmlWriter::text(QStringView s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80) {
            putAscii(out_, char(c));
            continue;
        }
        char32_t u = c;
        // A valid surrogate pair is joined and uses up both units; a lone surrogate is dropped, as
        // it has no valid UTF-8 form.
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode()))
            u = QChar::surrogateToUcs4(c, s[++i].unicode());
        else if (QChar::isSurrogate(c))
            continue;
        if (!allowedInXml(u)) continue;
        // The branches write the leading bytes and the shared last line adds the final six bits:
        // U+0103 gives 0xC4, then 0x83.
        if (u < 0x800) {
            out_ += char(0xC0 | (u >> 6));
        } else if (u < 0x10000) {
            out_ += char(0xE0 | (u >> 12));
            out_ += char(0x80 | ((u >> 6) & 0x3F));
        } else {
            out_ += char(0xF0 | (u >> 18));
            out_ += char(0x80 | ((u >> 12) & 0x3F));
            out_ += char(0x80 | ((u >> 6) & 0x3F));
        }
        out_ += char(0x80 | (u & 0x3F));
    }
}

void XmlWriter::text(QByteArrayView utf8) {
    // This scan runs before anything is appended, so handing the whole value to the other overload
    // cannot write part of it twice.
    for (const char c : utf8)
        if (uchar(c) >= 0x80) {
            // beyond ASCII: read as a QString reads it (a malformed sequence as U+FFFD)
            text(QStringView(QString::fromUtf8(utf8)));
            return;
        }
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        const char* run = p;
        while (p < end && plain(*p))
            ++p;
        out_.append(run, size_t(p - run));
        if (p < end) putAscii(out_, *p++);
    }
}

void XmlWriter::attr(QByteArrayView name, QStringView value) {
    beginAttr(name);
    text(value);
    out_ += '"';
}

void XmlWriter::attr(QByteArrayView name, QByteArrayView utf8) {
    beginAttr(name);
    text(utf8);
    out_ += '"';
}

void XmlWriter::attr(QByteArrayView name, const sql::ValueView& value) {
    beginAttr(name);
    if (value.type == sql::ValueView::Text || value.type == sql::ValueView::Blob)
        text(value.bytes);
    else if (!value.isNull())
        text(QStringView(value.toVariant().toString()));
    out_ += '"';
}

void XmlWriter::number(QByteArrayView name, double value) {
    beginAttr(name);
    appendGeneralNumber(out_, value);
    out_ += '"';
}

void XmlWriter::number(QByteArrayView name, const sql::ValueView& value) {
    beginAttr(name);
    if (!value.isNull()) appendGeneralNumber(out_, value.toDouble());
    out_ += '"';
}

void XmlWriter::integer(QByteArrayView name, qint64 value) {
    beginAttr(name);
    // The longest qint64, the minimum, takes 20 characters with its sign, so the conversion cannot
    // run out of room.
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    out_.append(digits, size_t(end - digits));
    out_ += '"';
}

void XmlWriter::date(QByteArrayView name, const QDate& value) {
    beginAttr(name);
    if (value.isValid()) appendExportDate(out_, value);
    out_ += '"';
}

} // namespace fx
