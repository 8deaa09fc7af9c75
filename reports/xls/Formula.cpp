/*
 * Walks the token bytes of cell formulas and edits them in place when rows move, formulas are
 * copied, shared formulas are unfolded or a defined name is removed. Each edit goes through one
 * token walker, which relies on a size table to step from token to token and throws when the bytes
 * don't fit it. Edits keep the length of every token, so offsets stay valid during the walk. A
 * reference that can no longer be expressed is turned into an error token of equal size.
 */
#include "reports/xls/Formula.h"

#include "reports/xls/Biff.h"
#include "reports/xls/XlsError.h"

namespace fx::xls {

namespace {

constexpr int kMaxRow = 65535;

[[noreturn]] void badFormula() {
    throw XlsError(QStringLiteral("Fisierul registrului este deteriorat (o formula nu poate fi citita)."));
}

// turns a reference token into its #REF! form of the same size, keeping the class bits
void toError(QByteArray& rgce, int at) {
    const quint8 ptg = quint8(rgce[at]);
    const quint8 cls = ptg & 0x60;
    switch (tokenBase(ptg)) {
    case 0x24:
        rgce[at] = char(cls | 0x0A);
        break; // tRef -> tRefErr
    case 0x25:
        rgce[at] = char(cls | 0x0B);
        break; // tArea -> tAreaErr
    case 0x3A:
        rgce[at] = char(cls | 0x1C);
        break; // tRef3d -> tRefErr3d
    case 0x3B:
        rgce[at] = char(cls | 0x1D);
        break; // tArea3d -> tAreaErr3d
    case 0x23:
        rgce[at] = char(cls | 0x0A);
        break; // tName -> tRefErr
    case 0x39:
        rgce[at] = char(cls | 0x1C);
        break; // tNameX -> tRefErr3d
    default:
        break;
    }
}

} // namespace

// Gives the full length of the token at a position, its first byte included, and throws if the
// token is unknown or runs past the end. Callers may therefore read its fixed fields without a
// further check.
int tokenSize(const QByteArray& rgce, int at) {
    if (at >= rgce.size()) badFormula();
    const quint8 ptg = quint8(rgce[at]);
    int size = 0;
    // These tokens are a single byte with no operands.
    if (ptg >= 0x03 && ptg <= 0x16) return 1;
    switch (tokenBase(ptg)) {
    case 0x01:
    case 0x02:
        size = 5;
        break;
    case 0x17: {
        need(rgce, at, 3);
        const int cch = quint8(rgce[at + 1]);
        // Bit 0 of the flag byte means two bytes per character: 5 characters take 3 + 10 = 13
        // bytes with it and 8 without.
        size = 3 + cch * ((quint8(rgce[at + 2]) & 1) ? 2 : 1);
        break;
    }
    case 0x18:
        size = 6;
        break;
    case 0x19: {
        need(rgce, at, 4);
        // This variant carries a jump table with one more offset than its count says: a count of 3
        // gives 4 + 2 * 4 = 12 bytes.
        if (quint8(rgce[at + 1]) & 0x04)
            size = 4 + 2 * (rd16(rgce, at + 2) + 1);
        else
            size = 4;
        break;
    }
    case 0x1C:
    case 0x1D:
        size = 2;
        break;
    case 0x1E:
        size = 3;
        break;
    case 0x1F:
        size = 9;
        break;
    case 0x20:
        size = 8;
        break;
    case 0x21:
        size = 3;
        break;
    case 0x22:
        size = 4;
        break;
    case 0x23:
        size = 5;
        break;
    case 0x24:
        size = 5;
        break;
    case 0x25:
        size = 9;
        break;
    case 0x26:
    case 0x27:
    case 0x28:
        size = 7;
        break;
    case 0x29:
        size = 3;
        break;
    case 0x2A:
        size = 5;
        break;
    case 0x2B:
        size = 9;
        break;
    case 0x2C:
        size = 5;
        break;
    case 0x2D:
        size = 9;
        break;
    case 0x39:
        size = 7;
        break;
    case 0x3A:
    case 0x3C:
        size = 7;
        break;
    case 0x3B:
    case 0x3D:
        size = 11;
        break;
    default:
        badFormula();
    }
    if (ptg >= 0x20 && ptg < 0x80) {
        // class variants are only defined for the operand tokens
    } else if (ptg >= 0x80) {
        badFormula();
    }
    need(rgce, at, size);
    return size;
}

// The size is measured before the visitor runs, so the visitor may rewrite the token, even its
// type, but must not change the length of the array.
void forEachToken(const QByteArray& rgce, const std::function<void(quint8, int)>& visit) {
    int at = 0;
    while (at < rgce.size()) {
        const int size = tokenSize(rgce, at);
        visit(tokenBase(quint8(rgce[at])), at);
        at += size;
    }
}

// An area over all rows means whole columns and stays so. Otherwise the last row is held at the
// sheet's limit, while the first is not: callers must check whether it went beyond, which means
// the whole area left the sheet.
void shiftArea(int& first, int& last, const RowShift& s) {
    if (first == 0 && last == kMaxRow) return;
    first = s.shift(first);
    last = qMin(s.shift(last), kMaxRow);
}

// Returns whether a row was changed. References without a sheet move only when the formula is on
// the shifted sheet; those with one move when xtiIsSheet accepts their sheet index, and stay put
// if it isn't set.
bool shiftFormulaRows(QByteArray& rgce, QByteArray& rgcb, const RowShift& s) {
    bool changed = false;
    int arrays = 0;
    QList<int> memAreas; // extra-data order: one entry per tArray (0) or tMemArea (1)
    forEachToken(rgce, [&](quint8 base, int at) {
        // The row field lies at rowAt, but the error form is written at the start of the token, so
        // both positions are needed.
        auto ref = [&](int rowAt) {
            const int row = rd16(rgce, rowAt);
            const int moved = s.shift(row);
            if (moved == row) return;
            changed = true;
            if (moved > kMaxRow)
                toError(rgce, at);
            else
                wr16(rgce, rowAt, quint16(moved));
        };
        auto area = [&](int rowAt) {
            int first = rd16(rgce, rowAt), last = rd16(rgce, rowAt + 2);
            const int f0 = first, l0 = last;
            shiftArea(first, last, s);
            if (first == f0 && last == l0) return;
            changed = true;
            if (first > kMaxRow) {
                toError(rgce, at);
                return;
            }
            wr16(rgce, rowAt, quint16(first));
            wr16(rgce, rowAt + 2, quint16(last));
        };
        switch (base) {
        case 0x01:
        case 0x02:
            if (s.sameSheet) ref(at + 1);
            break;
        case 0x24:
            if (s.sameSheet) ref(at + 1);
            break;
        case 0x25:
            if (s.sameSheet) area(at + 1);
            break;
        case 0x3A:
            if (s.xtiIsSheet && s.xtiIsSheet(rd16(rgce, at + 1))) ref(at + 3);
            break;
        case 0x3B:
            if (s.xtiIsSheet && s.xtiIsSheet(rd16(rgce, at + 1))) area(at + 3);
            break;
        case 0x20:
            memAreas.append(0);
            ++arrays;
            break;
        case 0x26:
            memAreas.append(1);
            break;
        default:
            break;
        }
    });
    // Only the rectangles of tMemArea hold rows in the extra data, so without one there is nothing
    // more to shift.
    if (!memAreas.contains(1) || !s.sameSheet) return changed;
    // the extra data after the tokens: arrays' constants, then the rectangles of tMemArea
    int at = 0;
    // The extra data has no index. Array constants must be stepped over exactly, in token order,
    // to find the rectangles that follow them.
    for (int kind : memAreas) {
        if (kind == 0) {
            need(rgcb, at, 3);
            // Both dimensions are stored less one, so stored values of 2 and 1 mean 3 columns by 2
            // rows, 6 constants.
            const int cols = quint8(rgcb[at]) + 1, rows = rd16(rgcb, at + 1) + 1;
            at += 3;
            for (int i = 0; i < cols * rows; ++i) {
                need(rgcb, at, 1);
                const quint8 type = quint8(rgcb[at]);
                if (type == 0x02) {
                    need(rgcb, at, 4);
                    const int cch = rd16(rgcb, at + 1);
                    // A string constant has a type byte, a two-byte length and a flag byte before
                    // its characters; the other types take 9 bytes in all.
                    at += 4 + cch * ((quint8(rgcb[at + 3]) & 1) ? 2 : 1);
                } else {
                    at += 9;
                }
            }
        } else {
            need(rgcb, at, 2);
            const int count = rd16(rgcb, at);
            at += 2;
            for (int i = 0; i < count; ++i, at += 8) {
                need(rgcb, at, 8);
                int first = rd16(rgcb, at), last = rd16(rgcb, at + 2);
                shiftArea(first, last, s);
                // A rectangle has no error form, so one pushed off the sheet is held at the last
                // row.
                if (first > kMaxRow) first = kMaxRow;
                if (first != rd16(rgcb, at) || last != rd16(rgcb, at + 2)) changed = true;
                wr16(rgcb, at, quint16(first));
                wr16(rgcb, at + 2, quint16(last));
            }
        }
    }
    return changed;
}

// For a formula copied delta rows away: rows marked relative move along, absolute ones stay. With
// a delta of -3, a relative row 2 would become -1, so the reference turns into an error.
void moveRelativeRows(QByteArray& rgce, int delta, int sourceRow) {
    if (delta == 0) return;
    forEachToken(rgce, [&](quint8 base, int at) {
        auto move = [&](int rowAt, int colAt) {
            // The top bit of the column word marks the row as relative. An absolute row counts as
            // success and is left alone.
            if (!(rd16(rgce, colAt) & 0x8000)) return true;
            const int row = rd16(rgce, rowAt) + delta;
            if (row < 0 || row > kMaxRow) return false;
            wr16(rgce, rowAt, quint16(row));
            return true;
        };
        switch (base) {
        case 0x01:
        case 0x02:
            // These tokens name the row of the cell that holds the shared or array formula; it
            // follows only if that cell is in the copied row itself.
            if (rd16(rgce, at + 1) == sourceRow) wr16(rgce, at + 1, quint16(sourceRow + delta));
            break;
        case 0x24:
            if (!move(at + 1, at + 3)) toError(rgce, at);
            break;
        case 0x25: {
            // Both ends are moved before either result is looked at; one end off the sheet is
            // enough to make the whole area an error.
            const bool a = move(at + 1, at + 5), b = move(at + 3, at + 7);
            if (!a || !b) toError(rgce, at);
            break;
        }
        case 0x3A:
            if (!move(at + 3, at + 5)) toError(rgce, at);
            break;
        case 0x3B: {
            const bool a = move(at + 3, at + 7), b = move(at + 5, at + 9);
            if (!a || !b) toError(rgce, at);
            break;
        }
        default:
            break;
        }
    });
}

// Works on a copy, so the shared formula can serve further cells. Relative rows and columns are
// stored in it as signed offsets from the cell, and become actual positions here.
QByteArray resolveShared(const QByteArray& shared, int row, int col) {
    QByteArray rgce = shared;
    forEachToken(rgce, [&](quint8 base, int at) {
        auto fix = [&](int rowAt, int colAt) {
            const quint16 colWord = rd16(rgce, colAt);
            // The sum wraps round the sheet: row 0 with offset -1 gives 65535. Columns below wrap
            // at 256 in the same way, so column 2 with offset -3 gives 255.
            if (colWord & 0x8000) wr16(rgce, rowAt, quint16((row + qint16(rd16(rgce, rowAt))) & 0xFFFF));
            if (colWord & 0x4000) {
                const int c = (col + qint8(quint8(colWord & 0xFF))) & 0xFF;
                wr16(rgce, colAt, quint16((colWord & 0xC000) | c));
            }
        };
        const quint8 cls = quint8(rgce[at]) & 0x60;
        if (base == 0x2C) {
            fix(at + 1, at + 3);
            // The plain reference token has the same size as the shared one; only its type
            // changes, with the class bits kept.
            rgce[at] = char(cls | 0x04);
        } else if (base == 0x2D) {
            fix(at + 1, at + 5);
            fix(at + 3, at + 7);
            rgce[at] = char(cls | 0x05);
        }
    });
    return rgce;
}

// Closes the gap left by a removed name: with 3 removed, index 5 becomes 4 and a use of 3 becomes
// an error. Names reached through a sheet index are touched only if internalXti accepts it, since
// the others are numbered elsewhere.
void renumberNames(QByteArray& rgce, int removed, const std::function<bool(quint16)>& internalXti) {
    forEachToken(rgce, [&](quint8 base, int at) {
        int indexAt = -1;
        if (base == 0x23)
            indexAt = at + 1;
        else if (base == 0x39 && internalXti && internalXti(rd16(rgce, at + 1)))
            indexAt = at + 3;
        if (indexAt < 0) return;
        const int index = rd16(rgce, indexAt);
        if (index == removed)
            toError(rgce, at);
        else if (index > removed)
            wr16(rgce, indexAt, quint16(index - 1));
    });
}

} // namespace fx::xls
