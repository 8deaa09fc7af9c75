#pragma once
// Fast sequential reading of a table: records are read in large chunks and decoded only where
// asked.
//
//   RecordScanner s(table);                 // records 1 .. recordCount() as of now
//   const int name = table.requireField(u"SUBSEMN");
//   while (s.nextLive()) list << s.value(name).toString();

#include "store/dbf/DbfTable.h"

#include <QByteArray>

namespace fx::dbf {

class RecordScanner {
public:
    explicit RecordScanner(DbfTable& table, qint64 chunkBytes = 1 << 20);
    RecordScanner(DbfTable& table, qint64 first, qint64 last, qint64 chunkBytes = 1 << 20);

    bool next();     // the next record, deleted ones included; false at the end
    bool nextLive(); // the next record not marked deleted

    qint64 recNo() const { return recNo_; }
    bool isDeleted() const { return raw()[0] == '*'; }
    const char* raw() const { return buffer_.constData() + (recNo_ - bufferFirst_) * length_; }
    QVariant value(int field) const { return table_.decode(raw(), field); }
    QVariant value(QStringView name) const { return value(table_.requireField(name)); }

private:
    DbfTable& table_;
    qint64 last_;
    qint64 recNo_;
    qint64 length_;
    qint64 perChunk_;
    QByteArray buffer_;
    qint64 bufferFirst_ = 0;
    qint64 bufferCount_ = 0;
};

} // namespace fx::dbf
