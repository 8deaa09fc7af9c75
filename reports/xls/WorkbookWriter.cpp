// Writing the model as a BIFF8 workbook stream inside a compound file.

#include "reports/xls/WorkbookInternal.h"

#include "reports/xls/CompoundFile.h"
#include "reports/xls/XlsError.h"

#include <QHash>
#include <QVarLengthArray>

#include <cstring>
#include <deque>
#include <vector>

namespace fx::xls {

namespace {

// Gathers the workbook's distinct strings in the order they are first met. compound() calls add()
// for each text cell before anything is written, and writeCell() later asks of() for the same
// cells' numbers. The views in index point into the cells' texts or into richKeys, so a cell's
// text must not change between the two passes.
struct SstBuilder {
    // the texts as views of the cells' own (which stay as they are while the workbook is written)
    // or, for a text with formatting runs or phonetic data, of a key kept here
    QHash<QStringView, int> index;
    // Appending to a deque leaves the earlier elements where they are, so the views index holds of
    // these keys stay valid as more are added.
    std::deque<QString> richKeys;
    QList<const Cell*> strings;
    quint32 total = 0;
    qsizetype bytes = 0;    // at most, for the stream's buffer
    std::vector<bool> wide; // each string's characters are 16 bits
    // each text cell's string, in the order the cells were added, which is the order the sheets
    // write them: the writer takes them from here without hashing the text again
    std::vector<std::pair<const Cell*, int>> order;
    // Place of the next expected cell in order. It is mutable because of() is const yet steps
    // through the list as the sheets are written.
    mutable size_t next = 0;

    static bool plain(const Cell& c) { return !c.hasMore() || (c.runs().isEmpty() && c.ext().isEmpty()); }
    // Two cells share a string only when text, runs and phonetic data all agree, so all three go
    // into the key. The characters 0xFFFF and 0xFFFE part them, and the bytes are in hex: text
    // "ab" with the run bytes 01 00 05 00 gives "ab", 0xFFFF, "01000500", 0xFFFE and nothing more.
    static QString richKey(const Cell& c) {
        return c.text + QChar(0xFFFF) + QString::fromLatin1(c.runs().toHex()) + QChar(0xFFFE) +
               QString::fromLatin1(c.ext().toHex());
    }
    // Every call raises total, but strings grows only for a text not met before. Cells holding A,
    // B, A leave total at 3, two strings, and 0, 1, 0 in order; the table opens with both counts.
    void add(const Cell& c) {
        ++total;
        const bool rich = !plain(c);
        const QString richText = rich ? richKey(c) : QString();
        QStringView k = rich ? QStringView(richText) : QStringView(c.text);
        const auto found = index.constFind(k);
        if (found != index.constEnd()) {
            order.emplace_back(&c, *found);
            return;
        }
        // Until here k looks at the local richText, which ends with this call; it is pointed at
        // the kept copy before it goes into index.
        if (rich) k = richKeys.emplace_back(richText);
        order.emplace_back(&c, int(strings.size()));
        // Counts two bytes a character whichever width is chosen later. The sum goes into the
        // reserve in compound() and decides nothing in the output.
        bytes += 3 + 2 * c.text.size() + c.runs().size() + c.ext().size();
        wide.push_back(!fitsInLatin1(c.text)); // while the text is at hand
        index.insert(k, int(strings.size()));
        strings.append(&c);
    }
    // Takes the number from order when the cell is the next one expected, and otherwise looks the
    // text up. On a miss the cursor stays put, so a cell asked for out of turn still gets its
    // number, by hashing. A text that was never added would come back as 0, the number of the
    // first string.
    int of(const Cell& c) const {
        if (next < order.size() && order[next].first == &c) return order[next++].second;
        if (plain(c)) return index.value(QStringView(c.text));
        const QString k = richKey(c);
        return index.value(QStringView(k));
    }
};

// The SST and its CONTINUE pieces, with each string's piece and offset for the EXTSST.
struct SstPieces {
    QList<QByteArray> pieces;
    QList<QPair<int, int>> starts; // piece, offset inside it
};

// Each piece is the body of one record, without its 4-byte header and no longer than
// kMaxRecordData. The first opens with the 8 bytes of the two counts, so the first string starts
// at offset 8.
SstPieces buildSst(const SstBuilder& b) {
    SstPieces out;
    QByteArray cur;
    add32(cur, b.total);
    add32(cur, quint32(b.strings.size()));
    cur.reserve(kMaxRecordData);
    auto flush = [&]() {
        out.pieces.append(std::move(cur));
        cur = QByteArray();
        cur.reserve(kMaxRecordData);
    };
    for (qsizetype s = 0; s < b.strings.size(); ++s) {
        const Cell* c = b.strings[s];
        const QString& text = c->text;
        const bool high = b.wide[size_t(s)];
        const int width = high ? 2 : 1;
        // count, options, [runs], [phonetic size]
        char header[9];
        // The header runs from 3 bytes to 9: two for the character count, one for the options, two
        // more if there are runs and four more if there is phonetic data. The options byte is
        // filled in last, when the flags are known.
        int headerSize = 3;
        header[0] = char(text.size() & 0xFF);
        header[1] = char((text.size() >> 8) & 0xFF);
        quint8 flags = high ? 1 : 0;
        if (!c->runs().isEmpty()) {
            flags |= 0x08;
            // A run takes 4 bytes. The same whole number of runs is written after the characters,
            // so count and data agree even if bytes are left over.
            const quint16 n = quint16(c->runs().size() / 4);
            header[headerSize++] = char(n & 0xFF);
            header[headerSize++] = char(n >> 8);
        }
        if (!c->ext().isEmpty()) {
            flags |= 0x04;
            const quint32 n = quint32(c->ext().size());
            for (int k = 0; k < 4; ++k)
                header[headerSize++] = char((n >> (8 * k)) & 0xFF);
        }
        header[2] = char(flags);
        // the header and the first character stay together
        if (cur.size() + headerSize + (text.isEmpty() ? 0 : width) > kMaxRecordData) flush();
        // Taken after the possible flush, so that it names the piece the header really lands in.
        // That piece is not in out.pieces yet, which is why the list's size is its index.
        out.starts.append({int(out.pieces.size()), int(cur.size())});
        addBytes(cur, header, headerSize);
        int i = 0;
        while (i < text.size()) {
            // Counted in whole characters, rounding down: with one byte left and 16-bit characters
            // the room is 0, and the piece is closed rather than a character cut in half.
            int room = (kMaxRecordData - int(cur.size())) / width;
            if (room <= 0) {
                flush();
                // A piece that goes on with a string's characters has to open with their option
                // byte again, or a reader would take the first character for it. Runs and phonetic
                // data carried over below get no such byte.
                add8(cur, high ? 1 : 0);
                continue;
            }
            const int n = qMin(room, int(text.size()) - i);
            // the characters in one go: 8 bits each, or 16 in little-endian order
            const qsizetype at = cur.size();
            cur.resize(at + qsizetype(n) * width);
            char* to = cur.data() + at;
            const char16_t* from = reinterpret_cast<const char16_t*>(text.constData()) + i;
            for (int k = 0; k < n; ++k) {
                if (high) {
                    to[2 * k] = char(from[k] & 0xFF);
                    to[2 * k + 1] = char(from[k] >> 8);
                } else {
                    to[k] = char(from[k]);
                }
            }
            i += n;
        }
        for (int r = 0; r + 4 <= c->runs().size(); r += 4) {
            // A run is kept whole: with fewer than 4 bytes left it goes to the next piece.
            if (cur.size() + 4 > kMaxRecordData) flush();
            cur.append(c->runs().constData() + r, 4);
        }
        int e = 0;
        // Phonetic data may be split at any byte, so each piece is filled to the limit before the
        // next is begun.
        while (e < c->ext().size()) {
            if (cur.size() >= kMaxRecordData) flush();
            const int n = qMin(kMaxRecordData - int(cur.size()), int(c->ext().size()) - e);
            cur.append(c->ext().constData() + e, n);
            e += n;
        }
    }
    // The last piece is still in cur; without this flush the end of the table would be lost.
    flush();
    return out;
}

// A formula's text result: a STRING record and, past the record's limit, CONTINUE records, each of
// them opening with the option byte of the characters it carries, as shared strings are split;
// a character is never cut.
void writeStringResult(RecordWriter& w, const QString& text) {
    // One width holds for the whole text, so a single character outside Latin-1 makes all of them
    // 16 bits, in the CONTINUE records too.
    const bool high = !fitsInLatin1(text);
    const int width = high ? 2 : 1;
    QByteArray cur;
    // The count is capped at 0xFFFF to fit its two bytes, and the loop below stops at the same
    // cap, so the characters written match the count. An empty text still gives a record, with
    // count 0 and the option byte.
    add16(cur, quint16(qMin<qsizetype>(text.size(), 0xFFFF)));
    add8(cur, high ? 1 : 0);
    quint16 sid = rid::String;
    for (qsizetype i = 0; i < text.size() && i < 0xFFFF;) {
        const int room = (kMaxRecordData - int(cur.size())) / width;
        if (room <= 0) {
            w.add(sid, cur);
            sid = rid::Continue;
            cur.clear();
            add8(cur, high ? 1 : 0);
            continue;
        }
        const qsizetype n = qMin<qsizetype>(room, qMin<qsizetype>(text.size(), 0xFFFF) - i);
        for (qsizetype k = 0; k < n; ++k) {
            const char16_t u = text[i + k].unicode();
            if (high)
                add16(cur, u);
            else
                add8(cur, quint8(u));
        }
        i += n;
    }
    w.add(sid, cur);
}

// Row, column and format fill the first 6 bytes of every kind of cell record, so they are set once
// and each case adds its own part. A text cell must have been added to sst before; recalc matters
// to formulas alone.
void writeCell(RecordWriter& w, int row, int col, const Cell& c, const SstBuilder& sst, bool recalc) {
    // the value cells, the most of any sheet, from a buffer on the stack
    char b[14];
    const auto put16 = [&b](int at, quint16 v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char(v >> 8);
    };
    put16(0, quint16(row));
    put16(2, quint16(col));
    put16(4, c.xf);
    switch (c.type) {
    case CellType::Blank:
        w.addSmall(rid::Blank, b, 6);
        return;
    case CellType::Number: {
        quint64 bits;
        // The double is copied out as bits and written from the low byte up, so the result does
        // not depend on the byte order of the machine.
        std::memcpy(&bits, &c.number, 8);
        for (int i = 0; i < 8; ++i)
            b[6 + i] = char((bits >> (8 * i)) & 0xFF);
        w.addSmall(rid::Number, b, 14);
        return;
    }
    case CellType::Text: {
        const quint32 index = quint32(sst.of(c));
        put16(6, quint16(index & 0xFFFF));
        put16(8, quint16(index >> 16));
        w.addSmall(rid::LabelSst, b, 10);
        return;
    }
    case CellType::Bool:
    // Both kinds share one record: byte 6 is the value or the error code, and byte 7 tells a
    // reader which of them it is.
    case CellType::Error:
        b[6] = char(c.code);
        b[7] = c.type == CellType::Error ? 1 : 0;
        w.addSmall(rid::BoolErr, b, 8);
        return;
    case CellType::Formula: {
        // row, column, format, the stored result, options, 4 reserved bytes, the tokens' size
        const QByteArray& rgcb = c.rgcb();
        // The fixed part is 6 + 8 + 2 + 4 + 2 = 22 bytes; the tokens and the extra data in rgcb
        // follow it.
        const qsizetype size = 22 + c.rgce.size() + rgcb.size();
        QVarLengthArray<char, 256> d(size);
        std::memcpy(d.data(), b, 6);
        std::memcpy(d.data() + 6, c.value.data(), 8);
        // Bit 0 is raised in the written copy alone; the cell in the model keeps its flags.
        const quint16 flags = recalc ? quint16(c.flags | 0x0001) : c.flags;
        d[14] = char(flags & 0xFF);
        d[15] = char(flags >> 8);
        std::memset(d.data() + 16, 0, 4);
        // The size field covers rgce alone. The bytes of rgcb come after the tokens and are not
        // counted in it.
        d[20] = char(c.rgce.size() & 0xFF);
        d[21] = char((c.rgce.size() >> 8) & 0xFF);
        std::memcpy(d.data() + 22, c.rgce.constData(), size_t(c.rgce.size()));
        std::memcpy(d.data() + 22 + c.rgce.size(), rgcb.constData(), size_t(rgcb.size()));
        if (size <= kMaxRecordData)
            w.addSmall(rid::Formula, d.data(), int(size));
        else
            w.add(rid::Formula, QByteArray(d.data(), size));
        // The order is fixed by the format: records belonging to the formula come straight after
        // it, and the STRING record with a text result comes after those.
        for (const Record& a : c.attached())
            w.add(a);
        if (c.result() == Cell::Result::Text) writeStringResult(w, c.text);
        return;
    }
    }
}

// A row record read from a file is kept but for its position fields; a row without a full 16-byte
// record gets default bytes. The row number and the column bounds come from the model each time,
// since edits may have moved the bounds. A row without cells keeps the bounds its record had.
void writeRow(RecordWriter& w, int row, const Row& r) {
    if (r.record.size() > 16) {
        // a longer record than the usual is kept whole, with its first 6 bytes set
        QByteArray d = r.record;
        wr16(d, 0, quint16(row));
        if (!r.cells.empty()) {
            wr16(d, 2, quint16(r.cells.begin()->first));
            wr16(d, 4, quint16(r.cells.rbegin()->first + 1));
        }
        w.add(rid::Row, d);
        return;
    }
    char d[16] = {};
    if (r.record.size() == 16) {
        std::memcpy(d, r.record.constData(), 16);
    } else {
        // Used when the record is missing or shorter than 16 bytes, in which case its bytes are
        // not taken over. Bytes 6 and 7 read as 255, low byte first.
        d[6] = char(0xFF);
        d[13] = 0x01;
        d[14] = 0x0F;
    }
    const auto put16 = [&d](int at, quint16 v) {
        d[at] = char(v & 0xFF);
        d[at + 1] = char(v >> 8);
    };
    put16(0, quint16(row));
    if (!r.cells.empty()) {
        put16(2, quint16(r.cells.begin()->first));
        // The upper bound is one past the last cell: cells in columns 2 and 5 give 2 and 6.
        put16(4, quint16(r.cells.rbegin()->first + 1));
    }
    w.addSmall(rid::Row, d, 16);
}

// The sheet's substream, added to the workbook stream (positions in it are the stream's).
void sheetStream(RecordWriter& w, const Sheet& sh, const FlatMap<Row>& rows, const QList<ColumnInfo>& columns,
                 const QList<Range>& merges, const QList<Record>& records, bool worksheet,
                 const SstBuilder& sst, bool recalc, bool active, bool setActive) {
    // Other kinds of sheets go out record by record as they are held, with no row blocks and no
    // index.
    if (!worksheet) {
        for (const Record& r : records)
            w.add(r);
        return;
    }
    std::vector<int> rowNumbers;
    rowNumbers.reserve(rows.size());
    // A row counts if it has cells or a full record of its own. Blocks, index and row records are
    // all built from this one list, so they agree on which rows exist.
    for (const auto& [row, r] : rows)
        if (!r.cells.empty() || r.record.size() >= 16) rowNumbers.push_back(row);
    // Rows go in blocks of 32, rounded up: 32 rows make one block, 33 make two, and none makes
    // none.
    const int blocks = int((rowNumbers.size() + 31) / 32);
    int indexAt = -1, defColWidthAt = 0;
    std::vector<int> dbCells;
    // The mark:: entries stand where generated records belong, so content built from the model
    // lands in the same place among the sheet's other records.
    for (int i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        switch (r.sid) {
        case mark::BoundSheets:
        case mark::Sst:
            break;
        // The upper bounds are one past the last used row and column; a sheet with nothing in it
        // gets zeros.
        case mark::Dimensions: {
            QByteArray d;
            const auto used = sh.usedRange();
            add32(d, used ? quint32(used->firstRow) : 0);
            add32(d, used ? quint32(used->lastRow + 1) : 0);
            add16(d, used ? quint16(used->firstCol) : 0);
            add16(d, used ? quint16(used->lastCol + 1) : 0);
            add16(d, 0);
            w.add(rid::Dimensions, d);
            break;
        }
        case mark::ColInfo:
            for (const ColumnInfo& c : columns) {
                QByteArray d;
                add16(d, c.first);
                add16(d, c.last);
                add16(d, c.width);
                add16(d, c.xf);
                add16(d, c.options);
                if (c.rest.isEmpty())
                    add16(d, 0);
                else
                    d.append(c.rest);
                w.add(rid::ColInfo, d);
            }
            break;
        case mark::Cells:
            // A block is its row records, then the cells of those rows, then one DBCELL that leads
            // a reader back to both.
            for (int b = 0; b < blocks; ++b) {
                const int blockStart = w.size();
                const int first = b * 32, last = qMin(int(rowNumbers.size()), first + 32);
                auto blockRow = rows.lower_bound(rowNumbers[first]);
                for (int k = first; k < last; ++k) {
                    // Rows left out of rowNumbers are still in the map and are stepped over here.
                    // Both run in ascending order, so the wanted row is always ahead.
                    while (blockRow->first != rowNumbers[k])
                        ++blockRow;
                    writeRow(w, rowNumbers[k], blockRow->second);
                }
                const int rowsEnd = w.size();
                QVarLengthArray<int, 32> offsets;
                int previous = blockStart + 20;
                auto cellRow = rows.lower_bound(rowNumbers[first]);
                for (int k = first; k < last; ++k) {
                    while (cellRow->first != rowNumbers[k])
                        ++cellRow;
                    const Row& row = cellRow->second;
                    if (row.cells.empty()) continue;
                    const int start = w.size();
                    // The first offset runs from the second row record (20 bytes into the block)
                    // to the first cell; later ones run from one row's first cell to the next
                    // row's. With a block at 1000 and two 20-byte row records, the cells begin at
                    // 1040 and the first offset is 20. If the first row holds two 18-byte number
                    // records, the second offset is 36.
                    offsets.append(offsets.isEmpty() ? rowsEnd - (blockStart + 20) : start - previous);
                    previous = start;
                    for (const auto& [col, c] : row.cells)
                        writeCell(w, rowNumbers[k], col, c, sst, recalc);
                }
                QByteArray d;
                // The distance from the DBCELL back to the block's first row record, so it has to
                // be taken before the DBCELL is added.
                add32(d, quint32(w.size() - blockStart));
                for (int o : offsets)
                    add16(d, quint16(o));
                dbCells.push_back(w.size());
                w.add(rid::DbCell, d);
            }
            break;
        case mark::Merges:
            // 1027 ranges take 2 + 1027 × 8 = 8218 bytes; one more would make 8226, past the 8224
            // a BIFF8 record may hold. Longer lists go on in further MERGECELLS records.
            for (int at = 0; at < merges.size(); at += 1027) {
                QByteArray d;
                const int n = qMin(1027, int(merges.size()) - at);
                add16(d, quint16(n));
                for (int k = at; k < at + n; ++k) {
                    add16(d, quint16(merges[k].firstRow));
                    add16(d, quint16(merges[k].lastRow));
                    add16(d, quint16(merges[k].firstCol));
                    add16(d, quint16(merges[k].lastCol));
                }
                w.add(rid::MergeCells, d);
            }
            break;
        case rid::Window2: {
            QByteArray d = r.data;
            if (setActive && d.size() >= 2) {
                quint16 g = rd16(d, 0);
                // These bits mark a sheet as selected and shown. They are set on the active sheet
                // and cleared on the others, or several sheets would open as a selected group.
                g = active ? quint16(g | 0x0600) : quint16(g & ~0x0600);
                wr16(d, 0, g);
            }
            w.add(rid::Window2, d);
            break;
        }
        default:
            if (r.sid == rid::DefColWidth) defColWidthAt = w.size();
            w.add(r);
            if (i == 0) {
                // the row index right after the beginning of the sheet
                indexAt = w.size();
                // Filled with zeros for now, as the positions it lists come later in the stream.
                // Its size must be right at once, because everything after it is addressed by
                // stream position.
                w.add(rid::Index, QByteArray(16 + 4 * blocks, '\0'));
            }
            break;
        }
    }
    QByteArray& out = w.bytes();
    if (indexAt >= 0) {
        // Skips the 4-byte record header. After that come the first row, one past the last row,
        // the DEFCOLWIDTH position, and from byte 16 one DBCELL position per block, in block
        // order.
        const int d = indexAt + 4;
        wr32(out, d + 4, rowNumbers.empty() ? 0 : quint32(rowNumbers.front()));
        wr32(out, d + 8, rowNumbers.empty() ? 0 : quint32(rowNumbers.back() + 1));
        wr32(out, d + 12, quint32(defColWidthAt));
        for (size_t b = 0; b < dbCells.size(); ++b)
            wr32(out, d + 16 + 4 * int(b), quint32(dbCells[b]));
    }
}

} // namespace

// Works in a fixed order: collect the strings, write the globals with blank sheet offsets, then
// write each sheet and patch its offset. The first pass has to walk sheets, rows and cells just as
// the writing does, because SstBuilder hands out the string numbers in that order.
CompoundFile WorkbookWriter::compound(const Workbook& book) {
    const bool recalc = book.modified_;
    SstBuilder sst;
    qsizetype rows = 0;
    for (const auto& s : book.sheets_)
        rows += qsizetype(s->rows_.size());
    sst.index.reserve(rows * 2);
    sst.order.reserve(size_t(rows) * 2);
    for (const auto& s : book.sheets_)
        for (const auto& [row, r] : s->rows_)
            for (const auto& [col, c] : r.cells)
                if (c.type == CellType::Text) sst.add(c);

    // globals first, with the sheets' offsets patched once their sizes are known; the sheets follow
    // in the same buffer, sized for them at once
    qsizetype cells = 0;
    for (const auto& s : book.sheets_)
        for (const auto& [row, r] : s->rows_)
            cells += qsizetype(r.cells.size());
    RecordWriter g;
    g.reserve(cells * 20 + rows * 20 + sst.bytes + 8192);
    QList<int> boundSheetAt;
    for (const Record& r : book.globals_) {
        switch (r.sid) {
        case mark::BoundSheets:
            for (const auto& s : book.sheets_) {
                QByteArray d;
                add32(d, 0);
                add8(d, s->state_);
                add8(d, s->type_);
                d.append(unicodeString(s->name_.left(31), false));
                // Remembers where the zero offset just written will lie, past the 4-byte record
                // header. The list follows book.sheets_, so entry i belongs to sheet i.
                boundSheetAt.append(g.size() + 4);
                g.add(rid::BoundSheet, d);
            }
            break;
        case mark::Sst: {
            if (sst.strings.isEmpty() && sst.total == 0) break;
            const int start = g.size();
            const SstPieces pieces = buildSst(sst);
            // Where each piece's record will begin in the stream: the one before it takes 4 header
            // bytes plus its data. EXTSST needs these places as absolute positions.
            QList<int> pieceAt;
            int at = start;
            for (const QByteArray& p : pieces.pieces) {
                pieceAt.append(at);
                at += 4 + int(p.size());
            }
            for (int i = 0; i < pieces.pieces.size(); ++i)
                g.add(i ? rid::Continue : rid::Sst, pieces.pieces[i]);
            // EXTSST: one entry per bucket of strings
            int perBucket = 8;
            // Keeps the bucket count near 128 for large tables: 1031 strings still go by 8, while
            // 1032 go by 9 and 2000 by 16.
            if (sst.strings.size() / 8 > 128) perBucket = int(sst.strings.size() / 128) + 1;
            QByteArray d;
            add16(d, quint16(perBucket));
            for (int i = 0; i < pieces.starts.size(); i += perBucket) {
                const auto [piece, offset] = pieces.starts[i];
                // Each entry gives the string's place in the stream and its place inside its
                // record, header included. For a record at 5000 and offset 8 these are 5012 and
                // 12.
                add32(d, quint32(pieceAt[piece] + 4 + offset));
                add16(d, quint16(4 + offset));
                add16(d, 0);
            }
            g.add(rid::ExtSst, d);
            break;
        }
        case rid::RecalcId: {
            QByteArray d = r.data;
            // Clearing the stored calculation engine number makes Excel take the results for older
            // than its own engine and calculate the workbook on opening.
            if (recalc && d.size() >= 8) wr32(d, 4, 0);
            g.add(rid::RecalcId, d);
            break;
        }
        case rid::Window1: {
            QByteArray d = r.data;
            if (book.activeChanged_ && d.size() >= 16) {
                // The active sheet, then the first visible tab set back to 0, then one selected
                // tab, which agrees with the selection bits sheetStream() sets in each WINDOW2.
                wr16(d, 10, quint16(book.active_));
                wr16(d, 12, 0);
                wr16(d, 14, 1);
            }
            g.add(rid::Window1, d);
            break;
        }
        default:
            g.add(r);
            break;
        }
    }
    for (int i = 0; i < book.sheetCount(); ++i) {
        // The stream's size at this moment is where the sheet's substream is about to begin, so
        // the patch has to come before sheetStream().
        wr32(g.bytes(), boundSheetAt[i], quint32(g.size()));
        const Sheet& s = *book.sheets_[size_t(i)];
        sheetStream(g, s, s.rows_, s.columns_, s.merges_, s.records_, s.worksheet_, sst, recalc,
                    i == book.active_, book.activeChanged_);
    }
    QByteArray& stream = g.bytes();
    // small workbooks are padded to stay out of the mini stream, as other writers do
    if (stream.size() < 4096) stream.append(QByteArray(4096 - int(stream.size()), '\0'));

    // The container's other entries are carried over; the workbook stream goes in front of them.
    CfbEntry root = book.container_;
    root.type = CfbEntry::Root;
    root.name = QStringLiteral("Root Entry");
    CfbEntry ws;
    ws.name = book.streamName_;
    ws.type = CfbEntry::Stream;
    ws.data = stream;
    root.children.prepend(ws);
    CompoundFile cfb;
    cfb.root() = std::move(root);
    return cfb;
}

QByteArray WorkbookWriter::write(const Workbook& book) {
    return compound(book).serialize();
}

} // namespace fx::xls
