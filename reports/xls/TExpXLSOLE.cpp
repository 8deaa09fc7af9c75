/*
 * Turns a template into a finished report file by holding it in one of two models, an .xls
 * workbook or an .xlsx package, and passing edits to whichever is held. OpenTemplate picks the
 * model and the output path, the edits act on the sheet in a shared 0-based index, and Finish
 * saves and lets go of the model, so a new open is needed before further edits. Filling rows,
 * deleting sheets and reading cells need the .xls model; single cells and placeholders work with
 * both. Public positions are 1-based and lowered by one on the way to the models.
 */
#include "reports/xls/TExpXLSOLE.h"

#include "base/Prompts.h"
#include "reports/xls/Workbook.h"
#include "reports/xls/XlsError.h"
#include "reports/xls/XlsxPackage.h"
#include "store/ProgramFolders.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace fx {

namespace {

// Byte arrays and single characters count as text too, so digits held in them are written as text
// and are not parsed by asNumber().
bool isText(const QVariant& v) {
    const int t = v.metaType().id();
    return t == QMetaType::QString || t == QMetaType::QByteArray || t == QMetaType::QChar;
}

// A value read as a number; dates as their day number, so that a date format shows them.
double asNumber(const QVariant& v, bool* ok) {
    *ok = false;
    if (!v.isValid() || v.isNull()) return 0;
    // Counting from 30 December 1899 makes 1 March 1900 day 61, as in the spreadsheet's 1900 date
    // system, which includes a 29 February 1900 that never existed.
    const QDate epoch(1899, 12, 30);
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        *ok = v.toDate().isValid();
        return double(epoch.daysTo(v.toDate()));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        *ok = dt.isValid();
        // The time is added as a fraction of a day: 18:00 is 64800000 / 86400000 = 0.75.
        return double(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    case QMetaType::QTime:
        *ok = v.toTime().isValid();
        return v.toTime().msecsSinceStartOfDay() / 86400000.0;
    case QMetaType::Bool:
        *ok = true;
        return v.toBool() ? 1 : 0;
    default:
        return v.toDouble(ok);
    }
}

// Used when a value is spliced into longer text. Whole numbers lose their decimals, so 5.0 gives
// "5"; others keep up to 15 significant digits, so 0.1 + 0.2 gives "0.3".
QString asText(const QVariant& v) {
    if (isText(v)) return v.toString();
    bool ok = false;
    const double d = asNumber(v, &ok);
    if (!ok) return v.toString();
    if (d == qint64(d) && qAbs(d) < 1e15) return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// Writes a value keeping the cell's format: text, number, or an empty cell.
void writeValue(xls::Sheet& sh, int row, int col, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        sh.setBlank(row, col);
        return;
    }
    if (isText(v)) {
        const QString s = v.toString();
        if (s.isEmpty())
            sh.setBlank(row, col);
        else
            sh.setText(row, col, s);
        return;
    }
    bool ok = false;
    const double d = asNumber(v, &ok);
    if (ok)
        sh.setNumber(row, col, d);
    else
        sh.setText(row, col, v.toString());
}

// Only plain text cells can hold a mark, not formulas with a text result. When it returns false,
// *trimmed is left untouched.
bool isMark(const xls::Cell* c, QString* trimmed) {
    if (!c || c->type != xls::CellType::Text) return false;
    *trimmed = c->text.trimmed();
    return true;
}

} // namespace

TExpXLSOLE::TExpXLSOLE(QString scratchRoot) : scratchRoot_(std::move(scratchRoot)) {}
TExpXLSOLE::~TExpXLSOLE() = default;

bool TExpXLSOLE::OpenTemplate(const QString& path, bool automation) {
    (void)automation; // no spreadsheet program to drive: the library does the work
    const QFileInfo info(path);
    // Returning before the resets leaves a workbook that is already open as it was.
    if (!info.exists() || !info.isFile()) return false;
    book_.reset();
    package_.reset();
    // An empty name is not reported here; Finish() checks for it before saving.
    output_ = scratchFile(scratchRoot_, QStringLiteral("XLSTmp"), QStringLiteral(".xls"));
    zero_ = QVariant();
    sheet_ = 0;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw xls::XlsError(
            QStringLiteral("Fisierul %1 nu poate fi citit.").arg(QDir::toNativeSeparators(path)));
    // The format is judged by the first bytes. peek() does not move the read position, so
    // readAll() below still gets the whole file.
    const QByteArray head = f.peek(8);
    try {
        if (xls::XlsxPackage::looksLikeXlsx(head)) {
            f.close();
            package_ = std::make_unique<xls::XlsxPackage>(xls::XlsxPackage::load(path));
        } else {
            book_ = std::make_unique<xls::Workbook>(xls::Workbook::fromBytes(f.readAll()));
            // Keeps the book's own active index in step with sheet_ = 0, whichever sheet the
            // template was saved on.
            book_->setActiveSheet(0);
        }
    } catch (const xls::XlsError& e) {
        // which workbook is broken: most often a template of the data folder that the town hall
        // saved in another format
        book_.reset();
        // book_ is already set if setActiveSheet(0) is what threw, so both models are dropped to
        // make isOpen() false after the failure.
        package_.reset();
        throw xls::XlsError(QStringLiteral("\rRegistrul %1 nu poate fi deschis:\r%2\rDaca este un model, "
                                           "refaceti-l de la Administrare.")
                                .arg(QDir::toNativeSeparators(path), e.message()));
    }
    return true;
}

void TExpXLSOLE::requireOpen() const {
    if (!isOpen()) throw xls::XlsError(QStringLiteral("Nu este deschis nici un registru de calcul."));
}

void TExpXLSOLE::requireXls(const char* what) const {
    requireOpen();
    if (!book_)
        throw xls::XlsError(
            QStringLiteral("%1 nu este disponibil pentru registrele .xlsx.").arg(QLatin1String(what)));
}

void TExpXLSOLE::SelectSheet(int number) {
    requireOpen();
    if (number < 1 || number > SheetCount()) return;
    sheet_ = number - 1;
    // The book keeps an active index of its own that must follow sheet_; the package is given
    // sheet_ with each call instead.
    if (book_) book_->setActiveSheet(sheet_);
}

int TExpXLSOLE::SheetCount() const {
    requireOpen();
    return book_ ? book_->sheetCount() : package_->sheetCount();
}

void TExpXLSOLE::DeleteSheet(int number) {
    requireXls("DeleteSheet");
    if (number < 1 || number > book_->sheetCount()) return;
    book_->deleteSheet(number - 1);
    // Follows the selected sheet to its new index. With four sheets and sheet_ = 2, deleting
    // number 1 gives 1; deleting number 3, the selected one, keeps 2, now the sheet that came
    // after it.
    if (sheet_ >= book_->sheetCount() || sheet_ == number - 1)
        sheet_ = qMin(sheet_, book_->sheetCount() - 1);
    else if (sheet_ > number - 1)
        --sheet_;
    book_->setActiveSheet(sheet_);
}

void TExpXLSOLE::ReplacePlaceholder(const QString& placeholder, const QVariant& value) {
    requireOpen();
    // An empty placeholder would match at every position without moving `from` forward, and the
    // loop below would never end.
    if (placeholder.isEmpty()) return;
    // Texts are copied out before any cell is written, so the maps are not walked while SetCell()
    // changes them and inserted text is not searched again.
    QList<xls::TextCell> cells;
    if (package_) {
        cells = package_->textCells(sheet_);
    } else {
        const xls::Sheet& sh = book_->sheet(sheet_);
        for (const auto& [row, rw] : sh.rows())
            for (const auto& [col, c] : rw.cells)
                if (c.type == xls::CellType::Text) cells.append({row, col, c.text});
    }
    const QString valueText = asText(value);
    for (const xls::TextCell& c : std::as_const(cells)) {
        if (!c.text.contains(placeholder, Qt::CaseInsensitive)) continue;
        if (c.text.trimmed().compare(placeholder, Qt::CaseInsensitive) == 0) {
            // An empty string is turned into an empty variant so that the cell is blanked in both
            // models.
            SetCell(c.row + 1, c.col + 1, isText(value) && value.toString().isEmpty() ? QVariant() : value);
            continue;
        }
        QString out;
        int from = 0;
        // Searching resumes after each match in the old text, so a value that contains the
        // placeholder is not expanded again. With "#A" and value x, "1#A2#a" gives "1x2x".
        for (int at; (at = int(c.text.indexOf(placeholder, from, Qt::CaseInsensitive))) >= 0;) {
            out += QStringView(c.text).mid(from, at - from);
            out += valueText;
            from = at + int(placeholder.size());
        }
        out += QStringView(c.text).mid(from);
        SetCell(c.row + 1, c.col + 1, out.isEmpty() ? QVariant() : QVariant(out));
    }
}

// The data row is the first row (top to bottom, left to right) with a cell "#DBF"; the mark is
// erased. With N rows, N - 1 copies of the data row are inserted at it in one go, so that the
// template's formulas cover all of them; then each row's cells are filled: "%NRCRT" becomes the
// running number 1, 2, 3 ..., "#FIELD" the field's value (texts as text; anything else as a
// number, the zero value when it is 0 or no number at all), other cells stay as they are. Without
// rows the data row is emptied.
void TExpXLSOLE::FillRows(const xls::RowSource& rows) {
    requireXls("FillRows");
    // The marks stay in the sheet in this case, whereas an open source with no rows empties the
    // data row.
    if (!rows.isOpen()) return;
    xls::Sheet& sh = book_->sheet(sheet_);
    int dataRow = -1, markCol = -1;
    for (const auto& [row, rw] : sh.rows()) {
        for (const auto& [col, c] : rw.cells) {
            QString t;
            if (isMark(&c, &t) && t.compare(QLatin1String("#DBF"), Qt::CaseInsensitive) == 0) {
                dataRow = row;
                markCol = col;
                break;
            }
        }
        if (dataRow >= 0) break;
    }
    if (dataRow < 0) return;
    // Must come before the row is copied, or each copy would carry the mark as well.
    sh.setBlank(dataRow, markCol);

    const int n = rows.rowCount();
    if (n == 0) {
        const auto used = sh.usedRange();
        for (int c = 0; used && c <= used->lastCol; ++c)
            sh.setBlank(dataRow, c);
        return;
    }
    if (n > 1) book_->insertRowCopies(sheet_, dataRow, n - 1);

    QHash<QString, int> fields;
    const QStringList columns = rows.columns();
    // Runs backwards because insert() overwrites: for columns "Name, ID, name" the entry NAME ends
    // at 0, so the leftmost duplicate wins.
    for (int i = columns.size() - 1; i >= 0; --i)
        fields.insert(columns[i].trimmed().toUpper(), i);
    constexpr int kNumber = -1;
    QList<QPair<int, int>> marks; // column, field index or kNumber
    // Marks are collected once, before filling, because writing the first row overwrites them. The
    // same columns then serve all n rows.
    const auto used = sh.usedRange();
    for (int c = 0; used && c <= used->lastCol; ++c) {
        QString t;
        if (!isMark(sh.cell(dataRow, c), &t)) continue;
        if (t.compare(QLatin1String("%NRCRT"), Qt::CaseInsensitive) == 0) {
            marks.append({c, kNumber});
        } else if (t.startsWith(QLatin1Char('#'))) {
            const auto f = fields.constFind(t.mid(1).trimmed().toUpper());
            // A "#" text that names no column is not collected and stays in the sheet.
            if (f != fields.constEnd()) marks.append({c, *f});
        }
    }
    for (int k = 0; k < n; ++k) {
        const int r = dataRow + k;
        const QVariantList values = rows.row(k);
        for (const auto& [c, field] : marks) {
            if (field == kNumber) {
                sh.setNumber(r, c, k + 1);
                continue;
            }
            // A row shorter than the column list gives an invalid variant here, which ends as the
            // zero value.
            const QVariant v = values.value(field);
            if (isText(v)) {
                writeValue(sh, r, c, v);
                continue;
            }
            bool ok = false;
            const double d = asNumber(v, &ok);
            // Zero, null and unreadable values take the else branch. With the default zero_,
            // writeValue() blanks the cell, which also removes the mark copied from the template.
            if (ok && d != 0)
                sh.setNumber(r, c, d);
            else
                writeValue(sh, r, c, zero_);
        }
    }
}

void TExpXLSOLE::SetCell(int row, int col, const QVariant& value) {
    requireOpen();
    // Chooses as writeValue() does, except that an empty string goes to setText() and not to
    // setBlank().
    if (package_) {
        if (!value.isValid() || value.isNull()) {
            package_->setBlank(sheet_, row - 1, col - 1);
        } else if (isText(value)) {
            package_->setText(sheet_, row - 1, col - 1, value.toString());
        } else {
            bool ok = false;
            const double d = asNumber(value, &ok);
            if (ok)
                package_->setNumber(sheet_, row - 1, col - 1, d);
            else
                package_->setText(sheet_, row - 1, col - 1, value.toString());
        }
        return;
    }
    writeValue(book_->sheet(sheet_), row - 1, col - 1, value);
}

QString TExpXLSOLE::CellText(int row, int col) const {
    requireXls("CellText");
    return book_->sheet(sheet_).text(row - 1, col - 1);
}

bool TExpXLSOLE::Finish() {
    if (!isOpen()) return false;
    // Moving the models into locals closes the workbook even when saving throws, and a second
    // Finish() returns false.
    std::unique_ptr<xls::Workbook> book = std::move(book_);
    std::unique_ptr<xls::XlsxPackage> package = std::move(package_);
    if (output_.isEmpty())
        throw xls::XlsError(
            QStringLiteral("Nu mai este liber nici un nume de fisier temporar pentru registru."));
    if (book) {
        // An untouched template is saved without recalculating, so the results stored in its
        // formulas are not recomputed.
        if (book->isModified()) book->recalculate();
        book->save(output_);
    } else
        package->save(output_);
    return true;
}

bool TExpXLSOLE::Finish(bool show, Prompts& prompts) {
    if (!Finish()) return false;
    if (show) prompts.openInDesktop(output_);
    return true;
}

} // namespace fx
