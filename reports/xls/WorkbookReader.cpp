// Reading a BIFF8 workbook stream into the model.

#include "reports/xls/WorkbookInternal.h"

#include "reports/xls/CompoundFile.h"
#include "reports/xls/Formula.h"
#include "reports/xls/XlsError.h"

#include <QHash>

#include <cstring>

namespace fx::xls {

// An RK number packs a double or an integer into 32 bits, with the two low bits as switches: bit 1
// picks the integer form, bit 0 divides the result by 100. 0x134B has both set, and its upper 30
// bits hold 1234, so it gives 12.34.
double decodeRk(quint32 rk) {
    double v;
    if (rk & 2) {
        // The cast to a signed type comes before the shift so that the sign is carried down:
        // 0xFFFFFFFE gives -1, not a large positive number.
        v = double(qint32(rk) >> 2);
    } else {
        // The remaining 30 bits are the top of an IEEE double whose lower bits are zero;
        // 0x3FF00000 gives 1.0.
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    if (rk & 1) v /= 100;
    return v;
}

// Gives the position of the first match, or -1. The engine's markers carry their number in sid as
// well, so the same search finds kept records and markers. Positions go stale after an insertion
// earlier in the list.
int indexOfSid(const QList<Record>& records, quint16 sid) {
    for (int i = 0; i < records.size(); ++i)
        if (records[i].sid == sid) return i;
    return -1;
}

namespace {

[[noreturn]] void damaged(const QString& what) {
    throw XlsError(QStringLiteral("Fisierul registrului este deteriorat (%1).").arg(what));
}

// Record types whose place in the sheet is taken by the one Cells marker. The first of them met at
// the sheet's own level decides where that marker stands.
bool isCellBlock(quint16 sid) {
    switch (sid) {
    case rid::Row:
    case rid::Blank:
    case rid::Number:
    case rid::Rk:
    case rid::MulRk:
    case rid::MulBlank:
    case rid::LabelSst:
    case rid::Label:
    case rid::RString:
    case rid::BoolErr:
    case rid::Formula:
    case rid::String:
    case rid::ShrFmla:
    case rid::Array:
    case rid::Table:
    case rid::DbCell:
        return true;
    default:
        return false;
    }
}

// What the globals say about a sheet: offset is the position in the workbook stream of the BOF
// record that starts the sheet's substream.
struct SheetEntry {
    quint32 offset;
    quint8 state, type;
    QString name;
};

// A formula stored once for a range of cells, whose own formulas just point at it; it lives only
// while a sheet is being read.
struct Shared {
    Range range;
    QByteArray rgce, rgcb;
};

// Keeps a reference to the stream, not a copy, so the byte array must outlive the parser.
class Parser {
public:
    explicit Parser(const QByteArray& stream) : s_(stream) {}

    // Collects a record's data and that of the Continue records behind it. The pieces are not
    // joined, because characters that run on into a Continue record start there with a new flags
    // byte, and the borders are needed to find it.
    QList<QByteArray> continues(RecordReader& rr, const Record& first) {
        QList<QByteArray> pieces{first.data};
        while (rr.peekSid() == rid::Continue)
            pieces.append(rr.next().data);
        return pieces;
    }

    // Reads the globals substream from its BOF to its EOF. Records go to out in file order, with
    // markers in place of the sheet list and the shared texts; the texts go to sst, and the sheet
    // entries are returned in file order. Later steps may count on at least one sheet, on a Sst
    // marker and on EOF being the last record of out.
    QList<SheetEntry> globals(QList<Record>& out, QList<PieceReader::RichString>& sst) {
        RecordReader rr(s_, 0);
        if (rr.atEnd()) damaged(QStringLiteral("fluxul registrului este gol"));
        Record bof = rr.next();
        if (bof.sid != rid::Bof || bof.data.size() < 4)
            throw XlsError(QStringLiteral("Fisierul nu este un registru Excel 97-2003."));
        // The first word of BOF is the version, 0x0600 for BIFF8; the second is the kind of
        // substream, 0x0005 for the workbook globals.
        if (rd16(bof.data, 0) != 0x0600)
            throw XlsError(QStringLiteral(
                "The workbook is in an older Excel format (before Excel 97), which is not supported."));
        if (rd16(bof.data, 2) != 0x0005) damaged(QStringLiteral("fara datele generale ale registrului"));
        out.append(bof);
        QList<SheetEntry> sheets;
        bool ended = false;
        while (!rr.atEnd()) {
            Record r = rr.next();
            // FILEPASS means that the records after it are encrypted, so reading stops before any
            // of them is interpreted.
            if (r.sid == rid::FilePass)
                throw XlsError(QStringLiteral("Registrul este protejat cu parola si nu poate fi deschis."));
            if (r.sid == rid::BoundSheet) {
                need(r.data, 0, 8);
                SheetEntry e{rd32(r.data, 0), quint8(r.data[4]), quint8(r.data[5]), {}};
                // The name starts at byte 6 with a one-byte length, then a flags byte whose low
                // bit tells two-byte characters from one-byte ones.
                PieceReader pr({r.data.mid(6)});
                const int cch = pr.u8();
                const bool high = pr.u8() & 1;
                e.name = pr.chars(cch, high);
                // One marker, at the place of the first BOUNDSHEET, stands for the whole list.
                if (sheets.isEmpty()) out.append(Record{mark::BoundSheets, {}});
                sheets.append(e);
                continue;
            }
            if (r.sid == rid::Sst) {
                PieceReader pr(continues(rr, r));
                // The first number counts the uses of texts in the cells and is skipped; the
                // second counts the distinct texts stored here.
                pr.u32();
                const quint32 unique = pr.u32();
                // A stored text takes more than one byte, so a count above the stream's size
                // cannot be true. Checking it first keeps a damaged count from reserving a huge
                // list.
                if (unique > quint32(s_.size())) damaged(QStringLiteral("numarul textelor comune"));
                sst.reserve(int(unique));
                for (quint32 i = 0; i < unique; ++i) {
                    if (pr.atEnd()) break; // some writers count more strings than they store
                    sst.append(pr.richString());
                }
                out.append(Record{mark::Sst, {}});
                continue;
            }
            // EXTSST is an index of positions inside the shared text table; it would no longer fit
            // once that table is written anew.
            if (r.sid == rid::ExtSst) continue;
            out.append(r);
            if (r.sid == rid::Eof) {
                ended = true;
                break;
            }
        }
        if (!ended) throw XlsError(QStringLiteral("Fisierul registrului este trunchiat."));
        if (sheets.isEmpty()) damaged(QStringLiteral("fara foi"));
        // A workbook without shared texts still gets the marker, since edits may add some. EOF is
        // the last record at this point, so size() - 1 puts the marker just before it.
        if (indexOfSid(out, mark::Sst) < 0) out.insert(out.size() - 1, Record{mark::Sst, {}});
        return sheets;
    }

private:
    const QByteArray& s_;
};

// Gives the cell to fill, within the BIFF8 limits of 65536 rows and 256 columns.
Cell& cellAt(FlatMap<Row>& rows, int row, int col) {
    if (row > 65535 || col > 255) damaged(QStringLiteral("celula in afara foii"));
    return rows[row].cells[col];
}

} // namespace

// One worksheet substream into the parts of a sheet.
struct SheetParse {
    // The results are added to the lists passed in. worksheet goes both ways: it arrives as the
    // sheet list has it and is cleared when the substream's BOF names another kind.
    static void run(const QByteArray& s, quint32 offset, const QList<PieceReader::RichString>& sst,
                    FlatMap<Row>& rows, QList<ColumnInfo>& columns, QList<Range>& merges,
                    QList<Record>& records, bool& worksheet);
};

void SheetParse::run(const QByteArray& s, quint32 offset, const QList<PieceReader::RichString>& sst,
                     FlatMap<Row>& rows, QList<ColumnInfo>& columns, QList<Range>& merges,
                     QList<Record>& records, bool& worksheet) {
    if (offset >= quint32(s.size())) damaged(QStringLiteral("pozitia unei foi"));
    RecordReader rr(s, int(offset));
    Record bof = rr.next();
    if (bof.sid != rid::Bof || bof.data.size() < 4) damaged(QStringLiteral("foaie fara inceput"));
    records.append(bof);
    // 0x0010 is the worksheet kind in BOF. Both the sheet list and the substream have to agree
    // before cells are interpreted.
    worksheet = worksheet && rd16(bof.data, 2) == 0x0010;
    // Counts BOF records not yet closed by their EOF, so the EOF of an embedded chart does not end
    // the sheet.
    int depth = 1;
    if (!worksheet) {
        // chart and macro sheets stay as they are
        while (depth > 0) {
            if (rr.atEnd()) throw XlsError(QStringLiteral("Fisierul registrului este trunchiat."));
            Record r = rr.next();
            if (r.sid == rid::Bof) ++depth;
            if (r.sid == rid::Eof) --depth;
            records.append(r);
        }
        return;
    }
    // Shared formulas by the cell that the formulas of their range point at.
    QHash<quint32, Shared> shared;
    // The formula that a following STRING, SHRFMLA, ARRAY or TABLE record belongs to, with its
    // position. It points into rows, where adding a cell may move the others, so it is dropped
    // before other cell records are handled.
    Cell* lastFormula = nullptr;
    int lastRow = -1, lastCol = -1;
    // Row in the upper bits, column in the lower eight: row 2, column 3 gives 2 * 256 + 3 = 515.
    auto key = [](int row, int col) { return quint32(row) << 8 | quint32(col); };
    auto takeContinues = [&](const Record& first) {
        QList<QByteArray> pieces{first.data};
        while (rr.peekSid() == rid::Continue)
            pieces.append(rr.next().data);
        return pieces;
    };
    // Row, column and format index open the single-cell records. n is the least length the record
    // type needs, counting the fields its case reads afterwards.
    auto cellHeader = [&](const Record& r, int n) {
        need(r.data, 0, n);
        return std::tuple<int, int, quint16>(rd16(r.data, 0), rd16(r.data, 2), rd16(r.data, 4));
    };
    while (depth > 0) {
        if (rr.atEnd()) throw XlsError(QStringLiteral("Fisierul registrului este trunchiat."));
        Record r = rr.next();
        if (depth > 1) {
            // an embedded chart: kept as it is
            if (r.sid == rid::Bof) ++depth;
            if (r.sid == rid::Eof) --depth;
            records.append(r);
            continue;
        }
        if (r.sid == rid::Bof) {
            ++depth;
            records.append(r);
            continue;
        }
        // EOF is kept as the last record, which the fallback places for markers further down rely
        // on.
        if (r.sid == rid::Eof) {
            records.append(r);
            break;
        }
        // The marker has to be added before the switch, because the cases for cell records add
        // nothing to records themselves.
        if (isCellBlock(r.sid) && indexOfSid(records, mark::Cells) < 0)
            records.append(Record{mark::Cells, {}});
        // The record types listed here may stand between a formula and the data that belongs to
        // it; any other type ends that link.
        if (r.sid != rid::Formula && r.sid != rid::String && r.sid != rid::ShrFmla && r.sid != rid::Array &&
            r.sid != rid::Table && r.sid != rid::Continue)
            lastFormula = nullptr;
        switch (r.sid) {
        // INDEX and DBCELL hold positions of row blocks in the old stream, which no longer fit
        // once the cells are written anew, so they are not kept.
        case rid::Index:
        case rid::DbCell:
        case rid::Uncalced:
            break;
        case rid::Dimensions:
            // The stored bounds are not read; just their place in the record order is remembered.
            if (indexOfSid(records, mark::Dimensions) < 0) records.append(Record{mark::Dimensions, {}});
            break;
        case rid::ColInfo: {
            need(r.data, 0, 10);
            ColumnInfo c{rd16(r.data, 0), rd16(r.data, 2), rd16(r.data, 4),
                         rd16(r.data, 6), rd16(r.data, 8), r.data.mid(10)};
            // A column range that starts outside the sheet or runs backwards is left out, and the
            // rest of the sheet is still read.
            if (c.first > 255 || c.last < c.first) break;
            columns.append(c);
            if (indexOfSid(records, mark::ColInfo) < 0) records.append(Record{mark::ColInfo, {}});
            break;
        }
        case rid::Row: {
            need(r.data, 0, 16);
            // Sets the record alone, so cells already read for this row stay.
            rows[rd16(r.data, 0)].record = r.data;
            break;
        }
        case rid::Blank: {
            auto [row, col, xf] = cellHeader(r, 6);
            Cell& c = cellAt(rows, row, col);
            // Starting from a fresh Cell makes a later record for the same position replace the
            // earlier one completely, rarely used parts included.
            c = Cell{};
            c.xf = xf;
            break;
        }
        case rid::Number: {
            auto [row, col, xf] = cellHeader(r, 14);
            Cell& c = cellAt(rows, row, col);
            c = Cell{};
            c.type = CellType::Number;
            c.xf = xf;
            c.number = rdDouble(r.data, 6);
            break;
        }
        case rid::Rk: {
            auto [row, col, xf] = cellHeader(r, 10);
            Cell& c = cellAt(rows, row, col);
            c = Cell{};
            c.type = CellType::Number;
            c.xf = xf;
            c.number = decodeRk(rd32(r.data, 6));
            break;
        }
        case rid::MulRk: {
            need(r.data, 0, 6);
            const int row = rd16(r.data, 0), first = rd16(r.data, 2);
            // Four bytes of row and first column, six per cell (format, RK number), two of last
            // column. Three cells make 24 bytes, and (24 - 6) / 6 = 3; the second has its format
            // at byte 10 and its number at byte 12.
            const int n = (int(r.data.size()) - 6) / 6;
            for (int i = 0; i < n; ++i) {
                Cell& c = cellAt(rows, row, first + i);
                c = Cell{};
                c.type = CellType::Number;
                c.xf = rd16(r.data, 4 + 6 * i);
                c.number = decodeRk(rd32(r.data, 6 + 6 * i));
            }
            break;
        }
        case rid::MulBlank: {
            need(r.data, 0, 6);
            const int row = rd16(r.data, 0), first = rd16(r.data, 2);
            // As for MULRK, but with just a two-byte format per cell: three cells make 12 bytes,
            // and (12 - 6) / 2 = 3.
            const int n = (int(r.data.size()) - 6) / 2;
            for (int i = 0; i < n; ++i) {
                Cell& c = cellAt(rows, row, first + i);
                c = Cell{};
                c.xf = rd16(r.data, 4 + 2 * i);
            }
            break;
        }
        case rid::LabelSst: {
            auto [row, col, xf] = cellHeader(r, 10);
            const quint32 index = rd32(r.data, 6);
            if (index >= quint32(sst.size())) damaged(QStringLiteral("indicele unui text comun"));
            Cell& c = cellAt(rows, row, col);
            c = Cell{};
            c.type = CellType::Text;
            c.xf = xf;
            c.text = sst[int(index)].text;
            // editMore() allocates, so it is called just for texts that have runs or phonetic
            // data; plain texts stay small.
            if (!sst[int(index)].runs.isEmpty() || !sst[int(index)].ext.isEmpty()) {
                c.editMore().runs = sst[int(index)].runs;
                c.editMore().ext = sst[int(index)].ext;
            }
            break;
        }
        case rid::Label:
        case rid::RString: {
            auto [row, col, xf] = cellHeader(r, 9);
            QList<QByteArray> pieces = takeContinues(r);
            // Drops row, column and format so that the reader starts at the text's length. The
            // Continue pieces have no such header and stay whole.
            pieces[0] = pieces[0].mid(6);
            PieceReader pr(pieces);
            const int cch = pr.u16();
            const quint8 flags = pr.u8();
            Cell& c = cellAt(rows, row, col);
            c = Cell{};
            c.type = CellType::Text;
            c.xf = xf;
            c.text = pr.chars(cch, flags & 1);
            // RSTRING adds a count of formatting runs after the characters, then four bytes for
            // each run.
            if (r.sid == rid::RString && !pr.atEnd()) {
                const int runs = pr.u16();
                const QByteArray bytes = pr.bytes(runs * 4);
                if (!bytes.isEmpty()) c.editMore().runs = bytes;
            }
            break;
        }
        case rid::BoolErr: {
            auto [row, col, xf] = cellHeader(r, 8);
            Cell& c = cellAt(rows, row, col);
            c = Cell{};
            // Byte 6 holds the value and byte 7 tells what it is: zero for TRUE/FALSE, anything
            // else for an error code.
            c.type = r.data[7] ? CellType::Error : CellType::Bool;
            c.xf = xf;
            c.code = quint8(r.data[6]);
            break;
        }
        case rid::Formula: {
            auto [row, col, xf] = cellHeader(r, 22);
            // The tokens start at byte 22, after the header, the cached result (6 to 13), the
            // flags (14) and the token length (20). Whatever follows the tokens is the extra data
            // of array constants.
            const int cce = rd16(r.data, 20);
            need(r.data, 22, cce);
            Cell& c = cellAt(rows, row, col);
            c = Cell{};
            c.type = CellType::Formula;
            c.xf = xf;
            // The eight bytes are kept as stored because they are either a double or a coded text,
            // bool, error or empty result. They must be in place before result() is asked below.
            std::memcpy(c.value.data(), r.data.constData() + 6, 8);
            c.flags = rd16(r.data, 14);
            c.rgce = r.data.mid(22, cce);
            if (r.data.size() > 22 + cce) c.editMore().rgcb = r.data.mid(22 + cce);
            if (c.result() == Cell::Result::Number)
                c.number = rdDouble(r.data, 6);
            else
                c.code = c.value[2];
            lastFormula = &c;
            lastRow = row;
            lastCol = col;
            break;
        }
        case rid::String: {
            PieceReader pr(takeContinues(r));
            const int cch = pr.u16();
            const quint8 flags = pr.u8();
            const QString text = pr.chars(cch, flags & 1);
            // The text is read even when no formula precedes it, so that its Continue records are
            // consumed too.
            if (lastFormula) lastFormula->text = text;
            break;
        }
        case rid::ShrFmla: {
            need(r.data, 0, 10);
            Shared sf;
            // Rows take two bytes here but columns one, so the range fills bytes 0 to 5; the token
            // length is at 8 and the tokens start at 10.
            sf.range = {rd16(r.data, 0), rd16(r.data, 2), quint8(r.data[4]), quint8(r.data[5])};
            const int cce = rd16(r.data, 8);
            need(r.data, 10, cce);
            sf.rgce = r.data.mid(10, cce);
            sf.rgcb = r.data.mid(10 + cce);
            shared.insert(key(sf.range.firstRow, sf.range.firstCol), sf);
            // the cells point at the formula the record follows, which is normally the range's first
            if (lastFormula && !shared.contains(key(lastRow, lastCol)))
                shared.insert(key(lastRow, lastCol), sf);
            break;
        }
        case rid::Array:
        case rid::Table:
            // Kept whole with the formula it follows. The last pass over the cells looks here for
            // the range that a pointing formula belongs to.
            if (lastFormula) lastFormula->editMore().attached.append(r);
            break;
        case rid::MergeCells: {
            need(r.data, 0, 2);
            const int n = rd16(r.data, 0);
            // Checks the whole array at once, eight bytes per range, so the loop can read without
            // further checks.
            need(r.data, 2, n * 8);
            for (int i = 0; i < n; ++i) {
                const int at = 2 + 8 * i;
                Range m{rd16(r.data, at), rd16(r.data, at + 2), rd16(r.data, at + 4), rd16(r.data, at + 6)};
                if (m.lastRow < m.firstRow || m.lastCol < m.firstCol || m.lastCol > 255) continue;
                merges.append(m);
            }
            // A sheet may have several MERGECELLS records; their ranges end up in one list behind
            // one marker.
            if (indexOfSid(records, mark::Merges) < 0) records.append(Record{mark::Merges, {}});
            break;
        }
        default:
            // Records not interpreted keep their order. Continue records that no case above has
            // taken come here as well and so stay behind the record they extend.
            records.append(r);
            break;
        }
    }

    // shared formulas become ordinary ones, resolved for each cell
    for (auto& [row, rw] : rows)
        for (auto& [col, c] : rw.cells) {
            // A pointing formula is a single tExp token (0x01) of five bytes: the token, then the
            // row and column of the cell it points at. The bytes 01 02 00 03 00 point at row 2,
            // column 3, which is key 515 in shared.
            if (c.type != CellType::Formula || c.rgce.size() != 5 || tokenBase(quint8(c.rgce[0])) != 0x01)
                continue;
            const auto it = shared.constFind(key(rd16(c.rgce, 1), rd16(c.rgce, 3)));
            // Not found here usually means a member of an array formula, which the next pass
            // checks.
            if (it == shared.constEnd()) continue;
            const Range& g = it->range;
            if (row < g.firstRow || row > g.lastRow || col < g.firstCol || col > g.lastCol) continue;
            c.rgce = resolveShared(it->rgce, row, col);
            // A cell that already has rare parts gets the shared formula's extra data even when
            // that is empty, so none of its own is left beside the new tokens.
            if (!it->rgcb.isEmpty() || c.hasMore()) c.editMore().rgcb = it->rgcb;
            // Clears the flag that marks a formula as part of a shared one, as the cell now has
            // its own tokens.
            c.flags &= quint16(~0x0008);
        }

    // a tExp left without its shared formula or array (a damaged file) keeps only its value, so
    // that no written formula points at something missing
    for (auto& [row, rw] : rows)
        for (auto& [col, c] : rw.cells) {
            // Takes in both pointing tokens, tExp (0x01) and tTbl (0x02), since data tables point
            // at their first cell in the same way.
            if (c.type != CellType::Formula || c.rgce.size() != 5 || tokenBase(quint8(c.rgce[0])) > 0x02)
                continue;
            const int ar = rd16(c.rgce, 1), ac = rd16(c.rgce, 3);
            bool anchored = false;
            // find() is used instead of the index operator because rows is being walked and must
            // not gain entries here.
            const auto ra = rows.find(ar);
            if (ra != rows.end()) {
                const auto ca = ra->second.cells.find(ac);
                if (ca != ra->second.cells.end())
                    for (const Record& a : ca->second.attached())
                        if (a.data.size() >= 6 && row >= rd16(a.data, 0) && row <= rd16(a.data, 2) &&
                            col >= quint8(a.data[4]) && col <= quint8(a.data[5]))
                            anchored = true;
            }
            if (anchored) continue;
            // Built from nothing, so the tokens, flags and attached records are left behind and
            // just the format and the cached result carry over.
            Cell v;
            v.xf = c.xf;
            switch (c.result()) {
            case Cell::Result::Number:
                v.type = CellType::Number;
                v.number = c.number;
                break;
            case Cell::Result::Text:
                v.type = CellType::Text;
                v.text = c.text;
                break;
            case Cell::Result::Bool:
                v.type = CellType::Bool;
                v.code = c.code;
                break;
            case Cell::Result::Error:
                v.type = CellType::Error;
                v.code = c.code;
                break;
            // An empty text result becomes a blank cell that keeps its format.
            case Cell::Result::EmptyText:
                break;
            }
            c = v;
        }

    // places for the parts the writer makes
    auto at = [&](quint16 sid) { return indexOfSid(records, sid); };
    // The order of these steps matters: Dimensions is placed by Cells, and ColInfo by Dimensions.
    // From BOF, WINDOW2, EOF the result is BOF, ColInfo, Dimensions, Cells, WINDOW2, Merges, EOF.
    // Positions are looked up again each time because insertions shift them.
    if (at(mark::Cells) < 0) {
        int i = at(mark::Dimensions);
        if (i >= 0)
            ++i;
        else
            i = at(rid::Window2) >= 0 ? at(rid::Window2) : int(records.size()) - 1;
        records.insert(i, Record{mark::Cells, {}});
    }
    if (at(mark::Dimensions) < 0) records.insert(at(mark::Cells), Record{mark::Dimensions, {}});
    if (at(mark::ColInfo) < 0) records.insert(at(mark::Dimensions), Record{mark::ColInfo, {}});
    if (at(mark::Merges) < 0) {
        int i = at(rid::Window2);
        if (i < 0) {
            i = int(records.size()) - 1;
        } else {
            // Merged ranges go after WINDOW2 and the view records that directly follow it, so that
            // these stay together.
            ++i;
            while (i < records.size() && (records[i].sid == 0x00A0 || records[i].sid == rid::Pane ||
                                          records[i].sid == rid::Selection))
                ++i;
        }
        records.insert(i, Record{mark::Merges, {}});
    }
}

// Fills a newly made workbook: globals are appended to what it holds. They are read first because
// they give the sheets' positions and the shared texts that cells refer to by index.
void WorkbookReader::read(Workbook& book, const QByteArray& file) {
    if (!CompoundFile::looksLikeCompoundFile(file)) {
        // These bytes open a ZIP archive, the container of .xlsx files, so the user gets a more
        // exact message.
        if (file.startsWith("PK\x03\x04"))
            throw XlsError(QStringLiteral(
                "The file is an Excel 2007 or later workbook (.xlsx), not an Excel 97-2003 one."));
        throw XlsError(QStringLiteral("Fisierul nu este un registru Excel 97-2003."));
    }
    CompoundFile cfb = CompoundFile::parse(file);
    CfbEntry& root = cfb.root();
    int streamAt = -1;
    // Runs through all entries even after a match, so a macro storage is noticed wherever it
    // stands. A stream named Workbook wins over one named Book in either order.
    for (int i = 0; i < root.children.size(); ++i) {
        const QString& n = root.children[i].name;
        if (n.compare(QStringLiteral("_VBA_PROJECT_CUR"), Qt::CaseInsensitive) == 0)
            throw XlsError(QStringLiteral("Registrul contine macrocomenzi, care nu sunt acceptate."));
        if (root.children[i].type == CfbEntry::Stream &&
            (n.compare(QStringLiteral("Workbook"), Qt::CaseInsensitive) == 0 ||
             (streamAt < 0 && n.compare(QStringLiteral("Book"), Qt::CaseInsensitive) == 0)))
            streamAt = i;
    }
    if (streamAt < 0) throw XlsError(QStringLiteral("Fisierul nu este un registru Excel 97-2003."));
    // Data and name are taken out before the entry is removed. The local stream also has to last
    // until the final sheet is parsed, as the parser refers to it.
    const QByteArray stream = root.children[streamAt].data;
    book.streamName_ = root.children[streamAt].name;
    root.children.removeAt(streamAt);
    // Holds what is left of the file, without the workbook stream, which is made anew on saving.
    book.container_ = root;

    Parser parser(stream);
    QList<PieceReader::RichString> sst;
    const QList<SheetEntry> entries = parser.globals(book.globals_, sst);
    book.sheets_.clear();
    for (const SheetEntry& e : entries) {
        auto sh = std::make_unique<Sheet>();
        // The sheet keeps a plain pointer to its workbook, so it has to be set again whenever the
        // workbook object moves.
        sh->book_ = &book;
        sh->name_ = e.name;
        sh->state_ = e.state;
        sh->type_ = e.type;
        sh->worksheet_ = e.type == 0;
        SheetParse::run(stream, e.offset, sst, sh->rows_, sh->columns_, sh->merges_, sh->records_,
                        sh->worksheet_);
        book.sheets_.push_back(std::move(sh));
    }
    const int w1 = indexOfSid(book.globals_, rid::Window1);
    book.active_ = 0;
    // The active sheet's index is the word at byte 10 of WINDOW1. It is held within the sheets
    // present: 5 in a workbook of three sheets becomes 2. The upper bound is never negative, since
    // globals() refuses a workbook without sheets.
    if (w1 >= 0 && book.globals_[w1].data.size() >= 12)
        book.active_ = qBound(0, int(rd16(book.globals_[w1].data, 10)), book.sheetCount() - 1);
}

} // namespace fx::xls
