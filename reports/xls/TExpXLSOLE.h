#pragma once
// The spreadsheet template filler every report uses: opens a template, replaces placeholders,
// writes the rows of a query at the row marked "#DBF", writes single cells, and saves the result
// to a fresh scratch file "XLSTmp<n>.xls" that the caller copies or shows.
//
// Rows and columns are 1-based here, as the reports count them. Editing while no workbook is
// open, and a template that cannot be read, throw fx::xls::XlsError.

#include "reports/xls/RowSource.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace fx {

class Prompts;
namespace xls {
class Workbook;
class XlsxPackage;
} // namespace xls

class TExpXLSOLE {
public:
    explicit TExpXLSOLE(QString scratchRoot);
    ~TExpXLSOLE();
    TExpXLSOLE(const TExpXLSOLE&) = delete;
    TExpXLSOLE& operator=(const TExpXLSOLE&) = delete;

    // False when the template file does not exist. Otherwise any open workbook is dropped unsaved,
    // the template is loaded (an .xls workbook, or an .xlsx package, whatever its name says), sheet
    // 1 becomes active, a fresh output name is taken and the zero value is reset to an empty cell.
    // The spreadsheet program's automation is not available here: automation = true works like
    // false.
    bool OpenTemplate(const QString& path, bool automation = false);

    // Makes sheet `number` (1-based) active when the workbook has that many; otherwise nothing.
    void SelectSheet(int number);
    int SheetCount() const;
    // Removes sheet `number` (1-based) from the workbook (not the last one).
    void DeleteSheet(int number);

    // Over the used range of the active sheet: a cell whose whole text (trimmed) equals the
    // placeholder, in any letter case, receives the value itself (a number stays a number); a
    // text that contains it gets every occurrence replaced by the value as text.
    void ReplacePlaceholder(const QString& placeholder, const QVariant& value);

    // Writes the rows at the first row holding "#DBF" (see the .cpp for the marks).
    void FillRows(const xls::RowSource& rows);

    // Writes a value (text, number, or an empty variant for an empty cell) into (row, col).
    void SetCell(int row, int col, const QVariant& value);
    // The cell's content as text ("" when empty).
    QString CellText(int row, int col) const;

    // Saves the workbook to the output name and closes it; false (and no file) when no workbook
    // was open. With show, the saved file is then opened in the desktop.
    bool Finish();
    bool Finish(bool show, Prompts& prompts);

    QString outputFileName() const { return output_; }

    // What a numeric field equal to 0 becomes in a data row: an empty variant (the default after
    // every open) for an empty cell, or a number or text.
    void setZeroValue(const QVariant& value) { zero_ = value; }
    QVariant zeroValue() const { return zero_; }

    bool isOpen() const { return book_ || package_; }
    bool isXlsx() const { return package_ != nullptr; }
    // The workbook itself, for reports that need more than the filler offers (null for .xlsx).
    xls::Workbook* workbook() { return book_.get(); }

private:
    void requireOpen() const;
    void requireXls(const char* what) const;

    QString scratchRoot_;
    QString output_;
    QVariant zero_;
    int sheet_ = 0;
    std::unique_ptr<xls::Workbook> book_;
    std::unique_ptr<xls::XlsxPackage> package_;
};

} // namespace fx
