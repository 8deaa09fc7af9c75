#pragma once
// Shared by the workbook's reader, writer and editors; not part of the engine's interface.

#include "reports/xls/CompoundFile.h"
#include "reports/xls/Workbook.h"

namespace fx::xls {

// Places in the kept record lists where the engine writes parts of its own.
namespace mark {
inline constexpr quint16 BoundSheets = 0xFFF0, Sst = 0xFFF1, Dimensions = 0xFFF2, ColInfo = 0xFFF3,
                         Cells = 0xFFF4, Merges = 0xFFF5;
}

class WorkbookReader {
public:
    static void read(Workbook& book, const QByteArray& file);
};

class WorkbookWriter {
public:
    static QByteArray write(const Workbook& book);
    // The file as a compound file whose workbook stream is made, for writing without a copy.
    static CompoundFile compound(const Workbook& book);
};

double decodeRk(quint32 rk);
int indexOfSid(const QList<Record>& records, quint16 sid);

} // namespace fx::xls
