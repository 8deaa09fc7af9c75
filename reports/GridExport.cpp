/*
 * Turns a grid's title, date, column titles and rows into the bytes of a file format or into
 * clipboard text. exportGrid picks one builder per format, and each builder starts with
 * gridHeaderLine, then the titles, then the rows. isNumber decides in all of them whether a cell
 * is treated as a number or as text, and gridCellText gives the text form. The aligned, RTF, DIF,
 * SYLK and Excel builders take the number of titles as the number of columns and drop cells beyond
 * it, while HTML and the separated text write each row at its own length. HTML and the text
 * formats are UTF-8; RTF, DIF and SYLK go through cp1250.
 */
#include "reports/GridExport.h"

#include "base/Cp1250.h"
#include "reports/xls/Workbook.h"
#include "reports/xls/XlsError.h"
#include "store/ProgramFolders.h"

#include <QLocale>

#include <algorithm>

namespace fx {

namespace {

// The UTF-8 byte order mark. exportGrid puts it before the text, CSV and tab files only; the
// clipboard text must stay without it, and HTML names its charset in a meta tag instead.
const QByteArray kBom("\xEF\xBB\xBF");
// Counted from 0, with row 1 left blank between the header line and the titles. Excel and SYLK
// place cells by these numbers; dif() writes its rows in sequence and must produce the same three
// leading rows.
constexpr int kHeaderRow = 0, kTitleRow = 2, kFirstDataRow = 3; // the rows of the sheet formats

// A null value of a numeric type is not a number here, so it takes the text path and comes out as
// an empty cell instead of 0.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return !v.isNull();
    default:
        return false;
    }
}

// Expects a value that passed isNumber. The type decides the form, not the amount: a double 3
// gives "3.00", an int 3 gives "3". The C locale keeps "." as decimal point whatever the system's
// settings are.
QString numberText(const QVariant& v) {
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QLocale::c().toString(v.toDouble(), 'f', 2);
    return QString::number(v.toLongLong());
}

// the text of a cell on one line
QString flat(const QVariant& v) {
    // Line breaks and tabs would split a record or shift the columns in the line-based formats.
    // Each character is replaced on its own, so a CR LF pair becomes two blanks.
    QString t = gridCellText(v);
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t;
}

QString htmlEscaped(const QString& t) {
    return t.toHtmlEscaped();
}

// Every title and cell is escaped before it enters the markup, so text such as "<b>" is shown and
// not interpreted. Number cells get the class "n", which the style block aligns to the right.
QByteArray html(const GridExportData& d) {
    QString s;
    s +=
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
        htmlEscaped(d.title) +
        QStringLiteral("</title>\n<style>table{border-collapse:collapse;font:10pt Arial,sans-serif}"
                       "th,td{border:1px solid #888;padding:2px 4px}th{background:#ddd}td.n{text-align:right}"
                       "</style>\n</head>\n<body>\n<p><b>") +
        htmlEscaped(gridHeaderLine(d)) + QStringLiteral("</b></p>\n<table>\n<tr>");
    for (const QString& t : d.titles)
        s += QStringLiteral("<th>") + htmlEscaped(t) + QStringLiteral("</th>");
    s += QStringLiteral("</tr>\n");
    for (const QVariantList& row : d.rows) {
        s += QStringLiteral("<tr>");
        for (const QVariant& v : row)
            s += (isNumber(v) ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>")) +
                 htmlEscaped(flat(v)) + QStringLiteral("</td>");
        s += QStringLiteral("</tr>\n");
    }
    s += QStringLiteral("</table>\n</body>\n</html>\n");
    return s.toUtf8();
}

// A text that a spreadsheet opening the file would take for a formula (or for the start of one:
// "=", "+", "-", "@") gets an apostrophe before it, so that it is shown as the text it is.
QString asPlainText(const QString& t) {
    if (!t.isEmpty() && QStringView(u"=+-@").contains(t.front())) return QLatin1Char('\'') + t;
    return t;
}

// Builds both the comma-separated and the tab-separated text, the latter also for the clipboard.
// Lines end in CR LF, the last one included.
QByteArray separated(const GridExportData& d, QChar sep) {
    auto field = [&](const QString& t) {
        // Cells have already lost their tabs in flat(), so the tab form needs no quoting and
        // leaves quotation marks as they are. In the comma form, a field holding the separator or
        // a quotation mark is enclosed and its marks doubled: Pop "Ion" becomes "Pop ""Ion""".
        if (sep == QLatin1Char('\t')) return t;
        if (t.contains(sep) || t.contains(QLatin1Char('"'))) {
            QString q = t;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + q + QLatin1Char('"');
        }
        return t;
    };
    QString s = field(gridHeaderLine(d)) + QStringLiteral("\r\n");
    QStringList line;
    for (const QString& t : d.titles)
        line << field(asPlainText(t));
    s += line.join(sep) + QStringLiteral("\r\n");
    for (const QVariantList& row : d.rows) {
        line.clear();
        // Numbers skip asPlainText, otherwise every negative amount would become text: the number
        // -5 is written as -5, the text -5 as '-5.
        for (const QVariant& v : row)
            line << field(isNumber(v) ? flat(v) : asPlainText(flat(v)));
        s += line.join(sep) + QStringLiteral("\r\n");
    }
    return s.toUtf8();
}

// Works in two passes: the first finds the widest text of each column, titles included, and the
// second pads to it. The measuring must use flat() just as the output does, or the columns would
// not line up.
QByteArray aligned(const GridExportData& d) {
    const int n = int(d.titles.size());
    QList<int> width(n, 0);
    for (int c = 0; c < n; ++c)
        width[c] = int(d.titles[c].size());
    for (const QVariantList& row : d.rows)
        for (int c = 0; c < n && c < row.size(); ++c)
            width[c] = std::max(width[c], int(flat(row[c]).size()));
    // A row shorter than the titles is filled with empty cells, because value() gives a default
    // beyond the end. For the same reason the empty list passed as right for the titles aligns
    // them to the left.
    auto line = [&](const QList<QString>& cells, const QList<bool>& right) {
        QString s;
        for (int c = 0; c < n; ++c) {
            const QString t = cells.value(c);
            s += right.value(c) ? t.rightJustified(width[c]) : t.leftJustified(width[c]);
            if (c + 1 < n) s += QStringLiteral("  ");
        }
        // Takes off the padding of the last column, and of further empty columns at the end of the
        // line.
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s + QStringLiteral("\r\n");
    };
    QString s = gridHeaderLine(d) + QStringLiteral("\r\n\r\n");
    s += line(d.titles, {});
    QString rule;
    for (int c = 0; c < n; ++c)
        rule += QString(width[c], QLatin1Char('-')) + (c + 1 < n ? QStringLiteral("  ") : QString());
    s += rule + QStringLiteral("\r\n");
    for (const QVariantList& row : d.rows) {
        QList<QString> cells;
        QList<bool> right;
        for (const QVariant& v : row) {
            cells << flat(v);
            right << isNumber(v);
        }
        s += line(cells, right);
    }
    return s.toUtf8();
}

QByteArray rtfText(const QString& t) {
    QByteArray out;
    for (const QChar ch : t) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n' || u == '\r') {
            out += "\\line ";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            const QByteArray fallback = cp1250::encode(QString(ch));
            out += "\\u" + QByteArray::number(qint16(u)) + "\\'" + fallback.toHex().left(2);
        }
    }
    return out;
}

QByteArray rtf(const GridExportData& d) {
    const int n = int(d.titles.size());
    // Column widths in characters, at least 4 so that a column with short content stays readable.
    QList<int> chars(n, 4);
    for (int c = 0; c < n; ++c)
        chars[c] = std::max(chars[c], int(d.titles[c].size()));
    for (const QVariantList& row : d.rows)
        for (int c = 0; c < n && c < row.size(); ++c)
            chars[c] = std::max(chars[c], int(flat(row[c]).size()));
    QByteArray s = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}\n"
                   "\\paperw16838\\paperh11906\\landscape\\margl567\\margr567\\margt567\\margb567\n"
                   "\\pard\\plain\\f0\\fs20\\b ";
    s += rtfText(gridHeaderLine(d)) + "\\b0\\par\\par\n";
    // Writes one table row: first the cell borders and edges, then the contents. Both loops run
    // over n, since RTF needs as many \cell marks as \cellx definitions; missing cells come out
    // empty. The bold row is also marked \trhdr, which repeats it at the top of each page.
    auto row = [&](const QList<QString>& cells, const QList<bool>& right, bool bold) {
        QByteArray r = "\\trowd\\trgaph60\\trleft0";
        if (bold) r += "\\trhdr";
        int x = 0;
        for (int c = 0; c < n; ++c) {
            // \cellx wants the right edge measured from the table's left, not a width, so x
            // accumulates. Text counts up to 40 characters; longer text wraps in its cell. Columns
            // of 10 and 60 characters end at 1020 and at 1020 + 120 + 3600 = 4740.
            x += 120 + std::min(chars[c], 40) * 90;
            r += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs"
                 "\\brdrw10"
                 "\\cellx" +
                 QByteArray::number(x);
        }
        r += "\n\\pard\\intbl\\plain\\f0\\fs16";
        if (bold) r += "\\b";
        r += ' ';
        for (int c = 0; c < n; ++c)
            r += QByteArray(right.value(c) ? "\\qr " : "\\ql ") + rtfText(cells.value(c)) + "\\cell ";
        r += "\\row\n";
        return r;
    };
    s += row(d.titles, {}, true);
    for (const QVariantList& r : d.rows) {
        QList<QString> cells;
        QList<bool> right;
        for (const QVariant& v : r) {
            cells << flat(v);
            right << isNumber(v);
        }
        s += row(cells, right, false);
    }
    // \pard leaves the table before the last paragraph, and the brace closes the group opened with
    // \rtf1.
    s += "\\pard\\par\n}\n";
    return s;
}

QByteArray difString(const QString& t) {
    QString q = t;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return "1,0\r\n\"" + cp1250::encode(q) + "\"\r\n";
}

// VECTORS declares the columns and TUPLES the rows, counting the three leading ones: 5 data rows
// are declared as 8. The tuples written below must match both figures.
QByteArray dif(const GridExportData& d) {
    const int n = int(d.titles.size());
    QByteArray s = "TABLE\r\n0,1\r\n\"" + cp1250::encode(d.title) + "\"\r\nVECTORS\r\n0," +
                   QByteArray::number(n) + "\r\n\"\"\r\nTUPLES\r\n0," +
                   QByteArray::number(d.rows.size() + kFirstDataRow) + "\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n";
    // Appends to s and always writes n cells, filling a short row with empty strings, so that each
    // tuple has the declared length.
    auto tuple = [&](const QList<QVariant>& cells) {
        s += "-1,0\r\nBOT\r\n";
        for (int c = 0; c < n; ++c) {
            const QVariant v = cells.value(c);
            if (isNumber(v))
                s += "0," + numberText(v).toLatin1() + "\r\nV\r\n";
            else
                s += difString(flat(v));
        }
    };
    // Header line, blank row and titles: these three tuples are what kFirstDataRow stands for in
    // the count above.
    tuple({gridHeaderLine(d)});
    tuple({});
    tuple(QList<QVariant>(d.titles.begin(), d.titles.end()));
    for (const QVariantList& r : d.rows)
        tuple(r);
    s += "-1,0\r\nEOD\r\n";
    return s;
}

QByteArray sylk(const GridExportData& d) {
    QByteArray s = "ID;PFORNIXA;N;E\r\n";
    auto cell = [&](int row, int col, const QVariant& v) {
        // SYLK counts rows and columns from 1, so the first data cell is at Y4, X1.
        const QByteArray at = "C;Y" + QByteArray::number(row + 1) + ";X" + QByteArray::number(col + 1) + ";K";
        if (isNumber(v)) {
            s += at + numberText(v).toLatin1() + "\r\n";
            return;
        }
        QString t = flat(v);
        // Each record carries its own position, so an empty cell can be left out without moving
        // the others.
        if (t.isEmpty()) return;
        // the text runs to the field's end: only the field separator is doubled
        t.replace(QLatin1Char(';'), QStringLiteral(";;"));
        s += at + '"' + cp1250::encode(t) + "\"\r\n";
    };
    cell(kHeaderRow, 0, gridHeaderLine(d));
    for (int c = 0; c < d.titles.size(); ++c)
        cell(kTitleRow, c, d.titles[c]);
    for (int r = 0; r < d.rows.size(); ++r)
        for (int c = 0; c < d.rows[r].size() && c < d.titles.size(); ++c)
            cell(kFirstDataRow + r, c, d.rows[r][c]);
    s += "E\r\n";
    return s;
}

// Fills the first sheet of a workbook template carried in the program's resources, so the sheet's
// look comes from the template and not from this code.
QByteArray excel(const GridExportData& d) {
    const QByteArray blank = resourceBytes(QStringLiteral("GRILA"), QStringLiteral("XLS"));
    if (blank.isEmpty())
        throw xls::XlsError(QStringLiteral("The program carries no workbook for the export."));
    xls::Workbook book = xls::Workbook::fromBytes(blank);
    xls::Sheet& sheet = book.sheet(0);
    sheet.setText(kHeaderRow, 0, gridHeaderLine(d));
    // every title takes the look of the template's first one
    const xls::Cell* look = sheet.cell(kTitleRow, 0);
    for (int c = 0; c < d.titles.size(); ++c) {
        xls::Cell title;
        title.type = xls::CellType::Text;
        title.xf = look ? look->xf : title.xf;
        title.text = d.titles[c];
        sheet.setCell(kTitleRow, c, title);
    }
    for (int r = 0; r < d.rows.size(); ++r) {
        for (int c = 0; c < d.rows[r].size() && c < d.titles.size(); ++c) {
            // Numbers are stored as numbers with their full value, not rounded to two decimals as
            // in the text formats. Text comes from gridCellText and not flat(), so line breaks
            // inside a cell are kept.
            const QVariant& v = d.rows[r][c];
            if (isNumber(v))
                sheet.setNumber(kFirstDataRow + r, c, v.toDouble());
            else if (const QString t = gridCellText(v); !t.isEmpty())
                sheet.setText(kFirstDataRow + r, c, t);
        }
    }
    return book.toBytes();
}

} // namespace

// Built once on first use, so references into it stay valid. Text and Tab share ".txt", so an
// extension alone does not identify a format.
const QList<GridFormatInfo>& gridFormats() {
    static const QList<GridFormatInfo> formats{
        {GridFormat::Html, QStringLiteral("Pagina HTML (*.htm)"), QStringLiteral(".htm")},
        {GridFormat::Excel, QStringLiteral("Excel (*.xls)"), QStringLiteral(".xls")},
        {GridFormat::Word, QStringLiteral("Word (*.doc)"), QStringLiteral(".doc")},
        {GridFormat::Text, QStringLiteral("Text (*.txt)"), QStringLiteral(".txt")},
        {GridFormat::Csv, QStringLiteral("Text separat prin virgula (*.csv)"), QStringLiteral(".csv")},
        {GridFormat::Tab, QStringLiteral("Text separat prin TAB (*.txt)"), QStringLiteral(".txt")},
        {GridFormat::Rtf, QStringLiteral("Rich Text Format (*.rtf)"), QStringLiteral(".rtf")},
        {GridFormat::Dif, QStringLiteral("Data Interchange Format (*.dif)"), QStringLiteral(".dif")},
        {GridFormat::Sylk, QStringLiteral("Symbolic Link (*.slk)"), QStringLiteral(".slk")},
        {GridFormat::Clipboard, QStringLiteral("Clipboard"), QString()},
    };
    return formats;
}

// A format missing from the list falls back to the first entry, HTML.
const GridFormatInfo& gridFormatInfo(GridFormat format) {
    for (const GridFormatInfo& f : gridFormats())
        if (f.format == format) return f;
    return gridFormats().first();
}

QString gridHeaderLine(const GridExportData& data) {
    return data.title + QStringLiteral(" - exportat la ") + data.date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The null test comes first, so a null of whatever type gives an empty text before its type is
// looked at.
QString gridCellText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    if (value.typeId() == QMetaType::QDate) return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (isNumber(value)) return numberText(value);
    return value.toString();
}

QString gridClipboardText(const GridExportData& data) {
    return QString::fromUtf8(separated(data, QLatin1Char('\t')));
}

QByteArray exportGrid(const GridExportData& data, GridFormat format) {
    switch (format) {
    case GridFormat::Html:
        return html(data);
    case GridFormat::Excel:
        return excel(data);
    case GridFormat::Word:
    case GridFormat::Rtf:
        return rtf(data);
    case GridFormat::Text:
        return kBom + aligned(data);
    case GridFormat::Csv:
        return kBom + separated(data, QLatin1Char(','));
    case GridFormat::Tab:
        return kBom + separated(data, QLatin1Char('\t'));
    case GridFormat::Dif:
        return dif(data);
    case GridFormat::Sylk:
        return sylk(data);
    case GridFormat::Clipboard:
        return separated(data, QLatin1Char('\t'));
    }
    // Reached only with a value outside the enumeration, as every case above returns.
    return {};
}

} // namespace fx
