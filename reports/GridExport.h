#pragma once
// The export of a grid as the clerk sees it (its visible columns, titles, order and filter) to a
// file: HTML, Excel 97-2003, Word (an RTF document the word processor opens as .doc), text in
// aligned columns, comma- or tab-separated text, RTF, DIF, SYLK, or the text put in the clipboard.
// Every format starts with a header line naming the grid and the export date; dates are written
// "dd.MM.yyyy" and numbers with "." (amounts with two decimals).
//
//   GridExportData d{.title = "Lista Cereri", .date = ctx.today(), .titles = ..., .rows = ...};
//   QFile(path).write(exportGrid(d, GridFormat::Csv));

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace fx {

enum class GridFormat { Html, Excel, Word, Text, Csv, Tab, Rtf, Dif, Sylk, Clipboard };

struct GridFormatInfo {
    GridFormat format;
    QString label;     // as the export dialog lists it
    QString extension; // with its point; empty for the clipboard
};
// In the order the dialog lists them.
const QList<GridFormatInfo>& gridFormats();
const GridFormatInfo& gridFormatInfo(GridFormat format);

struct GridExportData {
    QString title; // the grid's name in the header line
    QDate date;    // the export date
    QStringList titles;
    // Cells: QString text, QDate, whole numbers (qlonglong/int) or amounts (double); null is empty.
    QList<QVariantList> rows;
};

// "<title> - exportat la dd.MM.yyyy"
QString gridHeaderLine(const GridExportData& data);
// A cell as text: dates "dd.MM.yyyy", amounts with two decimals, empty for null.
QString gridCellText(const QVariant& value);

// The file's bytes in the format (Clipboard: the tab-separated text as UTF-8). Excel throws
// fx::xls::XlsError when the workbook cannot be made.
QByteArray exportGrid(const GridExportData& data, GridFormat format);
// The text the clipboard receives: the header line, the titles and the rows, tab-separated.
QString gridClipboardText(const GridExportData& data);

} // namespace fx
