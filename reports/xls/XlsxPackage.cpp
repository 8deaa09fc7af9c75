/*
 * Edits an .xlsx workbook by rewriting just the XML that changes. load() keeps the package's XML
 * parts as read; a sheet is split into rows and raw cells when it is first needed, and the setters
 * replace single cells there. All edits collect in one Edits object, from which changedParts()
 * builds the new text of the sheets, shared strings and workbook part. save() reads the source
 * file again, copies it whole and replaces those parts in the copy, so the source must still be in
 * place then. Markup is handled with regular expressions and offsets into the text, not with an
 * XML tree.
 */
#include "reports/xls/XlsxPackage.h"

#include "reports/xls/XlsError.h"
#include "store/OutputFile.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

#include <zip.h>

#include <algorithm>
#include <map>
#include <memory>

namespace fx::xls {

namespace {

// Discarding drops pending changes, so leaving by an exception never writes to the archive. After
// a successful zip_close the owner has to release the pointer.
struct ZipCloser {
    void operator()(zip_t* z) const {
        if (z) zip_discard(z);
    }
};

// No part of a workbook the program reads is larger, and no package holds more.
constexpr quint64 kMaxPart = quint64(256) << 20;
// Counted in unpacked bytes over all parts read() takes in, through the running total it hands to
// readEntry().
constexpr quint64 kMaxPackage = quint64(1) << 30;

[[noreturn]] void damagedPart(const char* name) {
    throw XlsError(QStringLiteral("Registrul .xlsx este deteriorat (%1).").arg(QString::fromUtf8(name)));
}

// A part of the package, read in pieces: the sizes the package declares are never trusted for
// memory, only what the part really gives, and never more than deflate can make of the part's
// packed bytes or the limits above.
QByteArray readEntry(zip_t* z, zip_uint64_t index, const char* name, quint64* total) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, index, 0, &st) != 0) damagedPart(name);
    quint64 limit = kMaxPart;
    // 1100 lies a little above the best ratio deflate can reach, about 1032 to 1, and the 4096
    // leaves room for tiny parts. A part of 10 packed bytes may give at most 15096.
    if (st.valid & ZIP_STAT_COMP_SIZE) limit = std::min<quint64>(limit, st.comp_size * 1100 + 4096);
    // A part that declares more than its limit is refused before a byte of it is unpacked.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limit) damagedPart(name);
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> f(zip_fopen_index(z, index, 0), zip_fclose);
    if (!f) damagedPart(name);
    QByteArray data;
    char block[1 << 16];
    for (;;) {
        const zip_int64_t n = zip_fread(f.get(), block, sizeof block);
        if (n < 0) damagedPart(name);
        if (n == 0) break;
        // Tested before the block is appended, so data never grows past the limit. The second test
        // also adds the block to the package's total.
        if (quint64(data.size()) + quint64(n) > limit || (*total += quint64(n)) > kMaxPackage)
            damagedPart(name);
        data.append(block, qsizetype(n));
    }
    // Catches a part that ended early or gave more than it declared.
    if ((st.valid & ZIP_STAT_SIZE) && quint64(data.size()) != st.size) damagedPart(name);
    return data;
}

// Returns the attribute's text as it stands in the tag, entities included. A missing attribute and
// an empty one both give an empty string. The white space required before the name keeps "s" from
// matching inside "spans" and "id" from matching "r:id".
QString attr(const QString& tag, const QString& name) {
    const QRegularExpression re(
        QStringLiteral("\\s%1\\s*=\\s*\"([^\"]*)\"").arg(QRegularExpression::escape(name)));
    const auto m = re.match(tag);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Replaces the attribute, or adds it before the tag's closing ">" or "/>". The value goes in as it
// is, so the caller must pass text that needs no escaping, as the ranges and numbers given here
// are.
QString setAttr(QString tag, const QString& name, const QString& value) {
    const QRegularExpression re(
        QStringLiteral("\\s%1\\s*=\\s*\"[^\"]*\"").arg(QRegularExpression::escape(name)));
    const QString repl = QStringLiteral(" %1=\"%2\"").arg(name, value);
    if (re.match(tag).hasMatch()) return tag.replace(re, repl);
    const int end = tag.endsWith(QLatin1String("/>")) ? int(tag.size()) - 2 : int(tag.size()) - 1;
    tag.insert(end, repl);
    return tag;
}

QString removeAttr(QString tag, const QString& name) {
    const QRegularExpression re(
        QStringLiteral("\\s%1\\s*=\\s*\"[^\"]*\"").arg(QRegularExpression::escape(name)));
    return tag.remove(re);
}

// Works character by character in one pass, so the "&" of an entity it has just written is not
// escaped again.
QString escapeXml(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
                c != QLatin1Char('\r'))
                break; // not allowed in XML 1.0
            out += c;
        }
    }
    return out;
}

// Reads the leading letters as a base-26 number with A as 1, then makes it zero-based: "AB12"
// gives 1 × 26 + 2 - 1 = 27. A reference without letters gives -1.
int columnIndex(const QString& ref) {
    int col = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter())
        col = col * 26 + (ref[i++].toUpper().unicode() - 'A' + 1);
    return col - 1;
}

// Targets are relative to the folder of the part that names them: from "xl/workbook.xml",
// "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and "../a.xml" becomes "a.xml". One
// with a leading slash counts from the package root, and ".." at the root is ignored.
QString resolveTarget(const QString& base, const QString& target) {
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    QStringList parts = base.split(QLatin1Char('/'));
    parts.removeLast();
    for (const QString& p : target.split(QLatin1Char('/'))) {
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty()) parts.removeLast();
        } else if (p != QLatin1String(".")) {
            parts.append(p);
        }
    }
    return parts.join(QLatin1Char('/'));
}

} // namespace

// The rows of a sheetData section: start tag and the cells' raw XML by column.
struct SheetRow {
    // Kept in its open form, ending in ">", because changedParts() adds a closing tag to every
    // row. An empty one marks a row setCell() has just created.
    QString startTag;
    // Keyed by zero-based column. The map's order is the order of writing, and the format wants
    // the cells of a row in ascending columns.
    std::map<int, QString> cells;
    QString tail; // anything in the row that is not a cell (extLst)
};

struct SheetData {
    // The namespace prefix with its colon, such as "x:", or empty. New rows and cells need the
    // same one to belong to the sheet's namespace.
    QString prefix;
    // Offsets into the text kept in Edits::texts; they hold as long as that text is left
    // unchanged.
    int begin = -1, end = -1; // the section's content in the part text
    std::map<int, SheetRow> rows;
    bool selfClosing = false;
};

namespace {

QString unescapeXml(QStringView s) {
    if (!s.contains(QLatin1Char('&'))) return s.toString();
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('&')) {
            out += s[i];
            continue;
        }
        const qsizetype end = s.indexOf(QLatin1Char(';'), i);
        // An "&" with no ";" within the next 10 characters is taken as plain text rather than as
        // the start of an entity.
        if (end < 0 || end - i > 10) {
            out += s[i];
            continue;
        }
        const QStringView e = s.mid(i + 1, end - i - 1);
        if (e == u"amp")
            out += QLatin1Char('&');
        else if (e == u"lt")
            out += QLatin1Char('<');
        else if (e == u"gt")
            out += QLatin1Char('>');
        else if (e == u"quot")
            out += QLatin1Char('"');
        else if (e == u"apos")
            out += QLatin1Char('\'');
        else if (e.startsWith(u"#x"))
            out += QChar(char16_t(e.mid(2).toUInt(nullptr, 16)));
        else if (e.startsWith(u"#"))
            out += QChar(char16_t(e.mid(1).toUInt()));
        else
            out += s.mid(i, end - i + 1);
        i = end;
    }
    return out;
}

// The text of a string item (<si> or <is>): every <t> of it, rich runs included, phonetic ones not.
QString itemText(QStringView xml) {
    // Phonetic runs are matched as well, though they are not wanted: a match swallows the whole
    // <rPh> element, so the <t> inside it is not found on its own.
    static const QRegularExpression t(
        QStringLiteral("<((?:\\w+:)?)(t|rPh)(?:\\s[^>]*)?(?:/>|>(.*?)</\\1\\2>)"),
        QRegularExpression::DotMatchesEverythingOption);
    QString out;
    for (auto it = t.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(2) == QLatin1String("t")) out += unescapeXml(m.capturedView(3));
    }
    return out;
}

// The formula text moved by (rows, cols) as a spreadsheet program moves a formula it copies: every
// reference without "$" follows, one that would leave the sheet becomes #REF!; texts in quotes and
// names of functions and sheets are left alone.
QString movedFormula(const QString& f, int rows, int cols) {
    static const QRegularExpression ref(QStringLiteral("(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7})"));
    QString out;
    out.reserve(f.size() + 8);
    const auto wordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
    };
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // a text, or a quoted sheet name: to its closing quote (doubled quotes inside)
            qsizetype j = i + 1;
            // Two quotes in a row are one quote inside the text, so the scan steps over both and
            // stops at a single one.
            while (j < f.size() && !(f[j] == c && (j + 1 >= f.size() || f[j + 1] != c)))
                j += f[j] == c ? 2 : 1;
            out += QStringView(f).mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // The character after a word is copied alone: in "SUM(A1" the parenthesis goes by itself,
        // and A1 is then tried as a reference.
        if (i > 0 && wordChar(f[i - 1])) {
            out += c;
            ++i;
            continue;
        }
        const auto m =
            ref.match(f, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        const qsizetype end = m.hasMatch() ? m.capturedEnd() : -1;
        // What looks like a reference may be part of something longer. "LOG10(" matches as column
        // LOG, row 10, but the parenthesis shows it to be a function.
        if (!m.hasMatch() || (end < f.size() && (wordChar(f[end]) || f[end] == QLatin1Char('(')))) {
            // a name or a function: copied whole
            qsizetype j = i + 1;
            while (j < f.size() && wordChar(f[j]))
                ++j;
            out += QStringView(f).mid(i, j - i);
            i = j;
            continue;
        }
        int col = 0;
        for (const QChar l : m.capturedView(2))
            col = col * 26 + (l.toUpper().unicode() - 'A' + 1);
        --col;
        int row = m.captured(4).toInt() - 1;
        // A "$" fixes its own part only. B$3 moved by 2 rows and 1 column becomes C$3: the column
        // follows, the row stays.
        if (m.captured(1).isEmpty()) col += cols;
        if (m.captured(3).isEmpty()) row += rows;
        // The sheet's limits, zero-based: 1048576 rows and 16384 columns.
        if (row < 0 || col < 0 || row > 1048575 || col > 16383) {
            out += QLatin1String("#REF!");
        } else {
            const QString name = XlsxPackage::cellName(row, col);
            // The new name is split where its digits begin, so that each "$" goes back in front of
            // its own part.
            const qsizetype digits = name.indexOf(QRegularExpression(QStringLiteral("[0-9]")));
            out += m.captured(1) + name.left(digits) + m.captured(3) + name.mid(digits);
        }
        i = end;
    }
    return out;
}

// Splits the section into rows and raw cells in one pass over its tags. cellStart tells whether
// the scan is inside a cell, row whether it is inside a row, and tailStart where a row's other
// content began. Cell contents are not interpreted; they are kept as text, so what is not edited
// is written back as it was.
SheetData parseSheetData(const QString& xml) {
    SheetData sd;
    static const QRegularExpression open(QStringLiteral("<((?:\\w+:)?)sheetData(\\s[^>]*)?(/?)>"));
    const auto m = open.match(xml);
    if (!m.hasMatch()) throw XlsError(QStringLiteral("Registrul .xlsx are o foaie fara celule."));
    sd.prefix = m.captured(1);
    sd.begin = int(m.capturedEnd());
    if (m.captured(3) == QLatin1String("/")) {
        sd.selfClosing = true;
        // With no content, begin and end both lie just after the tag, and changedParts() replaces
        // the tag itself.
        sd.end = sd.begin;
        return sd;
    }
    const QString close = QStringLiteral("</%1sheetData>").arg(sd.prefix);
    sd.end = int(xml.indexOf(close, sd.begin));
    if (sd.end < 0) throw XlsError(QStringLiteral("Registrul .xlsx are o foaie deteriorata."));
    const QString body = xml.mid(sd.begin, sd.end - sd.begin);
    static const QRegularExpression tag(QStringLiteral("<(/?)((?:\\w+:)?)(\\w+)([^>]*?)(/?)>"));
    auto it = tag.globalMatch(body);
    int nextRow = 0;
    SheetRow* row = nullptr;
    int cellStart = -1, cellDepth = 0, nextCol = 0, tailStart = -1;
    while (it.hasNext()) {
        const auto t = it.next();
        const bool closing = !t.captured(1).isEmpty(), empty = !t.captured(5).isEmpty();
        const QString name = t.captured(3);
        if (cellStart >= 0) {
            // A cell ends at the closing "c" met at depth 0; elements inside it, such as <f> and
            // <v>, raise and lower the depth in pairs.
            if (name == QLatin1String("c") && closing && cellDepth == 0) {
                const QString raw = body.mid(cellStart, t.capturedEnd() - cellStart);
                const QString ref = attr(raw.left(raw.indexOf(QLatin1Char('>')) + 1), QStringLiteral("r"));
                // The reference is optional in the format: a cell without one stands right after
                // the cell before it, so one following C lands in D.
                const int col = ref.isEmpty() ? nextCol : columnIndex(ref);
                row->cells[col] = raw;
                nextCol = col + 1;
                cellStart = -1;
            } else if (!empty) {
                cellDepth += closing ? -1 : 1;
            }
            continue;
        }
        if (name == QLatin1String("row") && !closing) {
            const QString r = attr(t.captured(0), QStringLiteral("r"));
            // Row numbers count from 1 in the file and from 0 here. A row without a number follows
            // the one before it.
            const int index = r.isEmpty() ? nextRow : r.toInt() - 1;
            nextRow = index + 1;
            row = &sd.rows[index];
            row->startTag = t.captured(0);
            nextCol = 0;
            tailStart = -1;
            if (empty) {
                // An empty row is turned into an open tag, to fit the closing tag written later.
                // It has no closing tag of its own in the text, so row is reset at once.
                row->startTag.replace(QRegularExpression(QStringLiteral("\\s*/>$")), QStringLiteral(">"));
                row = nullptr;
            }
        } else if (name == QLatin1String("row") && closing) {
            if (row && tailStart >= 0) row->tail = body.mid(tailStart, t.capturedStart() - tailStart);
            row = nullptr;
        } else if (row && name == QLatin1String("c") && !closing) {
            if (empty) {
                const QString ref = attr(t.captured(0), QStringLiteral("r"));
                const int col = ref.isEmpty() ? nextCol : columnIndex(ref);
                row->cells[col] = t.captured(0);
                nextCol = col + 1;
            } else {
                cellStart = int(t.capturedStart());
                cellDepth = 0;
            }
        } else if (row && tailStart < 0 && !closing) {
            // Marks the first element in the row that is not a cell; the text from there to the
            // row's end becomes the tail and is written back after the cells.
            tailStart = int(t.capturedStart());
        }
    }
    return sd;
}

} // namespace

// Tests the zip signature alone, so any zip file with entries passes; whether it holds a workbook
// is found out in read().
bool XlsxPackage::looksLikeXlsx(const QByteArray& bytes) {
    return bytes.startsWith("PK\x03\x04");
}

// The inverse of columnIndex(), with the row added. There is no zero digit, hence the -1 at each
// step: column 27 gives 'B', then 27 / 26 - 1 = 0 gives 'A', so row 0 is "AB1". The column must
// not be negative.
QString XlsxPackage::cellName(int row, int col) {
    QString s;
    int c = col;
    do {
        s.prepend(QChar('A' + c % 26));
        c = c / 26 - 1;
    } while (c >= 0);
    return s + QString::number(row + 1);
}

XlsxPackage XlsxPackage::load(const QString& path) {
    try {
        return read(path);
    } catch (const std::bad_alloc&) {
        throw XlsError(
            QStringLiteral("Fisierul %1 nu este un registru .xlsx care poate fi citit.").arg(path));
    }
}

XlsxPackage XlsxPackage::read(const QString& path) {
    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> z(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err));
    if (!z)
        throw XlsError(
            QStringLiteral("Fisierul %1 nu este un registru .xlsx care poate fi citit.").arg(path));
    XlsxPackage p;
    p.source_ = path;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    quint64 total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(z.get(), zip_uint64_t(i), 0);
        if (!name) continue;
        const QString entry = QString::fromUtf8(name);
        // Pictures and other binary parts are not loaded; they reach the saved file because save()
        // starts from a copy of the source.
        if (entry.endsWith(QLatin1String(".xml")) || entry.endsWith(QLatin1String(".rels")))
            p.original_.insert(entry, readEntry(z.get(), zip_uint64_t(i), name, &total));
    }
    const QString workbook = QStringLiteral("xl/workbook.xml");
    if (!p.original_.contains(workbook))
        throw XlsError(QStringLiteral("Fisierul %1 nu este un registru .xlsx.").arg(path));
    const QString wb = QString::fromUtf8(p.original_.value(workbook));
    const QString rels = QString::fromUtf8(p.original_.value(QStringLiteral("xl/_rels/workbook.xml.rels")));
    QMap<QString, QString> targets;
    static const QRegularExpression relRe(QStringLiteral("<(?:\\w+:)?Relationship\\s[^>]*>"));
    for (auto it = relRe.globalMatch(rels); it.hasNext();) {
        const QString tag = it.next().captured(0);
        targets.insert(attr(tag, QStringLiteral("Id")),
                       resolveTarget(workbook, attr(tag, QStringLiteral("Target"))));
        // The shared strings are found by the relationship's type, as the part may have another
        // name.
        if (attr(tag, QStringLiteral("Type")).endsWith(QLatin1String("/sharedStrings")))
            p.sharedStringsPath_ = resolveTarget(workbook, attr(tag, QStringLiteral("Target")));
    }
    static const QRegularExpression sheetRe(QStringLiteral("<(?:\\w+:)?sheet\\s[^>]*>"));
    for (auto it = sheetRe.globalMatch(wb); it.hasNext();) {
        const QString tag = it.next().captured(0);
        // The relationship id carries a namespace prefix, usually "r:", which may differ from file
        // to file, so any prefix is accepted.
        static const QRegularExpression rid(QStringLiteral("\\s(?:\\w+:)?id\\s*=\\s*\"([^\"]*)\""));
        const QString id = rid.match(tag).captured(1);
        const QString target = targets.value(id);
        // A sheet whose part is not in the package is passed over, so the sheet indexes used by
        // the other methods count the sheets kept here, not those named in the workbook.
        if (target.isEmpty() || !p.original_.contains(target)) continue;
        p.sheets_.append({attr(tag, QStringLiteral("name")), target});
    }
    if (p.sheets_.isEmpty())
        throw XlsError(QStringLiteral("Fisierul %1 nu are nici o foaie de calcul.").arg(path));
    // With the path cleared, setText() writes its texts inside the cells instead of into a list
    // that does not exist.
    if (!p.original_.contains(p.sharedStringsPath_)) p.sharedStringsPath_.clear();
    return p;
}

QString XlsxPackage::sheetName(int index) const {
    return sheets_.value(index).name;
}

// The state behind the const methods: since it is reached through a pointer, sheetData() and
// sharedStrings() can fill it on demand. changedParts() and droppedParts() treat every sheet held
// here as edited, including one that only textCells() has asked for.
struct XlsxPackage::Edits {
    std::map<int, SheetData> sheets; // parsed on the first edit of each sheet
    std::map<int, QString> texts;    // the parts' text
    // Texts to be added after the file's own: entry i gets the index sharedCount + i.
    QStringList newStrings;
    QStringList shared; // the texts of the shared-strings part, read on the first need
    bool sharedRead = false;
    // The number of strings in the file's list, or -1 until setText() first counts them.
    int sharedCount = -1;
    // Cells set to a shared text, repeats included; the list's count attribute grows by this much.
    int addedReferences = 0;
    QMap<QString, int> added;
};

XlsxPackage::XlsxPackage() : edits_(std::make_shared<Edits>()) {}

// Replaces one cell's XML and keeps its style. inner must be finished, escaped XML; an empty one
// gives an empty cell without a type. A number set at B3 over a cell of style 5 becomes <c r="B3"
// s="5"><v>2.5</v></c>. Row and column count from 0.
void XlsxPackage::setCell(int sheet, int row, int col, const QString& type, const QString& inner) {
    if (sheet < 0 || sheet >= sheets_.size())
        throw XlsError(QStringLiteral("Registrul nu are foaia %1.").arg(sheet + 1));
    if (row < 0 || row > 1048575 || col < 0 || col > 16383)
        throw XlsError(
            QStringLiteral("Celula (%1, %2) este in afara foii de calcul.").arg(row + 1).arg(col + 1));
    SheetData& sd = sheetData(sheet);
    const QString& p = sd.prefix;
    const QString ref = cellName(row, col);
    SheetRow& r = sd.rows[row];
    if (r.startTag.isEmpty()) r.startTag = QStringLiteral("<%1row r=\"%2\">").arg(p).arg(row + 1);
    QString style;
    const auto old = r.cells.find(col);
    // Has to run before the cell is replaced, because the shared formula is read from the old
    // text.
    if (old != r.cells.end()) expandSharedFormula(sd, row, col, old->second);
    if (old != r.cells.end()) {
        const QString s =
            attr(old->second.left(old->second.indexOf(QLatin1Char('>')) + 1), QStringLiteral("s"));
        if (!s.isEmpty()) style = QStringLiteral(" s=\"%1\"").arg(s);
    } else {
        // A new cell may lie outside the column range named in the row's spans. The attribute is
        // optional, so it is dropped rather than worked out again.
        r.startTag = removeAttr(r.startTag, QStringLiteral("spans"));
    }
    const QString t = type.isEmpty() ? QString() : QStringLiteral(" t=\"%1\"").arg(type);
    r.cells[col] = inner.isEmpty()
                       ? QStringLiteral("<%1c r=\"%2\"%3/>").arg(p, ref, style)
                       : QStringLiteral("<%1c r=\"%2\"%3%4>%5</%1c>").arg(p, ref, style, t, inner);
}

// A cell about to be written over may hold the formula that other cells share (filled down in
// Calc or Excel, the others only naming it): each of them gets the formula moved to its own place
// as an ordinary formula, so that none is left pointing at nothing.
void XlsxPackage::expandSharedFormula(SheetData& sd, int row, int col, const QString& raw) {
    static const QRegularExpression master(QStringLiteral("<((?:\\w+:)?)f(\\s[^>]*)>(.*?)</\\1f>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    const auto m = master.match(raw);
    // Only the cell that holds the shared formula's text and its range has anything to pass on. An
    // ordinary formula, or a cell that merely names a shared one, can be overwritten without
    // touching others.
    if (!m.hasMatch() || attr(m.captured(2), QStringLiteral("t")) != QLatin1String("shared")) return;
    const QString si = attr(m.captured(2), QStringLiteral("si"));
    if (si.isEmpty() || attr(m.captured(2), QStringLiteral("ref")).isEmpty()) return;
    // Left in its escaped form, since it goes back into XML as it is.
    const QString formula = m.captured(3);
    static const QRegularExpression follower(QStringLiteral("<((?:\\w+:)?)f(\\s[^>]*?)(?:/>|></\\1f>)"));
    // The whole sheet is searched by the shared index instead of relying on the range the formula
    // declares.
    for (auto& [r, rw] : sd.rows)
        for (auto& [c, cell] : rw.cells) {
            if (r == row && c == col) continue;
            const auto f = follower.match(cell);
            if (!f.hasMatch() || attr(f.captured(2), QStringLiteral("t")) != QLatin1String("shared") ||
                attr(f.captured(2), QStringLiteral("si")) != si)
                continue;
            // The move is the distance between the two cells. With A2*2 held in C2, the cell C5 is
            // 3 rows down and gets A5*2. Its old cached value stays for now and goes in
            // changedParts().
            cell.replace(
                f.capturedStart(), f.capturedLength(),
                QStringLiteral("<%1f>%2</%1f>").arg(f.captured(1), movedFormula(formula, r - row, c - col)));
        }
}

// save() deletes what is named here and changedParts() removes the mentions of it. Both ask this
// method, so the two stay in step.
QStringList XlsxPackage::droppedParts() const {
    // the calculation chain lists formula cells by place; once cells are written it may name a cell
    // that holds a value now, which Excel calls a damaged file: it goes, and Excel makes it anew
    if (edits_->sheets.empty() || !original_.contains(QStringLiteral("xl/calcChain.xml"))) return {};
    return {QStringLiteral("xl/calcChain.xml")};
}

// Parses a sheet on first use and keeps it. The reference stays valid while other sheets are
// added, as map elements do not move. The index is not checked here, so callers have to do it.
SheetData& XlsxPackage::sheetData(int sheet) const {
    auto found = edits_->sheets.find(sheet);
    if (found == edits_->sheets.end()) {
        const QString xml = QString::fromUtf8(original_.value(sheets_[sheet].path));
        found = edits_->sheets.emplace(sheet, parseSheetData(xml)).first;
        // The text is kept unchanged because the offsets in SheetData point into it.
        edits_->texts[sheet] = xml;
    }
    return found->second;
}

const QStringList& XlsxPackage::sharedStrings() const {
    Edits& e = *edits_;
    if (!e.sharedRead) {
        e.sharedRead = true;
        const QString sst = QString::fromUtf8(original_.value(sharedStringsPath_));
        // The pattern takes an empty <si/> too: a cell names a string by its position, and
        // skipping one would shift all those after it.
        static const QRegularExpression si(
            QStringLiteral("<((?:\\w+:)?)si(?:\\s[^>]*)?(?:/>|>(.*?)</\\1si>)"),
            QRegularExpression::DotMatchesEverythingOption);
        for (auto it = si.globalMatch(sst); it.hasNext();)
            e.shared.append(itemText(it.next().capturedView(2)));
    }
    return e.shared;
}

QList<TextCell> XlsxPackage::textCells(int sheet) const {
    QList<TextCell> out;
    if (sheet < 0 || sheet >= sheets_.size()) return out;
    const SheetData& sd = sheetData(sheet);
    for (const auto& [row, rw] : sd.rows)
        for (const auto& [col, raw] : rw.cells) {
            const int tagEnd = int(raw.indexOf(QLatin1Char('>')));
            const QString type = attr(raw.left(tagEnd + 1), QStringLiteral("t"));
            // The plain search comes first, so cells without "<f" never reach the regular
            // expression.
            if (raw.contains(QLatin1String("<f")) &&
                raw.contains(QRegularExpression(QStringLiteral("<(\\w+:)?f[\\s>/]"))))
                continue; // a formula's result is no text of the template
            if (type == QLatin1String("inlineStr")) {
                out.append({row, col, itemText(QStringView(raw).mid(tagEnd + 1))});
            } else if (type == QLatin1String("s")) {
                static const QRegularExpression v(QStringLiteral("<(?:\\w+:)?v>\\s*(\\d+)\\s*<"));
                const auto m = v.match(raw);
                if (!m.hasMatch()) continue;
                const int index = m.captured(1).toInt();
                const QStringList& shared = sharedStrings();
                // Indexes past the file's own list belong to texts setText() has added: with 40
                // strings in the file, index 41 is newStrings[1].
                const Edits& e = *edits_;
                if (index < shared.size())
                    out.append({row, col, shared.at(index)});
                else if (e.sharedCount >= 0 && index - e.sharedCount < e.newStrings.size())
                    out.append({row, col, e.newStrings.at(index - e.sharedCount)});
            }
        }
    return out;
}

// Writes the fewest digits that read back as the same double, with a decimal point whatever the
// locale. No type is given, which in the format means a number.
void XlsxPackage::setNumber(int sheet, int row, int col, double value) {
    setCell(sheet, row, col, QString(),
            QStringLiteral("<v>%1</v>").arg(QString::number(value, 'g', QLocale::FloatingPointShortest)));
}

// The cell stays, with its style; its content and type go. A cell that was not there is created
// empty.
void XlsxPackage::setBlank(int sheet, int row, int col) {
    setCell(sheet, row, col, QString(), QString());
}

// Puts the text into the shared list when the package has one, and otherwise into the cell itself.
// With 40 strings in the file, setting "X", "Y" and "X" gives the indexes 40, 41 and 40, two new
// strings and three added references.
void XlsxPackage::setText(int sheet, int row, int col, const QString& text) {
    if (sharedStringsPath_.isEmpty()) {
        setCell(sheet, row, col, QStringLiteral("inlineStr"),
                QStringLiteral("<is><t xml:space=\"preserve\">%1</t></is>").arg(escapeXml(text)));
        return;
    }
    Edits& e = *edits_;
    // The count is needed before the first index is given out, since the new strings are numbered
    // after the file's own.
    if (e.sharedCount < 0) {
        static const QRegularExpression si(QStringLiteral("<(?:\\w+:)?si[\\s>/]"));
        const QString sst = QString::fromUtf8(original_.value(sharedStringsPath_));
        e.sharedCount = 0;
        for (auto it = si.globalMatch(sst); it.hasNext(); it.next())
            ++e.sharedCount;
    }
    // Looks among the texts added so far and not among the file's own, so a text the file already
    // holds is added once more.
    int index = e.added.value(text, -1);
    if (index < 0) {
        index = e.sharedCount + int(e.newStrings.size());
        e.newStrings.append(text);
        e.added.insert(text, index);
    }
    ++e.addedReferences;
    setCell(sheet, row, col, QStringLiteral("s"), QStringLiteral("<v>%1</v>").arg(index));
}

// Formula cells lose their cached results: a reader that trusts cached values (LibreOffice
// does, for packages it wrote itself) has to calculate them.
static QString dropCachedResults(const QString& xml) {
    static const QRegularExpression data(QStringLiteral("<((?:\\w+:)?)sheetData[\\s>]"));
    const auto dm = data.match(xml);
    if (!dm.hasMatch()) return xml;
    const QString p = dm.captured(1);
    const QString open = QLatin1Char('<') + p + QLatin1Char('c'),
                  close = QStringLiteral("</") + p + QStringLiteral("c>");
    const QString formula = QLatin1Char('<') + p + QLatin1Char('f');
    static const QRegularExpression value(QStringLiteral("<((?:\\w+:)?)v>[^<]*</\\1v>|<(?:\\w+:)?v/>"));
    QString out;
    out.reserve(xml.size());
    int last = 0, at = int(dm.capturedEnd());
    while ((at = int(xml.indexOf(open, at))) >= 0) {
        const int next = at + int(open.size());
        // "<c" also begins names such as <conditionalFormatting>, so the tag counts as a cell only
        // if white space or ">" follows.
        if (next >= xml.size() || !(xml[next].isSpace() || xml[next] == QLatin1Char('>'))) {
            at = next;
            continue;
        }
        const int tagEnd = int(xml.indexOf(QLatin1Char('>'), next));
        if (tagEnd < 0) break;
        // A cell closed in its own tag has no content, so it has no result to drop.
        if (xml[tagEnd - 1] == QLatin1Char('/')) {
            at = tagEnd;
            continue;
        }
        const int end = int(xml.indexOf(close, tagEnd));
        if (end < 0) break;
        const QStringView inner = QStringView(xml).mid(tagEnd + 1, end - tagEnd - 1);
        if (inner.contains(formula)) {
            QString c = inner.toString();
            c.remove(value);
            // The text is copied in stretches: everything up to the cell's content, then the
            // content without its value. last then stands at the closing tag, which goes out with
            // the next stretch. If no formula is found, the text comes back unchanged.
            out += QStringView(xml).mid(last, tagEnd + 1 - last);
            out += c;
            last = end;
        }
        at = end + int(close.size());
    }
    out += QStringView(xml).mid(last);
    return out;
}

// Builds the new bytes of each part that differs, keyed by its path in the package. It changes
// neither the original parts nor the edits, so it can be called again after further edits.
QMap<QString, QByteArray> XlsxPackage::changedParts() const {
    QMap<QString, QByteArray> out;
    const Edits& e = *edits_;
    // Once any sheet is edited, formulas on the other sheets may depend on it, so they lose their
    // cached results too. A sheet where nothing was dropped is left out of the result.
    for (int index = 0; !e.sheets.empty() && index < sheets_.size(); ++index) {
        const auto found = e.sheets.find(index);
        if (found != e.sheets.end()) continue;
        const QString xml = QString::fromUtf8(original_.value(sheets_[index].path));
        const QString dropped = dropCachedResults(xml);
        if (dropped != xml) out.insert(sheets_[index].path, dropped.toUtf8());
    }
    for (const auto& [index, sd] : e.sheets) {
        QString xml = e.texts.at(index);
        const QString& p = sd.prefix;
        QString body;
        int minRow = -1, maxRow = -1, minCol = -1, maxCol = -1;
        for (const auto& [row, rw] : sd.rows) {
            // The range covers rows with cells; a row kept only for its height or style does not
            // widen it. Rows and columns come in ascending order, so the last row seen is the
            // greatest.
            if (!rw.cells.empty()) {
                if (minRow < 0) minRow = row;
                maxRow = row;
                minCol = minCol < 0 ? rw.cells.begin()->first : qMin(minCol, rw.cells.begin()->first);
                maxCol = qMax(maxCol, rw.cells.rbegin()->first);
            }
            body += rw.startTag;
            for (const auto& [c, raw] : rw.cells)
                body += raw;
            body += rw.tail;
            body += QStringLiteral("</%1row>").arg(p);
        }
        if (sd.selfClosing) {
            // begin lies just after the empty tag, so the nearest "<" before it is where that tag
            // starts. The whole tag gives way to an open and a closing one around the new rows.
            const int tagStart = int(xml.lastIndexOf(QLatin1Char('<'), sd.begin - 1));
            xml.replace(tagStart, sd.begin - tagStart,
                        QStringLiteral("<%1sheetData>%2</%1sheetData>").arg(p, body));
        } else {
            xml.replace(sd.begin, sd.end - sd.begin, body);
        }
        // With no cells left the dimension stays as it was. Otherwise it becomes a single
        // reference such as B2, or a range such as A1:F20. It is searched for afresh, since the
        // text has already changed.
        if (minRow >= 0) {
            static const QRegularExpression dim(QStringLiteral("<((?:\\w+:)?)dimension\\s[^>]*/>"));
            const QString range =
                minRow == maxRow && minCol == maxCol
                    ? cellName(minRow, minCol)
                    : cellName(minRow, minCol) + QLatin1Char(':') + cellName(maxRow, maxCol);
            const auto m = dim.match(xml);
            if (m.hasMatch())
                xml.replace(m.capturedStart(), m.capturedLength(),
                            setAttr(m.captured(0), QStringLiteral("ref"), range));
        }
        out.insert(sheets_[index].path, dropCachedResults(xml).toUtf8());
    }
    if (!e.newStrings.isEmpty() || e.addedReferences) {
        QString sst = QString::fromUtf8(original_.value(sharedStringsPath_));
        static const QRegularExpression close(QStringLiteral("</((?:\\w+:)?)sst>"));
        const auto m = close.match(sst);
        if (!m.hasMatch()) throw XlsError(QStringLiteral("Registrul .xlsx are lista de texte deteriorata."));
        const QString p = m.captured(1);
        QString add;
        for (const QString& t : e.newStrings)
            add += QStringLiteral("<%1si><%1t xml:space=\"preserve\">%2</%1t></%1si>").arg(p, escapeXml(t));
        // The new strings go in at the very end, so the indexes in existing cells still name the
        // same texts.
        sst.insert(m.capturedStart(), add);
        static const QRegularExpression head(QStringLiteral("<(?:\\w+:)?sst(\\s[^>]*)?>"));
        const auto h = head.match(sst);
        if (h.hasMatch()) {
            QString tag = h.captured(0);
            // Both counts are optional and are updated only where the file has them: count is the
            // number of cells using strings, uniqueCount the number of strings in the list.
            if (!attr(tag, QStringLiteral("count")).isEmpty())
                tag =
                    setAttr(tag, QStringLiteral("count"),
                            QString::number(attr(tag, QStringLiteral("count")).toInt() + e.addedReferences));
            if (!attr(tag, QStringLiteral("uniqueCount")).isEmpty())
                tag = setAttr(tag, QStringLiteral("uniqueCount"),
                              QString::number(e.sharedCount + int(e.newStrings.size())));
            sst.replace(h.capturedStart(), h.capturedLength(), tag);
        }
        out.insert(sharedStringsPath_, sst.toUtf8());
    }
    if (!droppedParts().isEmpty()) {
        // the chain's mentions go with it
        static const QRegularExpression override(
            QStringLiteral("<(?:\\w+:)?Override\\s[^>]*calcChain[^>]*/>"));
        static const QRegularExpression rel(
            QStringLiteral("<(?:\\w+:)?Relationship\\s[^>]*calcChain[^>]*/>"));
        // Both the content type entry and the relationship have to go, or the package would name a
        // part that save() deletes.
        for (const auto& [part, re] : {std::pair{QStringLiteral("[Content_Types].xml"), &override},
                                       std::pair{QStringLiteral("xl/_rels/workbook.xml.rels"), &rel}}) {
            if (!original_.contains(part)) continue;
            QString xml = QString::fromUtf8(original_.value(part));
            if (xml.contains(*re)) out.insert(part, xml.remove(*re).toUtf8());
        }
    }
    if (!e.sheets.empty()) {
        // values changed: the workbook recalculates when it is opened
        QString wb = QString::fromUtf8(original_.value(QStringLiteral("xl/workbook.xml")));
        static const QRegularExpression calc(QStringLiteral("<((?:\\w+:)?)calcPr(\\s[^>]*)?/>"));
        const auto cm = calc.match(wb);
        if (cm.hasMatch()) {
            wb.replace(cm.capturedStart(), cm.capturedLength(),
                       setAttr(cm.captured(0), QStringLiteral("fullCalcOnLoad"), QStringLiteral("1")));
        } else {
            static const QRegularExpression after(
                QStringLiteral("</(?:\\w+:)?definedNames>|</(?:\\w+:)?sheets>"));
            QRegularExpressionMatch am;
            // Runs on to the last match, because the format wants calcPr after definedNames when
            // there is one and after sheets otherwise.
            for (auto it = after.globalMatch(wb); it.hasNext();)
                am = it.next();
            if (am.hasMatch()) {
                // The new element takes the prefix of the tag it follows, so that it falls in the
                // same namespace.
                const QString prefix =
                    QRegularExpression(QStringLiteral("</(\\w+:)?")).match(am.captured(0)).captured(1);
                wb.insert(am.capturedEnd(), QStringLiteral("<%1calcPr fullCalcOnLoad=\"1\"/>").arg(prefix));
            }
        }
        out.insert(QStringLiteral("xl/workbook.xml"), wb.toUtf8());
    }
    return out;
}

// Writes the source's bytes to a working file, changes the parts there through libzip and commits
// at the end. Any failure throws before the commit.
void XlsxPackage::save(const QString& path) const {
    const auto cannotWrite = [&] {
        return XlsError(QStringLiteral("Fisierul %1 nu poate fi scris.").arg(path));
    };
    // everything that can fail on the parts first, before any file is touched
    const QMap<QString, QByteArray> changed = changedParts();
    const QStringList dropped = droppedParts();
    // the package is made beside path and put there whole
    OutputFile out(path);
    if (!out.open()) throw cannotWrite();
    {
        QFile in(source_);
        if (!in.open(QIODevice::ReadOnly)) throw cannotWrite();
        const QByteArray bytes = in.readAll();
        // A short write counts as a failure. The file is flushed and closed before libzip opens it
        // by name, so that libzip finds all the bytes.
        if (out.file().write(bytes) != bytes.size() || !out.file().flush()) throw cannotWrite();
        out.file().close();
    }
    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> z(zip_open(QFile::encodeName(out.partPath()).constData(), 0, &err));
    if (!z) throw cannotWrite();
    for (const QString& part : dropped) {
        const zip_int64_t index = zip_name_locate(z.get(), part.toUtf8().constData(), 0);
        // A part that is not in the archive is no error; there is nothing to delete.
        if (index >= 0 && zip_delete(z.get(), zip_uint64_t(index)) != 0) throw cannotWrite();
    }
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        const zip_int64_t index = zip_name_locate(z.get(), name.constData(), 0);
        // libzip does not copy the buffer and reads it in zip_close, so changed has to live until
        // then. The final 0 tells it not to free the memory.
        zip_source_t* src =
            zip_source_buffer(z.get(), it.value().constData(), zip_uint64_t(it.value().size()), 0);
        const bool ok = src && (index >= 0 ? zip_file_replace(z.get(), zip_uint64_t(index), src, 0) == 0
                                           : zip_file_add(z.get(), name.constData(), src, 0) >= 0);
        if (!ok) {
            // The archive takes over the source only when the call succeeds; after a failure it is
            // still ours to free.
            if (src) zip_source_free(src);
            throw cannotWrite();
        }
        // Looked up again, because a part that has just been added had no index before.
        zip_set_file_compression(z.get(), zip_uint64_t(zip_name_locate(z.get(), name.constData(), 0)),
                                 ZIP_CM_DEFLATE, 9);
    }
    // The changes are really written here. If it fails, z still owns the archive, and ZipCloser
    // discards it.
    if (zip_close(z.get()) != 0) throw cannotWrite();
    z.release(); // closed: nothing left to discard
    if (!out.commit()) throw cannotWrite();
}

} // namespace fx::xls
