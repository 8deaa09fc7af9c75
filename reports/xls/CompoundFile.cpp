/*
 * Reads a compound file into a tree of entries held in memory and lays such a tree out again as
 * sectors. On reading, the header leads to the FAT, the FAT to the directory and the mini stream,
 * and only then can the directory tree be walked and each stream's bytes gathered, so the steps of
 * the reader can't be reordered. On writing, the tree is flattened to numbered directory entries,
 * every region gets its sector range, and the bytes are filled in last, when all the start numbers
 * are known. Both ways of output take their bytes from the same layout step, so they give the same
 * file.
 */
#include "reports/xls/CompoundFile.h"

#include "reports/xls/XlsError.h"

#include <QtEndian>

#include <algorithm>
#include <functional>
#include <vector>

namespace fx::xls {

namespace {

// The first two values mark sectors that hold the DIFAT and the FAT themselves, which belong to no
// chain. All four lie far above real sector numbers, so the bounds checks on reading also reject
// them where a sector is expected.
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr quint32 kMiniCutoff = 4096;
const char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};

quint16 u16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

// Doesn't return, so the code after each check may rely on the condition it tested.
[[noreturn]] void damaged(const QString& what) {
    throw XlsError(QStringLiteral("Fisierul registrului este deteriorat (%1).").arg(what));
}

// Keeps a reference to the input, which must outlive the reader. The FAT, MiniFAT, directory and
// mini stream are filled in by read() and stay unchanged while the tree is walked.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}

    CompoundFile read() {
        if (bytes_.size() < 512 || !CompoundFile::looksLikeCompoundFile(bytes_))
            throw XlsError(QStringLiteral("Fisierul nu este un registru Excel 97-2003."));
        const char* h = bytes_.constData();
        const quint16 shift = u16(h + 30);
        const quint16 miniShift = u16(h + 32);
        // Shifts of 9 and 12 give sectors of 512 and 4096 bytes. The mini shift must be 6 because
        // streamData() works with units of 64 bytes.
        if ((shift != 9 && shift != 12) || miniShift != 6) damaged(QStringLiteral("marimea sectoarelor"));
        sector_ = 1u << shift;
        // Without this the unsigned subtraction below would wrap for a file shorter than one large
        // sector.
        if (quint64(bytes_.size()) < sector_) damaged(QStringLiteral("antet scurt"));
        // The header takes up one whole sector and isn't counted. The rest is rounded up, so a
        // partial last sector has a number too: 1300 bytes with 512-byte sectors give (788 + 511)
        // / 512 = 2.
        sectorCount_ = quint32((quint64(bytes_.size()) - sector_ + sector_ - 1) / sector_);
        cutoff_ = u32(h + 56);
        if (cutoff_ != kMiniCutoff) damaged(QStringLiteral("pragul fluxului mic"));

        readFat(h);
        // directory
        const QByteArray dir = chain(
            u32(h + 48), fat_, sector_, [this](quint32 s) { return sectorData(s); }, 0,
            QStringLiteral("directory"));
        const int entries = int(dir.size() / 128);
        if (entries < 1) damaged(QStringLiteral("fara director"));
        dir_ = dir;
        if (quint8(dir_.at(66)) != CfbEntry::Root) damaged(QStringLiteral("fara intrarea radacina"));

        // mini stream and MiniFAT
        const quint32 rootStart = u32(dir_.constData() + 116);
        // The root's start and size describe the mini stream, not data of its own. When the size
        // is 0 both mini tables stay empty, and chain() then refuses any small stream that claims
        // to have bytes.
        const quint32 rootSize = u32(dir_.constData() + 120);
        if (rootSize > 0) {
            miniStream_ = chain(
                rootStart, fat_, sector_, [this](quint32 s) { return sectorData(s); }, rootSize,
                QStringLiteral("mini stream"));
            const QByteArray mf = chain(
                u32(h + 60), fat_, sector_, [this](quint32 s) { return sectorData(s); }, 0,
                QStringLiteral("MiniFAT"));
            miniFat_.resize(mf.size() / 4);
            for (size_t i = 0; i < miniFat_.size(); ++i)
                miniFat_[i] = u32(mf.constData() + 4 * i);
        }

        CompoundFile file;
        // One flag per directory entry, shared by the whole walk. The root is marked beforehand,
        // so a link back to it counts as damage.
        std::vector<bool> seen(size_t(entries), false);
        seen[0] = true;
        CfbEntry& root = file.root();
        root.clsid = dir_.mid(80, 16);
        readChildren(u32(dir_.constData() + 76), root, seen, 0);
        return file;
    }

private:
    QByteArray sectorData(quint32 s) const {
        if (s >= sectorCount_) damaged(QStringLiteral("sector in afara fisierului"));
        // Sector 0 starts right after the header sector, hence the + 1. The product is taken in 64
        // bits so that it doesn't overflow in large files.
        const qint64 at = qint64(s + 1) * sector_;
        QByteArray d = bytes_.mid(at, sector_);
        if (d.size() < int(sector_)) {
            // a file cut short in its last sector: only acceptable when nothing is missing there
            d.append(QByteArray(int(sector_) - d.size(), '\0'));
        }
        return d;
    }

    // Collects the numbers of the FAT sectors first, up to 109 from the header and the others from
    // the DIFAT chain, then joins the contents of those sectors into one table. Needs sector_ and
    // sectorCount_ to be set.
    void readFat(const char* h) {
        const quint32 fatSectors = u32(h + 44);
        // Bounds the lists and the reservation below by what the file can hold, before a count
        // from the file is used for memory.
        if (fatSectors > sectorCount_) damaged(QStringLiteral("marimea tabelei FAT"));
        std::vector<quint32> fatList;
        for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i)
            fatList.push_back(u32(h + 76 + 4 * i));
        quint32 difat = u32(h + 68);
        quint32 guard = 0;
        // The last number in a DIFAT sector is the link to the next one, which leaves 127 FAT
        // sector numbers out of 128 in a 512-byte sector.
        const quint32 perDifat = sector_ / 4 - 1;
        while (fatList.size() < fatSectors) {
            // The range test also catches an end marker that comes before all the FAT sectors are
            // listed; the counter stops a chain that runs in a circle.
            if (difat >= sectorCount_ || ++guard > sectorCount_) damaged(QStringLiteral("lantul DIFAT"));
            const QByteArray d = sectorData(difat);
            for (quint32 i = 0; i < perDifat && fatList.size() < fatSectors; ++i)
                fatList.push_back(u32(d.constData() + 4 * i));
            difat = u32(d.constData() + 4 * perDifat);
        }
        fat_.reserve(fatList.size() * (sector_ / 4));
        for (quint32 s : fatList) {
            const QByteArray d = sectorData(s);
            for (quint32 i = 0; i < sector_ / 4; ++i)
                fat_.push_back(u32(d.constData() + 4 * i));
        }
    }

    // The bytes of a chain; with a size the chain must cover it and is cut to it.
    static QByteArray chain(quint32 start, const std::vector<quint32>& table, quint32 unit,
                            const std::function<QByteArray(quint32)>& unitData, quint64 size,
                            const QString& what) {
        QByteArray out;
        // A unit met twice means a loop, which would otherwise append data without end.
        std::vector<bool> visited(table.size(), false);
        quint32 s = start;
        // The number of units that cover the size, rounded up: 1000 bytes in units of 512 need 2.
        // The walk stops there even if the chain goes on.
        const quint64 limit = size ? (size + unit - 1) / unit : table.size();
        quint64 count = 0;
        while (s != kEndOfChain) {
            if (size && count == limit) break;
            if (s >= table.size() || visited[s]) damaged(what + QStringLiteral(" - lant"));
            visited[s] = true;
            out.append(unitData(s));
            ++count;
            s = table[s];
        }
        if (size) {
            // The chain reached its end marker before it covered the stated size.
            if (quint64(out.size()) < size) damaged(what + QStringLiteral(" este trunchiat"));
            out.truncate(int(size));
        }
        return out;
    }

    QByteArray streamData(quint32 start, quint32 size, const QString& name) const {
        if (size == 0) return {};
        // Small streams are chained through the MiniFAT in 64-byte pieces of the mini stream,
        // larger ones through the FAT in whole sectors. An empty stream has returned already, so
        // its start number is not looked at.
        if (size < cutoff_) {
            return chain(
                start, miniFat_, 64,
                [this, &name](quint32 m) {
                    const qint64 at = qint64(m) * 64;
                    if (at + 64 > miniStream_.size()) damaged(name + QStringLiteral(" in fluxul mic"));
                    return miniStream_.mid(at, 64);
                },
                size, name);
        }
        // Refuses an impossible size before any of the chain is collected.
        if (size > quint64(bytes_.size())) damaged(name + QStringLiteral(" - marime"));
        return chain(
            start, fat_, sector_, [this](quint32 s) { return sectorData(s); }, size, name);
    }

    // Walks the siblings in order (left subtree, the entry itself, right subtree), so the children
    // end up in the order of the directory's tree. Sibling links and child links both add to
    // depth, and seen refuses an entry reached by two paths.
    void readChildren(quint32 id, CfbEntry& parent, std::vector<bool>& seen, int depth) {
        if (id == kNoStream) return;
        if (depth > 64 || id >= seen.size() || seen[id]) damaged(QStringLiteral("arborele directorului"));
        seen[id] = true;
        const char* e = dir_.constData() + size_t(id) * 128;
        readChildren(u32(e + 68), parent, seen, depth + 1);
        // The length counts bytes and includes the closing zero: 10 bytes are 5 code units, of
        // which the loop below takes 4.
        const quint16 nameBytes = u16(e + 64);
        if (nameBytes > 64 || nameBytes % 2) damaged(QStringLiteral("nume in director"));
        CfbEntry entry;
        // code unit by code unit: a leading U+FFFE is a character here, not a byte-order mark
        for (int i = 0; i + 1 < nameBytes / 2; ++i)
            entry.name.append(QChar(char16_t(u16(e + 2 * i))));
        const quint8 type = quint8(e[66]);
        entry.clsid = QByteArray(e + 80, 16);
        entry.state = u32(e + 96);
        if (type == CfbEntry::Stream) {
            entry.type = CfbEntry::Stream;
            entry.data = streamData(u32(e + 116), u32(e + 120), entry.name);
        } else if (type == CfbEntry::Storage) {
            entry.type = CfbEntry::Storage;
            readChildren(u32(e + 76), entry, seen, depth + 1);
        } else if (type != 0) {
            damaged(QStringLiteral("tipul unei intrari din director"));
        }
        // The entry is moved only after its own children have been read into it. An entry of type
        // 0 is left out, but its left and right links are still followed.
        if (type != 0) parent.children.append(std::move(entry));
        readChildren(u32(e + 72), parent, seen, depth + 1);
    }

    const QByteArray& bytes_;
    quint32 sector_ = 512;
    quint32 sectorCount_ = 0;
    quint32 cutoff_ = kMiniCutoff;
    std::vector<quint32> fat_;
    std::vector<quint32> miniFat_;
    QByteArray dir_;
    QByteArray miniStream_;
};

// Writes without a bounds check: the caller must have sized the array to hold the whole value at
// that place.
void put16(QByteArray& b, int at, quint16 v) {
    qToLittleEndian<quint16>(v, b.data() + at);
}
void put32(QByteArray& b, int at, quint32 v) {
    qToLittleEndian<quint32>(v, b.data() + at);
}

// The shorter name comes first whatever its letters, so "Zeta" precedes "Alpha"; names of equal
// length compare in upper case. The sibling trees built in pieces() rest on this order.
bool nameLess(const CfbEntry* a, const CfbEntry* b) {
    if (a->name.size() != b->name.size()) return a->name.size() < b->name.size();
    return a->name.toUpper() < b->name.toUpper();
}

// One directory slot in the making. The links are indexes into the flat list, and entry points
// into the caller's tree, which must not change while the layout is built.
struct FlatEntry {
    const CfbEntry* entry;
    quint32 left = kNoStream, right = kNoStream, child = kNoStream;
    quint32 start = kEndOfChain;
    quint32 size = 0;
};

} // namespace

bool CompoundFile::looksLikeCompoundFile(const QByteArray& bytes) {
    return bytes.size() >= 8 && memcmp(bytes.constData(), kSignature, 8) == 0;
}

CompoundFile CompoundFile::parse(const QByteArray& bytes) {
    return Reader(bytes).read();
}

// The pointer leads into the root's list of children, so adding or removing children there can
// make it stale.
const CfbEntry* CompoundFile::find(const QString& name) const {
    for (const CfbEntry& e : root_.children)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

CfbEntry* CompoundFile::find(const QString& name) {
    return const_cast<CfbEntry*>(static_cast<const CompoundFile*>(this)->find(name));
}

CompoundFile::Pieces CompoundFile::pieces() const {
    // directory entries in tree order; siblings as a balanced tree sorted by length, then name
    std::vector<FlatEntry> flat;
    flat.push_back({&root_});
    // Gives all children of one parent consecutive numbers before going down into the storages
    // among them, and returns the number of the entry at the top of their sibling tree, or
    // kNoStream when there are none.
    std::function<quint32(const CfbEntry&)> addChildren = [&](const CfbEntry& parent) -> quint32 {
        std::vector<const CfbEntry*> kids;
        for (const CfbEntry& c : parent.children)
            kids.push_back(&c);
        std::sort(kids.begin(), kids.end(), nameLess);
        std::vector<quint32> ids;
        for (const CfbEntry* k : kids) {
            ids.push_back(quint32(flat.size()));
            flat.push_back({k});
        }
        // The recursive call adds to flat and may move it. The right side of an assignment is
        // evaluated first, so the element is looked up only after that; a reference taken earlier
        // would dangle.
        for (size_t i = 0; i < kids.size(); ++i)
            if (kids[i]->type != CfbEntry::Stream) flat[ids[i]].child = addChildren(*kids[i]);
        // The middle entry becomes the top and each half is built the same way. For 5 children
        // that is entry 2, with entry 0 on its left, which has entry 1 on its right, and entry 3
        // on its right, followed by 4.
        std::function<quint32(int, int)> build = [&](int lo, int hi) -> quint32 {
            if (lo > hi) return kNoStream;
            const int mid = (lo + hi) / 2;
            flat[ids[size_t(mid)]].left = build(lo, mid - 1);
            flat[ids[size_t(mid)]].right = build(mid + 1, hi);
            return ids[size_t(mid)];
        };
        return build(0, int(kids.size()) - 1);
    };
    flat[0].child = addChildren(root_);

    // sector layout: big streams, mini stream, MiniFAT, directory, FAT, DIFAT
    quint32 next = 0;
    QByteArray mini;
    std::vector<quint32> miniFat;
    for (FlatEntry& f : flat) {
        if (f.entry->type != CfbEntry::Stream) continue;
        const quint32 size = quint32(f.entry->data.size());
        f.size = size;
        if (size == 0) continue;
        if (size >= kMiniCutoff) {
            f.start = next;
            next += (size + 511) / 512;
        } else {
            // A stream of 100 bytes takes 2 mini sectors and 28 bytes of padding. If 3 are already
            // in use, it starts at 3, entry 3 links to 4, and entry 4 ends the chain.
            const quint32 first = quint32(miniFat.size());
            const quint32 n = (size + 63) / 64;
            for (quint32 i = 0; i < n; ++i)
                miniFat.push_back(i + 1 < n ? first + i + 1 : kEndOfChain);
            f.start = first;
            mini.append(f.entry->data);
            mini.append(QByteArray(int(n * 64 - size), '\0'));
        }
    }
    const quint32 bigSectors = next;
    const quint32 miniSectors = quint32((mini.size() + 511) / 512);
    const quint32 miniFatSectors = quint32((miniFat.size() * 4 + 511) / 512);
    const quint32 dirSectors = quint32((flat.size() * 128 + 511) / 512);
    const quint32 dataSectors = bigSectors + miniSectors + miniFatSectors + dirSectors;
    quint32 fatSectors = 1, difatSectors = 0;
    // The FAT must also describe its own sectors and those of the DIFAT, so its size depends on
    // itself and is raised until it fits. With 127 data sectors one FAT sector is enough (128
    // entries); with 128 it takes two.
    for (;;) {
        difatSectors = fatSectors > 109 ? (fatSectors - 109 + 126) / 127 : 0;
        if (fatSectors * 128 >= dataSectors + fatSectors + difatSectors) break;
        ++fatSectors;
    }
    const quint32 miniStart = bigSectors;
    const quint32 miniFatStart = miniStart + miniSectors;
    const quint32 dirStart = miniFatStart + miniFatSectors;
    const quint32 fatStart = dirStart + dirSectors;
    const quint32 difatStart = fatStart + fatSectors;
    const quint32 total = difatStart + difatSectors;

    std::vector<quint32> fat(size_t(fatSectors) * 128, kFree);
    auto chainRun = [&](quint32 first, quint32 n) {
        for (quint32 i = 0; i < n; ++i)
            fat[first + i] = i + 1 < n ? first + i + 1 : kEndOfChain;
    };
    for (const FlatEntry& f : flat)
        if (f.entry->type == CfbEntry::Stream && f.size >= kMiniCutoff)
            chainRun(f.start, (f.size + 511) / 512);
    chainRun(miniStart, miniSectors);
    chainRun(miniFatStart, miniFatSectors);
    chainRun(dirStart, dirSectors);
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[fatStart + i] = kFatSect;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[difatStart + i] = kDifSect;

    // the header sector, the big streams as they are, then the sectors after them
    Pieces p;
    p.head = QByteArray(512, '\0');
    // The tail begins at the mini stream's first sector, as the big streams before it are handed
    // over separately.
    p.tail = QByteArray(int(size_t(total - miniStart) * 512), '\0');
    {
        QByteArray& out = p.head;
        memcpy(out.data(), kSignature, 8);
        put16(out, 24, 0x003E);
        put16(out, 26, 3);
        put16(out, 28, 0xFFFE);
        put16(out, 30, 9);
        put16(out, 32, 6);
        put32(out, 44, fatSectors);
        put32(out, 48, dirStart);
        put32(out, 56, kMiniCutoff);
        // Without a MiniFAT the start must be the end marker, since 0 would name a real sector.
        put32(out, 60, miniFatSectors ? miniFatStart : kEndOfChain);
        put32(out, 64, miniFatSectors);
        put32(out, 68, difatSectors ? difatStart : kEndOfChain);
        put32(out, 72, difatSectors);
        for (int i = 0; i < 109; ++i)
            put32(out, 76 + 4 * i, quint32(i) < fatSectors ? fatStart + quint32(i) : kFree);
    }
    // Turns a sector number of the file into an offset in the tail; valid only from miniStart on.
    auto sectorAt = [miniStart](quint32 s) { return int(size_t(s - miniStart) * 512); };
    // stream data, in the order of their sectors
    for (const FlatEntry& f : flat)
        if (f.entry->type == CfbEntry::Stream && f.size >= kMiniCutoff) p.streams.append(f.entry->data);
    QByteArray& out = p.tail;
    if (!mini.isEmpty()) memcpy(out.data() + sectorAt(miniStart), mini.constData(), size_t(mini.size()));
    for (size_t i = 0; i < miniFat.size(); ++i)
        put32(out, sectorAt(miniFatStart) + int(4 * i), miniFat[i]);
    {
        // MiniFAT sector padding is free
        const int used = int(miniFat.size() * 4);
        for (int at = used; at < int(miniFatSectors * 512); at += 4)
            put32(out, sectorAt(miniFatStart) + at, kFree);
    }
    // directory
    for (size_t i = 0; i < size_t(dirSectors) * 4; ++i) {
        const int at = sectorAt(dirStart) + int(i * 128);
        if (i >= flat.size()) {
            put32(out, at + 68, kNoStream);
            put32(out, at + 72, kNoStream);
            put32(out, at + 76, kNoStream);
            continue;
        }
        const FlatEntry& f = flat[i];
        // The name field has 64 bytes, so 31 code units leave room for the closing zero, which the
        // zero fill supplies and the length below counts.
        const QString name = f.entry->name.left(31);
        memcpy(out.data() + at, name.utf16(), size_t(name.size()) * 2);
        put16(out, at + 64, quint16((name.size() + 1) * 2));
        out[at + 66] = char(i == 0 ? CfbEntry::Root : f.entry->type);
        out[at + 67] = 1; // black
        put32(out, at + 68, f.left);
        put32(out, at + 72, f.right);
        put32(out, at + 76, f.child);
        if (f.entry->clsid.size() == 16) memcpy(out.data() + at + 80, f.entry->clsid.constData(), 16);
        put32(out, at + 96, f.entry->state);
        // The root's start and size locate the mini stream, matching what the reader takes from
        // them.
        if (i == 0) {
            put32(out, at + 116, miniSectors ? miniStart : kEndOfChain);
            put32(out, at + 120, quint32(mini.size()));
        } else if (f.entry->type == CfbEntry::Stream) {
            put32(out, at + 116, f.size ? f.start : kEndOfChain);
            put32(out, at + 120, f.size);
        }
    }
    for (size_t i = 0; i < fat.size(); ++i)
        put32(out, sectorAt(fatStart) + int(4 * i), fat[i]);
    for (quint32 d = 0; d < difatSectors; ++d) {
        const int at = sectorAt(difatStart + d);
        for (quint32 i = 0; i < 127; ++i) {
            // The header lists FAT sectors 0 to 108, so DIFAT sector 0 goes on at 109 and sector 1
            // at 236. The last word, at byte 508, is the link to the next one.
            const quint32 index = 109 + d * 127 + i;
            put32(out, at + int(4 * i), index < fatSectors ? fatStart + index : kFree);
        }
        put32(out, at + 508, d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
    }
    return p;
}

QByteArray CompoundFile::serialize() const {
    const Pieces p = pieces();
    qsizetype size = p.head.size() + p.tail.size();
    for (const QByteArray& s : p.streams)
        size += (s.size() + 511) / 512 * 512;
    QByteArray out;
    out.reserve(size);
    out.append(p.head);
    for (const QByteArray& s : p.streams) {
        out.append(s);
        // The outer remainder makes the padding 0, not 512, when the stream already ends on a
        // sector boundary.
        out.append(QByteArray((512 - s.size() % 512) % 512, '\0'));
    }
    out.append(p.tail);
    return out;
}

// Stops at the first short write, so after false the device may hold part of the file.
bool CompoundFile::write(QIODevice& device) const {
    // the streams go from where they are to the file, not through a copy of the whole file
    const Pieces p = pieces();
    if (device.write(p.head) != p.head.size()) return false;
    const char zeros[512] = {};
    for (const QByteArray& s : p.streams) {
        const qsizetype pad = (512 - s.size() % 512) % 512;
        if (device.write(s) != s.size() || device.write(zeros, pad) != pad) return false;
    }
    return device.write(p.tail) == p.tail.size();
}

} // namespace fx::xls
