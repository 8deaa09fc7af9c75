#pragma once
// One column of a dBase table: name, type letter, width and decimals as stored in the header.

#include <QList>
#include <QString>

namespace fx::dbf {

struct FieldDef {
    QString name;     // at most 10 characters in the tables we write; compared without letter case
    char type = 'C';  // C text, N numeric, F float, D date, L logical, M memo, I integer, T date-time,
                      // Y currency, B double (Visual FoxPro) ...
    int width = 0;    // bytes in the record
    int decimals = 0; // N and F only

    // Filled when the table is read (ignored when a table is created):
    int offset = 0;   // of the field in the record; the deletion flag is byte 0
    quint8 flags = 0; // Visual FoxPro field flags (0x02 nullable)
    int nullBit = -1; // its bit in the hidden _NullFlags field, -1 when it has none

    static FieldDef text(QString name, int width) { return {std::move(name), 'C', width, 0}; }
    static FieldDef numeric(QString name, int width, int decimals = 0) {
        return {std::move(name), 'N', width, decimals};
    }
    static FieldDef date(QString name) { return {std::move(name), 'D', 8, 0}; }
    static FieldDef logical(QString name) { return {std::move(name), 'L', 1, 0}; }

    // Same name (without letter case), type, width and decimals.
    bool sameLayout(const FieldDef& o) const {
        return name.compare(o.name, Qt::CaseInsensitive) == 0 && type == o.type && width == o.width &&
               decimals == o.decimals;
    }
};

using FieldList = QList<FieldDef>;

} // namespace fx::dbf
