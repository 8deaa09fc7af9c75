#!/usr/bin/python3
"""An independent reader and writer of the save archive, written from its layout alone:

    int32 N, then N times: int32 L, L bytes of the name (cp1250), int32 S,
    one zlib stream of the file's S bytes (level 9); integers little-endian, signed.

    g21.py pack OUT.G21 DIR NAME...   the named files of DIR, in that order
    g21.py unpack IN.G21 DIR          every entry into DIR; exit 1 on anything wrong
    g21.py list IN.G21                one line per entry: NAME<TAB>SIZE<TAB>COMPRESSED
"""
import os
import struct
import sys
import zlib


def pack(out, folder, names):
    with open(out, "wb") as f:
        f.write(struct.pack("<i", len(names)))
        for name in names:
            with open(os.path.join(folder, name), "rb") as src:
                data = src.read()
            raw = name.encode("cp1250")
            f.write(struct.pack("<i", len(raw)) + raw + struct.pack("<i", len(data)))
            f.write(zlib.compress(data, 9))


def entries(path):
    with open(path, "rb") as f:
        blob = f.read()
    (n,) = struct.unpack_from("<i", blob, 0)
    pos = 4
    for _ in range(n):
        (length,) = struct.unpack_from("<i", blob, pos)
        pos += 4
        name = blob[pos:pos + length].decode("cp1250")
        pos += length
        (size,) = struct.unpack_from("<i", blob, pos)
        pos += 4
        d = zlib.decompressobj()
        data = d.decompress(blob[pos:])
        if not d.eof:
            raise ValueError("stream of %s cut short" % name)
        used = len(blob) - pos - len(d.unused_data)
        if len(data) != size:
            raise ValueError("%s: %d bytes for the size %d" % (name, len(data), size))
        yield name, data, used
        pos += used
    if pos != len(blob):
        raise ValueError("bytes after the last entry")


def main(argv):
    if argv[1] == "pack":
        pack(argv[2], argv[3], argv[4:])
    elif argv[1] == "unpack":
        os.makedirs(argv[3], exist_ok=True)
        for name, data, _ in entries(argv[2]):
            if os.path.basename(name) != name or ".." in name:
                raise ValueError("name with a folder: " + name)
            with open(os.path.join(argv[3], name), "wb") as f:
                f.write(data)
    elif argv[1] == "list":
        for name, data, used in entries(argv[2]):
            print("%s\t%d\t%d" % (name, len(data), used))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (ValueError, struct.error, zlib.error) as e:
        print(e, file=sys.stderr)
        sys.exit(1)
