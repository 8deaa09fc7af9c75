// Fuzzes the compound-file reader; what it accepts must write and read back the same tree.

#include "reports/xls/CompoundFile.h"
#include "reports/xls/XlsError.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The tree as sorted lines (sibling order is the writer's choice).
static void flatten(const fx::xls::CfbEntry& e, const QString& path, QStringList& out) {
    out << path + QLatin1Char('/') + e.name + QLatin1Char(' ') + QString::number(e.type) + QLatin1Char(' ') +
               QString::fromLatin1(e.data.toHex());
    for (const fx::xls::CfbEntry& c : e.children)
        flatten(c, path + QLatin1Char('/') + e.name, out);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const fx::xls::CompoundFile cfb = fx::xls::CompoundFile::parse(bytes);
        const fx::xls::CompoundFile back = fx::xls::CompoundFile::parse(cfb.serialize());
        QStringList a, b;
        for (const fx::xls::CfbEntry& c : cfb.root().children)
            flatten(c, QString(), a);
        for (const fx::xls::CfbEntry& c : back.root().children)
            flatten(c, QString(), b);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a != b) abort();
    } catch (const fx::xls::XlsError&) {
    }
    return 0;
}
