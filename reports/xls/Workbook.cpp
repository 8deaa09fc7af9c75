/*
 * Keeps an .xls workbook in memory as sheets of sparse, ordered rows and cells, next to the global
 * records held as raw bytes. WorkbookReader and WorkbookWriter translate to and from the file,
 * while the code here looks up and edits cells and repairs names and sheet references when a sheet
 * is deleted. Cell writes pass through Sheet::slot, which checks the position, creates a missing
 * cell with the format of its row or column, and marks the owning workbook modified through a back
 * pointer. Rows, columns and sheets are 0-based.
 */
#include "reports/xls/Workbook.h"

#include "platform/SystemReason.h"

#include "reports/xls/Formula.h"
#include "reports/xls/WorkbookInternal.h"
#include "reports/xls/XlsError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace fx::xls {

// Cells without extra data share one static empty object, so callers can read from the result
// without a null test and nothing is allocated.
const CellMore& Cell::more() const {
    static const CellMore none;
    return more_ ? *more_ : none;
}

CellMore& Cell::editMore() {
    if (!more_) more_ = new CellMore;
    return *more_; // detached when another cell shares it
}

Cell::Result Cell::result() const {
    // The eight bytes are a double unless the top two are both 0xFF, a pattern that as a double
    // would be a NaN. Byte 0 then gives the kind, so 1 there means a boolean.
    if (value[6] != 0xFF || value[7] != 0xFF) return Result::Number;
    switch (value[0]) {
    case 0:
        return Result::Text;
    case 1:
        return Result::Bool;
    case 2:
        return Result::Error;
    default:
        return Result::EmptyText;
    }
}

namespace {

QString numberText(double v) {
    // The finite and range tests come before the cast to qint64, which could not hold larger
    // values. 2.0 gives "2", while 1e15 falls through and gives "1e+15".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

QString errorText(quint8 code) {
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    // Code 0x2A, and any code not listed above, reads as #N/A.
    default:
        return QStringLiteral("#N/A");
    }
}

} // namespace

// ---- Sheet

const Cell* Sheet::cell(int row, int col) const {
    // Uses find() and not operator[], so that looking at a position never creates a row or a cell.
    const auto r = rows_.find(row);
    if (r == rows_.end()) return nullptr;
    const auto c = r->second.cells.find(col);
    return c == r->second.cells.end() ? nullptr : &c->second;
}

QString Sheet::text(int row, int col) const {
    const Cell* c = cell(row, col);
    if (!c) return {};
    switch (c->type) {
    case CellType::Blank:
        return {};
    case CellType::Number:
        return numberText(c->number);
    case CellType::Text:
        return c->text;
    case CellType::Bool:
        return c->code ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Error:
        return errorText(c->code);
    // Shows the result stored with the formula. Nothing is computed here, so a change in the cells
    // it refers to does not show by itself.
    case CellType::Formula:
        switch (c->result()) {
        case Cell::Result::Number:
            return numberText(c->number);
        case Cell::Result::Text:
            return c->text;
        case Cell::Result::Bool:
            return c->code ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case Cell::Result::Error:
            return errorText(c->code);
        case Cell::Result::EmptyText:
            return {};
        }
    }
    return {};
}

// Text made of digits, booleans and errors give no number; a formula counts only when its stored
// result is numeric.
std::optional<double> Sheet::number(int row, int col) const {
    const Cell* c = cell(row, col);
    if (!c) return std::nullopt;
    if (c->type == CellType::Number) return c->number;
    if (c->type == CellType::Formula && c->result() == Cell::Result::Number) return c->number;
    return std::nullopt;
}

// The row's own format wins when bit 0x80 at offset 12 is set, and its index is the low 12 bits at
// offset 14. Next comes the first column range that covers col, then index 15, the usual default
// cell format.
quint16 Sheet::defaultXf(int row, int col) const {
    const auto r = rows_.find(row);
    if (r != rows_.end() && r->second.record.size() >= 16 && (rd16(r->second.record, 12) & 0x80))
        return rd16(r->second.record, 14) & 0x0FFF;
    for (const ColumnInfo& c : columns_)
        if (col >= c.first && col <= c.last) return c.xf;
    return 15;
}

Cell& Sheet::slot(int row, int col) {
    if (!worksheet_) throw XlsError(QStringLiteral("Foaia \"%1\" nu are celule.").arg(name_));
    // Checked before rows_[row], which would otherwise create a row outside the format's 65536 by
    // 256 grid. The message gives the position 1-based.
    if (row < 0 || row > 65535 || col < 0 || col > 255)
        throw XlsError(
            QStringLiteral("Celula (%1, %2) este in afara foii de calcul.").arg(row + 1).arg(col + 1));
    Row& r = rows_[row];
    auto it = r.cells.find(col);
    if (it == r.cells.end()) {
        Cell c;
        c.xf = defaultXf(row, col);
        it = r.cells.emplace(col, c).first;
    }
    // Asking for a slot already counts as a change, even if the caller then writes the same
    // content. A sheet with no owning workbook skips this.
    if (book_) book_->modified_ = true;
    return it->second;
}

namespace {
// The cell emptied of its content, its format kept; only what it holds is cleared.
void clearContent(Cell& c) {
    c.type = CellType::Blank;
    c.number = 0;
    c.code = 0;
    c.flags = 0;
    if (!c.text.isNull()) c.text = QString();
    c.value = {};
    if (!c.rgce.isNull()) c.rgce = QByteArray();
    if (c.hasMore()) c.clearMore();
}
} // namespace

void Sheet::setText(int row, int col, const QString& text) {
    Cell& c = slot(row, col);
    clearContent(c);
    c.type = CellType::Text;
    // 32767 characters is the most a cell can hold; the rest is cut off silently.
    c.text = text.left(32767);
}

void Sheet::setNumber(int row, int col, double value) {
    Cell& c = slot(row, col);
    clearContent(c);
    // NaN and infinity cannot be kept as numbers, so the cell becomes an error with code 0x24,
    // shown as #NUM!.
    c.type = std::isfinite(value) ? CellType::Number : CellType::Error;
    c.number = value;
    c.code = 0x24;
}

void Sheet::setBlank(int row, int col) {
    // A missing cell is already empty: none is created, the workbook is not marked modified, and a
    // position outside the sheet returns quietly where setText() would throw.
    if (!cell(row, col)) return;
    clearContent(slot(row, col));
}

// Replaces the whole cell, format included, unlike the other setters, which keep the format
// already there.
void Sheet::setCell(int row, int col, const Cell& cell) {
    slot(row, col) = cell;
}

// Rows come in ascending order, so the first one with cells sets firstRow and each later one moves
// lastRow. Cells at (2, 5) and (4, 1) give rows 2 to 4 and columns 1 to 5. Blank cells that exist
// count as used.
std::optional<Range> Sheet::usedRange() const {
    std::optional<Range> r;
    for (const auto& [row, rw] : rows_) {
        if (rw.cells.empty()) continue;
        const int first = rw.cells.begin()->first, last = rw.cells.rbegin()->first;
        if (!r) {
            r = Range{row, row, first, last};
            continue;
        }
        r->lastRow = row;
        r->firstCol = qMin(r->firstCol, first);
        r->lastCol = qMax(r->lastCol, last);
    }
    return r;
}

int Sheet::rowHeight(int row) const {
    const auto r = rows_.find(row);
    // 255 twentieths of a point, or 12.75 points, stands in for a row without a complete record.
    if (r == rows_.end() || r->second.record.size() < 16) return 255;
    return rd16(r->second.record, 6) & 0x7FFF;
}

std::optional<int> Sheet::columnWidth(int col) const {
    for (const ColumnInfo& c : columns_)
        if (col >= c.first && col <= c.last) return c.width;
    return std::nullopt;
}

// ---- Workbook

Workbook::Workbook() = default;
Workbook::~Workbook() = default;

Workbook::Workbook(Workbook&& other) noexcept {
    *this = std::move(other);
}

Workbook& Workbook::operator=(Workbook&& other) noexcept {
    sheets_ = std::move(other.sheets_);
    globals_ = std::move(other.globals_);
    active_ = other.active_;
    activeChanged_ = other.activeChanged_;
    modified_ = other.modified_;
    container_ = std::move(other.container_);
    streamName_ = std::move(other.streamName_);
    // The sheets still point at the workbook they came from; without this, slot() would set
    // modified_ on the wrong object.
    for (auto& s : sheets_)
        s->book_ = this;
    return *this;
}

Workbook Workbook::fromBytes(const QByteArray& bytes) {
    Workbook book;
    WorkbookReader::read(book, bytes);
    return book;
}

Workbook Workbook::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw XlsError(QStringLiteral("Fisierul %1 nu poate fi citit.").arg(path));
    return fromBytes(f.readAll());
}

QByteArray Workbook::toBytes() const {
    return WorkbookWriter::write(*this);
}

void Workbook::save(const QString& path) const {
    const CompoundFile file = WorkbookWriter::compound(*this);
    QSaveFile f(path);
    // QSaveFile replaces the target only at commit(), so a failed write leaves an earlier file as
    // it was. Permissions are set before the content is written, and the first step that fails
    // skips the rest and throws.
    if (!f.open(QIODevice::WriteOnly) ||
        // names and personal codes: never readable by everyone, whatever the umask
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup) ||
        !file.write(f) || !f.commit())
        throw XlsError(QStringLiteral("Fisierul %1 nu poate fi scris: %2")
                           .arg(QDir::toNativeSeparators(path), clerkReason(f.errorString())));
}

Sheet& Workbook::sheet(int index) {
    if (index < 0 || index >= sheetCount())
        throw XlsError(QStringLiteral("Registrul nu are foaia %1.").arg(index + 1));
    return *sheets_[size_t(index)];
}

const Sheet& Workbook::sheet(int index) const {
    // Shares the bounds check of the other overload, which changes nothing in the workbook.
    return const_cast<Workbook*>(this)->sheet(index);
}

int Workbook::sheetIndex(const QString& name) const {
    for (int i = 0; i < sheetCount(); ++i)
        if (sheets_[size_t(i)]->name_.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void Workbook::setActiveSheet(int index) {
    // Called only for its range check, which throws before active_ is touched.
    sheet(index);
    if (index == active_) return;
    active_ = index;
    // Kept apart from modified_, so choosing a sheet does not by itself make TExpXLSOLE::Finish()
    // recalculate.
    activeChanged_ = true;
}

QList<Workbook::Xti> Workbook::xtis() const {
    QList<Xti> out;
    const int at = indexOfSid(globals_, rid::ExternSheet);
    if (at < 0) return out;
    const QByteArray& d = globals_[at].data;
    if (d.size() < 2) return out;
    // The stored count is limited to the whole 6-byte entries present after the 2-byte header: a
    // count of 5 in a 20-byte record gives (20 - 2) / 6 = 3.
    const int n = qMin(int(rd16(d, 0)), (int(d.size()) - 2) / 6);
    for (int i = 0; i < n; ++i)
        out.append({rd16(d, 2 + 6 * i), rd16(d, 4 + 6 * i), rd16(d, 6 + 6 * i)});
    return out;
}

int Workbook::internalSupBook() const {
    int index = 0;
    for (const Record& r : globals_) {
        if (r.sid != rid::SupBook) continue;
        // 0x0401 at offset 2 marks the entry that stands for this workbook itself. The index
        // counts SupBook records only, as the supBook field of an Xti does.
        if (r.data.size() >= 4 && rd16(r.data, 2) == 0x0401) return index;
        ++index;
    }
    return -1;
}

bool Workbook::xtiIsSheet(quint16 ixti, int sheetIndex) const {
    const QList<Xti> list = xtis();
    if (ixti >= list.size()) return false;
    const Xti& x = list[ixti];
    // Both ends must equal the sheet, so an entry that spans several sheets does not match.
    return int(x.supBook) == internalSupBook() && x.first == sheetIndex && x.last == sheetIndex;
}

void Workbook::deleteSheet(int index) {
    sheet(index);
    // Refused before any record is edited, so the workbook stays unchanged.
    if (sheetCount() == 1) throw XlsError(QStringLiteral("Singura foaie a registrului nu poate fi stearsa."));
    const int internal = internalSupBook();
    const QList<Xti> xti = xtis();
    auto internalXti = [&](quint16 i) { return i < xti.size() && int(xti[i].supBook) == internal; };

    // names that belong to the sheet go with it; the others keep their sheet
    int nameIndex = 0;
    QList<int> removedNames;
    for (int i = 0; i < globals_.size(); ++i) {
        Record& r = globals_[i];
        if (r.sid != rid::Name || r.data.size() < 14) continue;
        ++nameIndex;
        // Offset 8 holds the 1-based sheet a name belongs to, or 0 for the whole workbook.
        // Deleting index 2 removes names with 3, turns 4 into 3 and leaves 0 alone.
        const int itab = rd16(r.data, 8);
        if (itab == index + 1) {
            removedNames.append(nameIndex);
            globals_.removeAt(i);
            // Continue records carry the rest of the removed name's data and would otherwise
            // attach to the record before it.
            while (i < globals_.size() && globals_[i].sid == rid::Continue)
                globals_.removeAt(i);
            --i;
        } else if (itab > index + 1) {
            wr16(r.data, 8, quint16(itab - 1));
        }
    }
    sheets_.erase(sheets_.begin() + index);
    // later names move down; formulas that used a removed name show #REF!
    for (auto it = removedNames.crbegin(); it != removedNames.crend(); ++it) {
        // Highest number first, so the ones still to be handled stay valid: with 2 and 5 removed,
        // taking 2 first would already have turned 5 into 4.
        const int removed = *it;
        auto fix = [&](QByteArray& rgce) {
            // The sheet is already gone at this point, so an XlsError from one formula must not
            // stop the work on the others.
            try {
                renumberNames(rgce, removed, internalXti);
            } catch (const XlsError&) {
            }
        };
        for (auto& s : sheets_)
            for (auto& [row, rw] : s->rows_)
                for (auto& [col, c] : rw.cells)
                    if (c.type == CellType::Formula) fix(c.rgce);
        for (Record& r : globals_) {
            if (r.sid != rid::Name || r.data.size() < 15) continue;
            const int cch = quint8(r.data[3]), cce = rd16(r.data, 4);
            // The formula follows the name, whose characters take two bytes when the low bit at
            // offset 14 is set. A name of 4 characters puts it at 19, or at 23 with two-byte
            // characters.
            const int nameAt = 15 + cch * ((quint8(r.data[14]) & 1) ? 2 : 1);
            if (nameAt + cce > r.data.size()) continue;
            QByteArray rgce = r.data.mid(nameAt, cce);
            fix(rgce);
            // The formula length at offset 4 is not rewritten, so this relies on renumberNames()
            // keeping the byte count.
            r.data.replace(nameAt, cce, rgce);
        }
    }
    // references to the sheet become #REF!, later sheets move down
    for (Record& r : globals_) {
        if (r.sid == rid::ExternSheet && r.data.size() >= 2) {
            const int n = qMin(int(rd16(r.data, 0)), (int(r.data.size()) - 2) / 6);
            for (int i = 0; i < n; ++i) {
                if (int(rd16(r.data, 2 + 6 * i)) != internal) continue;
                for (int f = 4; f <= 6; f += 2) {
                    const int at = 6 * i + f;
                    const quint16 t = rd16(r.data, at);
                    // 0xFFFE and 0xFFFF are special values, not sheet numbers, and must not be
                    // shifted. With index 1 deleted, 1 becomes 0xFFFF, 3 becomes 2 and 0 stays.
                    if (t >= 0xFFFE) continue;
                    if (t == index)
                        wr16(r.data, at, 0xFFFF);
                    else if (t > index)
                        wr16(r.data, at, quint16(t - 1));
                }
            }
        } else if (r.sid == rid::SupBook && r.data.size() >= 4 && rd16(r.data, 2) == 0x0401) {
            // sheetCount() is already the new count, because the sheet was erased above.
            wr16(r.data, 0, quint16(sheetCount()));
        } else if (r.sid == rid::TabId && r.data.size() >= 2 * (index + 1)) {
            // The record holds two bytes per sheet in sheet order, so only the deleted sheet's
            // entry is cut out.
            r.data.remove(2 * index, 2);
        }
    }
    if (active_ > index) --active_;
    active_ = qMin(active_, sheetCount() - 1);
    // Set even if the number is unchanged, since a different sheet may now stand at it.
    activeChanged_ = true;
    modified_ = true;
}

} // namespace fx::xls
