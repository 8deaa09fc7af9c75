#pragma once
// Parsed-formula (token array) rewriting: walking the tokens, moving references when rows are
// inserted, moving relative references when a formula is copied to another row, resolving a
// shared formula against the cell that uses it, renumbering defined names. Every rewrite keeps
// each token's size, so the offsets inside IF/CHOOSE/GOTO attributes stay valid.

#include <QByteArray>

#include <functional>

namespace fx::xls {

// Base id of a token: the class variants 0x20-0x7F fold onto 0x20-0x3F.
inline quint8 tokenBase(quint8 ptg) {
    return ptg >= 0x20 ? quint8((ptg & 0x1F) | 0x20) : ptg;
}

// Size in bytes of the token at rgce[at], the id byte included; throws XlsError on an unknown or
// cut token.
int tokenSize(const QByteArray& rgce, int at);

// Calls visit(base id, offset) for every token, in order.
void forEachToken(const QByteArray& rgce, const std::function<void(quint8, int)>& visit);

// Where rows are inserted: rows >= at move down by count.
struct RowShift {
    int at = 0;
    int count = 0;
    bool sameSheet = true;                   // 2-D references point at the shifted sheet
    std::function<bool(quint16)> xtiIsSheet; // a 3-D reference's XTI index points at it only
    int shift(int row) const { return row >= at ? row + count : row; }
};

// Moves the references of a formula for inserted rows; tExp anchors and the rectangles of
// tMemArea (in rgcb) follow too. True when anything changed.
bool shiftFormulaRows(QByteArray& rgce, QByteArray& rgcb, const RowShift& shift);

// The formula copied from one row to another: ends marked row-relative move by delta; a
// reference that would leave the sheet becomes #REF!. tExp anchors of the source row move too.
void moveRelativeRows(QByteArray& rgce, int delta, int sourceRow);

// A shared formula's tRefN/tAreaN, resolved for the cell at (row, col), as tRef/tArea.
QByteArray resolveShared(const QByteArray& rgce, int row, int col);

// Renumbers tName/tNameX (1-based indexes) after the name `removed` was deleted: later names
// move down by one; a reference to the removed one becomes #REF!. internalXti tells whether a
// tNameX's XTI points into this workbook.
void renumberNames(QByteArray& rgce, int removed, const std::function<bool(quint16)>& internalXti);

// The number of arguments of a function that takes a fixed number (tFunc), or -1.
int fixedArgumentCount(int function);

// Area rule for a rectangle's rows (first, last), shared by merged ranges and other records.
void shiftArea(int& first, int& last, const RowShift& shift);

} // namespace fx::xls
