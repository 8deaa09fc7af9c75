#pragma once
// The journal Fornixa.jnl written block by block in the engine's own layout, as another program on
// the shared folder could leave it (store/dbf/Transaction.cpp reads it): for the tests of planted,
// forged and damaged journals.
//
//   writeBytes(journalPath, journal::header("planted") + journal::table(0, "Cereri.dbf", bytes, 0));

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>

#include <zlib.h>

namespace fx::test::journal {

// [u32 length of kind + payload][u32 crc32 of them][kind][payload]
inline QByteArray block(char kind, const QByteArray& payload) {
    QByteArray body = QByteArray(1, kind) + payload;
    const quint32 length = quint32(body.size());
    const quint32 crc =
        quint32(::crc32(0L, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    QByteArray out(8, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = char(length >> (8 * i));
        out[4 + i] = char(crc >> (8 * i));
    }
    return out + body;
}

template <typename F> QByteArray payload(F write) {
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::LittleEndian);
    write(s);
    return bytes;
}

inline QByteArray header(const QString& what) {
    return block('H', payload([&](QDataStream& s) { s << what; }));
}

// The checksum by which the engine knows the table it recorded: the column list and the last of
// the first count records, as table (the file's bytes) holds them.
inline quint32 proof(const QByteArray& table, qint64 count) {
    const int hl = quint8(table[8]) | quint8(table[9]) << 8;
    const int rl = quint8(table[10]) | quint8(table[11]) << 8;
    QByteArray bytes = table.mid(32, hl - 32);
    if (count > 0) bytes += table.mid(hl + (count - 1) * rl, rl);
    return quint32(::crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// A table's state before a change, as the change recorded it: name in the folder, its first count
// records kept, the header and end as table (the file's bytes) has them.
inline QByteArray table(qint32 id, const QString& name, const QByteArray& bytes, qint64 count,
                        quint32 proofValue) {
    const qint32 hl = quint8(bytes[8]) | quint8(bytes[9]) << 8;
    const qint32 rl = quint8(bytes[10]) | quint8(bytes[11]) << 8;
    return block('T', payload([&](QDataStream& s) {
                     s << id << name << hl << rl << count << bytes.left(32) << QByteArray("\x1a", 1)
                       << proofValue;
                 }));
}
inline QByteArray table(qint32 id, const QString& name, const QByteArray& bytes, qint64 count) {
    return table(id, name, bytes, count, proof(bytes, count));
}

// A file about to be replaced (existed) or made (not existed), with the new file's size and checksum.
inline QByteArray file(const QString& target, bool existed, qint64 newSize, quint32 newCrc) {
    return block('F', payload([&](QDataStream& s) {
                     s << target << target + QStringLiteral(".jnl-old") << existed << newSize << newCrc;
                 }));
}

} // namespace fx::test::journal
