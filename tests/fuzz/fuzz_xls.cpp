// Fuzzes the workbook reader (compound file, records, shared strings, formulas) and, on what it
// accepts, the writer, the row insertion, the recalculation and the formula printer.

#include "reports/xls/Workbook.h"
#include "reports/xls/XlsError.h"

#include <cstddef>
#include <cstdint>

// An XlsError at any stage, even from rereading the program's own output, ends the run quietly. No
// results are compared, so only a crash, a sanitizer report or another exception counts as a
// finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        fx::xls::Workbook book = fx::xls::Workbook::fromBytes(bytes);
        for (int s = 0; s < book.sheetCount(); ++s) {
            const fx::xls::Sheet& sh = book.sheet(s);
            // Formula text is asked for each stored cell, whether or not it holds a formula.
            for (const auto& [row, r] : sh.rows())
                for (const auto& [col, c] : r.cells) {
                    (void)sh.text(row, col);
                    (void)book.formulaText(s, row, col);
                }
        }
        const QByteArray saved = book.toBytes();
        fx::xls::Workbook again = fx::xls::Workbook::fromBytes(saved);
        if (again.sheetCount() > 0 && again.sheet(0).isWorksheet()) {
            const auto used = again.sheet(0).usedRange();
            // An empty range skips the edits; a last row of 59999 passes, 60000 does not, which
            // leaves room below for the insertion within the format's 65536 rows.
            if (used && used->lastRow < 60000) {
                again.insertRowCopies(0, used->firstRow, 2);
                // Set before recalculating, so a formula that reads this cell meets text.
                again.sheet(0).setText(used->firstRow, used->firstCol, QStringLiteral("x"));
                again.recalculate();
                (void)fx::xls::Workbook::fromBytes(again.toBytes());
            }
        }
        // With two or more sheets, one remains after the deletion.
        if (again.sheetCount() > 1) {
            again.deleteSheet(0);
            (void)again.toBytes();
        }
    } catch (const fx::xls::XlsError&) {
    }
    return 0;
}
