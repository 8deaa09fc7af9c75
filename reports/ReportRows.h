#pragma once
// What the monthly reports share when they pick and order their rows and hand over a workbook.
//
// Names are ordered and compared in the order of the Romanian alphabet (RomanianOrder.h), as the
// application list shows them: "ŞTEFAN" comes after every name in S and before "TOMA", so the
// letters "S" to "T" take it and "A" to "S" do not.

#include "reports/DocumentOutcome.h"
#include "reports/xls/RowSource.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace fx {

class AppContext;
class TExpXLSOLE;

// The initial letters of the selection dialog: "A" ... "Z" without Q, W, X and Y.
const QStringList& nameLetters();

// Names from the letter `first` up to the letter `last` followed by "ZZ"; with `last` "Z" no upper
// bound. "C" to "F" take CIOBANU and FLOREA, not GHEORGHE.
struct NameRange {
    QString first = QStringLiteral("A");
    QString last = QStringLiteral("Z");
    bool takes(const QString& name) const;
    // "C-F" -> C, F; false when the text is not two letters of nameLetters() joined by "-".
    static bool parse(const QString& text, NameRange* range);
};

// The rows, stable-sorted by the text of the column in the Romanian order.
void sortByName(xls::TableRows& rows, const QString& column);
// Only the rows whose column's text the range takes.
xls::TableRows keepNames(const xls::TableRows& rows, const QString& column, const NameRange& range);
// Only the rows for which keep(row) is true.
xls::TableRows keepRows(const xls::TableRows& rows, const std::function<bool(const QVariantList&)>& keep);
// The index of a column by name (any letter case); -1 when missing.
int columnOf(const xls::TableRows& rows, const QString& column);

// The clerk's copy of a template in the data folder (its file name matched without letter case; the
// name it would have when there is none). With ctx.writeTemplatesWhenRead the missing templates are
// written first, as the program's start writes them: call it where the template is read, after the
// operation's refusals.
QString dataFolderTemplate(const AppContext& ctx, const QString& fileName);
// The same path without writing anything, for a destination check that comes before the reading.
QString dataFolderTemplatePath(const AppContext& ctx, const QString& fileName);
// "\rNu exista modelul <path>!"
QString missingTemplateText(const QString& path);
inline const QString kCannotWriteText = QStringLiteral("\rNu pot scrie pe harddisk!");

// Saves the filler's workbook and hands it over: copied to destination when one is given, else the
// scratch output itself. Refused with kCannotWriteText when it cannot be written.
DocumentOutcome finishWorkbook(TExpXLSOLE& filler, const QString& title, const QString& destination);

// Puts a finished workbook (the filler's scratch output) at target whole, replacing what is there
// only once the copy is complete, and deletes the scratch file; false (target as it was) when the
// target cannot be written.
bool deliverFile(const QString& scratch, const QString& target);

// The same for a report that must say why: throws the error "Fisierul ... nu poate fi scris: " with
// the system's reason in the clerk's words (a full disk, a folder that refuses files).
void deliverFileOrThrow(const QString& scratch, const QString& target);

} // namespace fx
