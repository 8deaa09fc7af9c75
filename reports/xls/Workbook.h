#pragma once
// An Excel 97-2003 (BIFF8) workbook in memory: sheets with their cells, rows, column widths and
// merged ranges, and every record the engine does not interpret, kept byte for byte so that a
// saved file differs from the one read only where it was edited.
//
// Rows and columns are 0-based here (row 0 is the sheet's row 1). Errors throw XlsError.

#include "reports/xls/Biff.h"
#include "reports/xls/CompoundFile.h"
#include "reports/xls/FlatMap.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace fx::xls {

enum class CellType : quint8 { Blank, Number, Text, Bool, Error, Formula };

// What few cells have: the formatting runs and phonetic data of a rich text, the extra data of a
// formula's array constants, and a formula's ARRAY / TABLE records; kept apart so that the cells of
// a sheet, read and copied by the hundred thousand, stay small.
struct CellMore : QSharedData {
    QByteArray runs;        // formatting runs of a text (4 bytes each)
    QByteArray ext;         // phonetic data of a text
    QByteArray rgcb;        // extra data of a formula's tokens
    QList<Record> attached; // ARRAY / TABLE records of the formula
};

struct Cell {
    CellType type = CellType::Blank;
    quint8 code = 0; // Bool (0/1) or Error code
    quint16 xf = 15;
    quint16 flags = 0; // grbit of a formula
    double number = 0; // Number; a formula's cached number
    QString text;      // Text; a formula's cached text
    // Formula
    std::array<quint8, 8> value{}; // the cached result as stored (zeros: the number 0)
    QByteArray rgce;               // tokens

    const QByteArray& runs() const { return more().runs; }
    const QByteArray& ext() const { return more().ext; }
    const QByteArray& rgcb() const { return more().rgcb; }
    const QList<Record>& attached() const { return more().attached; }
    bool hasMore() const { return more_; }
    const CellMore& more() const;
    // The rarely used parts for writing (made, or made this cell's own, on the first call).
    CellMore& editMore();
    void clearMore() { more_.reset(); }

    // The cached result of a formula.
    enum class Result { Number, Text, Bool, Error, EmptyText };
    Result result() const;

private:
    QSharedDataPointer<CellMore> more_;
};

struct ColumnInfo {
    quint16 first = 0, last = 0, width = 0, xf = 15, options = 0;
    QByteArray rest; // bytes after the options (the record's reserved field)
};

struct Range {
    int firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
    bool operator==(const Range&) const = default;
};

struct Row {
    QByteArray record;   // the ROW record's data (16 bytes), empty when the row had none
    FlatMap<Cell> cells; // by column
};

class Workbook;

class Sheet {
public:
    const QString& name() const { return name_; }
    bool isWorksheet() const { return worksheet_; }

    const Cell* cell(int row, int col) const;
    // The cell's content as text: numbers in C notation without exponent where possible, TRUE/FALSE,
    // error texts, and a formula's cached result; empty for blank and missing cells.
    QString text(int row, int col) const;
    // The cell's value as a number when it is a number (or a formula with a numeric result).
    std::optional<double> number(int row, int col) const;

    // Writing keeps the cell's format (or takes the row's or column's default for a new cell).
    void setText(int row, int col, const QString& text);
    void setNumber(int row, int col, double value);
    void setBlank(int row, int col);
    void setCell(int row, int col, const Cell& cell);

    // Bounds of the cells present (blank formatted cells count); nullopt for an empty sheet.
    std::optional<Range> usedRange() const;
    // Row height in twips (the default 255 when the row has no record of its own).
    int rowHeight(int row) const;
    // Column width in 1/256 of a character (nullopt where the sheet gives none).
    std::optional<int> columnWidth(int col) const;

    const FlatMap<Row>& rows() const { return rows_; }
    const QList<Range>& merges() const { return merges_; }

private:
    friend class Workbook;
    friend class WorkbookReader;
    friend class WorkbookWriter;
    quint16 defaultXf(int row, int col) const;
    Cell& slot(int row, int col);

    Workbook* book_ = nullptr;
    QString name_;
    quint8 state_ = 0; // visible / hidden / very hidden
    quint8 type_ = 0;  // BOUNDSHEET sheet type
    bool worksheet_ = true;
    FlatMap<Row> rows_;
    QList<ColumnInfo> columns_;
    QList<Range> merges_;
    QList<Record> records_; // the substream with markers where the engine writes its own parts
};

class Workbook {
public:
    Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    static Workbook fromBytes(const QByteArray& bytes);
    static Workbook load(const QString& path);
    QByteArray toBytes() const;
    void save(const QString& path) const;

    int sheetCount() const { return int(sheets_.size()); }
    Sheet& sheet(int index);
    const Sheet& sheet(int index) const;
    int sheetIndex(const QString& name) const; // -1 when none, names compared without regard to case

    // The sheet shown when the file is opened.
    int activeSheet() const { return active_; }
    void setActiveSheet(int index);
    void deleteSheet(int index);

    // Inserts count copies of the row (contents, formats, height, merged ranges inside it) at the
    // row, the way a spreadsheet program inserts rows above it and fills them from it: the row
    // itself ends up last; references to it follow it down, ranges ending at it grow, references
    // below it move down, on this sheet and from other sheets and defined names.
    void insertRowCopies(int sheetIndex, int row, int count);

    // Text of a formula as a spreadsheet program writes it ("SUM(B1:B5)", without "="), or empty
    // when it holds a token this engine does not decompile.
    QString formulaText(int sheetIndex, int row, int col) const;

    // Recomputes the stored results of the formulas it can, for readers that show stored results
    // (xlrd, previewers, Excel's protected view): arithmetic, comparisons, text joining, SUM, COUNT,
    // COUNTA, AVERAGE, MIN, MAX, PRODUCT, SUMPRODUCT, SUBTOTAL (9, 1-6), SUMIF, COUNTIF, COUNTBLANK,
    // IF, AND, OR, NOT, CHOOSE, ISNA, ISERROR, ISERR, ISTEXT, ISNUMBER, ISBLANK, ISNONTEXT,
    // ISLOGICAL, NA, ROUND, ROUNDUP, ROUNDDOWN, TRUNC, ABS, INT, MOD, SIGN, SQRT, POWER, LARGE,
    // SMALL, ROWS, COLUMNS, ROW, COLUMN, INDEX, MATCH, VLOOKUP, HLOOKUP, LEN, UPPER, LOWER, TRIM,
    // LEFT, RIGHT, MID, EXACT, REPT, VALUE, T, N, TEXT (plain, grouped, percent and date formats),
    // DATE, DAY, MONTH, YEAR, CONCATENATE, TODAY and NOW (of `now`), WEEKDAY, DAYS360, MEDIAN,
    // STDEV, MODE, RANK, PROPER, SUBSTITUTE, FIND, REPLACE, CHAR, CODE, CLEAN, CEILING, FLOOR, ODD,
    // EVEN, EXP, LN, LOG10, as Excel computes them. A formula with anything else, and every formula
    // built on it, stores the error #N/A, never an old result; every formula of an edited workbook
    // is saved marked to be calculated again when a spreadsheet program opens it.
    void recalculate(const QDateTime& now = QDateTime::currentDateTime());

    // Whether cells were written or rows inserted since the workbook was read.
    bool isModified() const { return modified_; }

private:
    friend class Sheet;
    friend class WorkbookReader;
    friend class WorkbookWriter;
    struct Xti {
        quint16 supBook, first, last;
    };
    QList<Xti> xtis() const;
    int internalSupBook() const;
    bool xtiIsSheet(quint16 ixti, int sheet) const;
    void adoptSheets();

    std::vector<std::unique_ptr<Sheet>> sheets_;
    QList<Record> globals_; // with markers where the engine writes its own parts
    int active_ = 0;
    bool activeChanged_ = false;
    bool modified_ = false;
    CfbEntry container_; // the file's other streams and storages, kept as they were
    QString streamName_ = QStringLiteral("Workbook");
};

} // namespace fx::xls
