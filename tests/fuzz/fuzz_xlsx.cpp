// Fuzzes the .xlsx package: reading every part (sizes it declares included), the texts of each
// sheet, cell edits over them (a shared formula's anchor among them) and saving, then reading the
// saved package again.

#include "reports/xls/XlsError.h"
#include "reports/xls/XlsxPackage.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.xlsx")),
                  out = dir.filePath(QStringLiteral("out.xlsx"));
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        fx::xls::XlsxPackage p = fx::xls::XlsxPackage::load(in);
        for (int s = 0; s < p.sheetCount() && s < 4; ++s) {
            const QList<fx::xls::TextCell> cells = p.textCells(s);
            for (const fx::xls::TextCell& c : cells)
                p.setText(s, c.row, c.col, c.text + QStringLiteral("x"));
            p.setNumber(s, 0, 1, 1.5);
            p.setBlank(s, 1, 1);
        }
        p.save(out);
        fx::xls::XlsxPackage again = fx::xls::XlsxPackage::load(out);
        for (int s = 0; s < again.sheetCount() && s < 4; ++s)
            (void)again.textCells(s);
    } catch (const fx::xls::XlsError&) {
    }
    return 0;
}
