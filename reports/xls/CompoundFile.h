#pragma once
// The compound file (structured storage) that holds an .xls workbook: a tree of storages and
// streams inside 512-byte sectors. Reading follows the FAT and MiniFAT chains with every index
// checked; writing lays out a fresh file (version 3, small streams in the mini stream).

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

namespace fx::xls {

struct CfbEntry {
    enum Type : quint8 { Storage = 1, Stream = 2, Root = 5 };
    QString name;
    Type type = Stream;
    QByteArray clsid; // 16 bytes, or empty for zeros
    quint32 state = 0;
    QByteArray data;          // streams only
    QList<CfbEntry> children; // storages and the root only
};

class CompoundFile {
public:
    // Parses a compound file; throws XlsError on anything that is not a sound one.
    static CompoundFile parse(const QByteArray& bytes);
    static bool looksLikeCompoundFile(const QByteArray& bytes);

    QByteArray serialize() const;
    // The same bytes written to a device; false when it does not take them all.
    bool write(QIODevice& device) const;

    CfbEntry& root() { return root_; }
    const CfbEntry& root() const { return root_; }

    // A stream or storage directly under the root, names compared without regard to case.
    const CfbEntry* find(const QString& name) const;
    CfbEntry* find(const QString& name);

private:
    struct Pieces {
        QByteArray head;           // the header sector
        QList<QByteArray> streams; // the big streams, each padded to whole sectors in the file
        QByteArray tail;           // the mini stream, MiniFAT, directory, FAT and DIFAT sectors
    };
    Pieces pieces() const;
    CfbEntry root_{QStringLiteral("Root Entry"), CfbEntry::Root, {}, 0, {}, {}};
};

} // namespace fx::xls
