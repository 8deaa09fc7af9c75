// Inserting copies of a row the way a spreadsheet program does it, with everything that refers
// to rows following: formulas of every sheet and of defined names, merged ranges, row heights,
// hyperlinks, conditional formats, data validations, notes, selections, page breaks and the
// anchors of pictures.

#include "reports/xls/Workbook.h"

#include "reports/xls/Formula.h"
#include "reports/xls/WorkbookInternal.h"
#include "reports/xls/XlsError.h"

namespace fx::xls {

namespace {

// The row pair (first, last) at the start of a Ref8 or RefU.
void shiftRef8(QByteArray& d, int at, const RowShift& s) {
    if (at + 4 > d.size()) return;
    int first = rd16(d, at), last = rd16(d, at + 2);
    shiftArea(first, last, s);
    wr16(d, at, quint16(qMin(first, 65535)));
    wr16(d, at + 2, quint16(qMin(last, 65535)));
}

// A list of Ref8U after a count; rectangles that start at `copiesFrom` (the data row after the
// shift) are extended up to `copiesTo`, so that the copies are covered too.
void shiftSqref(QByteArray& d, int at, const RowShift& s, int copiesTo, int copiesFrom) {
    if (at + 2 > d.size()) return;
    const int n = rd16(d, at);
    for (int i = 0; i < n && at + 2 + 8 * i + 8 <= d.size(); ++i) {
        const int r = at + 2 + 8 * i;
        shiftRef8(d, r, s);
        if (rd16(d, r) == copiesFrom) wr16(d, r, quint16(copiesTo));
    }
}

void shiftFormulaBytes(QByteArray& d, int at, int cce, const RowShift& s) {
    if (cce <= 0 || at < 0 || at + cce > d.size()) return;
    QByteArray rgce = d.mid(at, cce), rgcb;
    try {
        if (shiftFormulaRows(rgce, rgcb, s)) d.replace(at, cce, rgce);
    } catch (const XlsError&) {
        // a formula this engine cannot walk is left as it was
    }
}

int unicodeStringSize(const QByteArray& d, int at) {
    if (at + 3 > d.size()) return -1;
    return 3 + rd16(d, at) * ((quint8(d[at + 2]) & 1) ? 2 : 1);
}

// Picture and chart anchors inside the sheet's drawing records.
void shiftAnchors(QList<Record>& records, const RowShift& s) {
    QByteArray all;
    QList<QPair<int, int>> map; // per byte of `all`: record index, offset
    for (int i = 0; i < records.size(); ++i) {
        if (records[i].sid != rid::MsoDrawing) continue;
        for (int k = 0; k < records[i].data.size(); ++k)
            map.append({i, k});
        all.append(records[i].data);
    }
    int pos = 0;
    while (pos + 8 <= all.size()) {
        const quint16 verInst = rd16(all, pos), type = rd16(all, pos + 2);
        const quint32 len = rd32(all, pos + 4);
        if ((verInst & 0x0F) == 0x0F) {
            pos += 8;
            continue;
        }
        if (quint64(pos) + 8 + len > quint64(all.size())) break;
        if (type == 0xF010 && len >= 18) {
            int top = rd16(all, pos + 8 + 6), bottom = rd16(all, pos + 8 + 14);
            shiftArea(top, bottom, s);
            auto put = [&](int at, int v) {
                for (int b = 0; b < 2; ++b) {
                    const auto [rec, off] = map[at + b];
                    records[rec].data[off] = char((v >> (8 * b)) & 0xFF);
                }
            };
            put(pos + 8 + 6, qMin(top, 65535));
            put(pos + 8 + 14, qMin(bottom, 65535));
        }
        pos += 8 + int(len);
    }
}

// The series of charts (embedded in a sheet, or chart sheets of their own): the references of
// their values, categories and titles (BRAI records, always to a sheet by its XTI) follow the
// rows like every other reference, so that a series over the data row grows with it.
void shiftChartSeries(QList<Record>& records, const RowShift& s) {
    constexpr quint16 kBrai = 0x1051;
    for (Record& r : records) {
        if (r.sid != kBrai || r.data.size() < 8) continue;
        shiftFormulaBytes(r.data, 8, rd16(r.data, 6), s);
    }
}

void shiftSheetRecords(QList<Record>& records, const RowShift& s, int copiesTo, int copiesFrom) {
    int depth = 0;
    for (int i = 0; i < records.size(); ++i) {
        Record& r = records[i];
        QByteArray& d = r.data;
        if (r.sid == rid::Bof && i > 0) ++depth;
        if (r.sid == rid::Eof && depth > 0) {
            --depth;
            continue;
        }
        if (depth > 0) continue;
        switch (r.sid) {
        case rid::HLink:
            shiftRef8(d, 0, s);
            break;
        case rid::Note:
            if (d.size() >= 2) wr16(d, 0, quint16(qMin(s.shift(rd16(d, 0)), 65535)));
            break;
        case rid::HorizontalPageBreaks:
            if (d.size() >= 2)
                for (int k = 0; k < rd16(d, 0) && 2 + 6 * k + 2 <= d.size(); ++k)
                    wr16(d, 2 + 6 * k, quint16(qMin(s.shift(rd16(d, 2 + 6 * k)), 65535)));
            break;
        case rid::Selection:
            if (d.size() >= 9) {
                wr16(d, 1, quint16(qMin(s.shift(rd16(d, 1)), 65535)));
                for (int k = 0; k < rd16(d, 7) && 9 + 6 * k + 4 <= d.size(); ++k)
                    shiftRef8(d, 9 + 6 * k, s);
            }
            break;
        case rid::CondFmt:
            shiftRef8(d, 4, s);
            shiftSqref(d, 12, s, copiesTo, copiesFrom);
            if (d.size() >= 12 && rd16(d, 4) == copiesFrom) wr16(d, 4, quint16(copiesTo));
            break;
        case rid::Cf:
            if (d.size() >= 6) {
                const int cce1 = rd16(d, 2), cce2 = rd16(d, 4);
                const int at1 = int(d.size()) - cce1 - cce2;
                RowShift absolute = s;
                absolute.xtiIsSheet = nullptr;
                shiftFormulaBytes(d, at1, cce1, absolute);
                shiftFormulaBytes(d, at1 + cce1, cce2, absolute);
            }
            break;
        case rid::Dv: {
            int at = 4;
            for (int k = 0; k < 4 && at >= 0; ++k) {
                const int n = unicodeStringSize(d, at);
                at = n < 0 ? -1 : at + n;
            }
            if (at < 0 || at + 2 > d.size()) break;
            const int cce1 = rd16(d, at);
            shiftFormulaBytes(d, at + 4, cce1, s);
            at += 4 + cce1;
            if (at + 2 > d.size()) break;
            const int cce2 = rd16(d, at);
            shiftFormulaBytes(d, at + 4, cce2, s);
            at += 4 + cce2;
            shiftSqref(d, at, s, copiesTo, copiesFrom);
            break;
        }
        default:
            break;
        }
    }
    shiftAnchors(records, s);
}

} // namespace

void Workbook::insertRowCopies(int sheetIndex, int dataRow, int count) {
    Sheet& sh = sheet(sheetIndex);
    if (!sh.worksheet_) throw XlsError(QStringLiteral("Foaia \"%1\" nu are celule.").arg(sh.name_));
    if (count <= 0) return;
    if (dataRow < 0 || dataRow > 65535)
        throw XlsError(QStringLiteral("Nu exista randul %1.").arg(dataRow + 1));
    int last = sh.rows_.empty() ? 0 : sh.rows_.rbegin()->first;
    for (const Range& m : sh.merges_)
        last = qMax(last, m.lastRow);
    if (last + count > 65535)
        throw XlsError(QStringLiteral("Foaia \"%1\" nu mai poate primi %2 randuri (cel mult 65536).")
                           .arg(sh.name_)
                           .arg(count));
    // array formulas and data tables across the row cannot be cut or copied in part
    for (const auto& [row, rw] : sh.rows_)
        for (const auto& [col, c] : rw.cells)
            for (const Record& a : c.attached()) {
                if (a.data.size() < 4) continue;
                const int r1 = rd16(a.data, 0), r2 = rd16(a.data, 2);
                if (r1 != r2 && r1 <= dataRow && r2 >= dataRow)
                    throw XlsError(
                        QStringLiteral("Nu se pot insera randuri prin formula matriceala de la randul %1.")
                            .arg(r1 + 1));
            }

    RowShift here;
    here.at = dataRow;
    here.count = count;
    here.sameSheet = true;
    here.xtiIsSheet = [this, sheetIndex](quint16 ixti) { return xtiIsSheet(ixti, sheetIndex); };
    RowShift elsewhere = here;
    elsewhere.sameSheet = false;

    auto fixFormula = [](Cell& c, const RowShift& s) {
        if (c.type != CellType::Formula) return;
        try {
            if (c.rgcb().isEmpty()) {
                QByteArray none;
                shiftFormulaRows(c.rgce, none, s);
            } else {
                shiftFormulaRows(c.rgce, c.editMore().rgcb, s);
            }
        } catch (const XlsError&) {
            return;
        }
        if (c.attached().isEmpty()) return;
        for (Record& a : c.editMore().attached) {
            if (!s.sameSheet || a.data.size() < 4) continue;
            int r1 = rd16(a.data, 0), r2 = rd16(a.data, 2);
            shiftArea(r1, r2, s);
            wr16(a.data, 0, quint16(r1));
            wr16(a.data, 2, quint16(r2));
        }
    };

    // 1. everything at and below the row moves down
    FlatMap<Row> moved;
    moved.reserve(sh.rows_.size() + size_t(count));
    for (auto& [row, rw] : sh.rows_) {
        for (auto& [col, c] : rw.cells)
            fixFormula(c, here);
        moved.emplace(here.shift(row), std::move(rw));
    }
    sh.rows_ = std::move(moved);
    for (int i = 0; i < sheetCount(); ++i) {
        shiftChartSeries(sheets_[size_t(i)]->records_, elsewhere);
        if (i == sheetIndex) continue;
        for (auto& [row, rw] : sheets_[size_t(i)]->rows_)
            for (auto& [col, c] : rw.cells)
                fixFormula(c, elsewhere);
    }
    for (Record& r : globals_) {
        if (r.sid != rid::Name || r.data.size() < 15) continue;
        const int cch = quint8(r.data[3]), cce = rd16(r.data, 4);
        const int nameAt = 15 + cch * ((quint8(r.data[14]) & 1) ? 2 : 1);
        shiftFormulaBytes(r.data, nameAt, cce, elsewhere);
    }
    const int source = dataRow + count;
    QList<Range> merges;
    for (Range m : sh.merges_) {
        shiftArea(m.firstRow, m.lastRow, here);
        merges.append(m);
    }
    shiftSheetRecords(sh.records_, here, dataRow, source);

    // 2. the copies, from the row that now stands last
    const auto src = sh.rows_.find(source);
    if (src != sh.rows_.end()) {
        const Row from = src->second;
        std::vector<std::pair<int, Row>> copies;
        copies.reserve(size_t(count));
        for (int t = dataRow; t < source; ++t) {
            Row copy = from;
            for (auto& [col, c] : copy.cells) {
                if (c.type != CellType::Formula) continue;
                try {
                    moveRelativeRows(c.rgce, t - source, source);
                } catch (const XlsError&) {
                }
                if (!c.attached().isEmpty())
                    for (Record& a : c.editMore().attached)
                        if (a.data.size() >= 4) {
                            wr16(a.data, 0, quint16(t));
                            wr16(a.data, 2, quint16(t));
                        }
            }
            copies.emplace_back(t, std::move(copy));
        }
        // the rows dataRow .. source - 1 are free after the shift: the copies go there in one move
        sh.rows_.insertRun(sh.rows_.lower_bound(dataRow), std::move(copies));
    }
    const int before = int(merges.size());
    for (int i = 0; i < before; ++i) {
        const Range m = merges[i];
        if (m.firstRow != source || m.lastRow != source) continue;
        for (int t = dataRow; t < source; ++t)
            merges.append({t, t, m.firstCol, m.lastCol});
    }
    sh.merges_ = merges;
    modified_ = true;
}

} // namespace fx::xls
