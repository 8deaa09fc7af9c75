#!/usr/bin/env python3
"""Writes resources/templates/ModelTrz.dbf, the empty payment table of the treasury report.

    /usr/bin/python3 tools/workbook-templates/make_modeltrz.py

The treasury reads the file in the Visual FoxPro variant of the dBase format: version byte 0x30,
code page mark 0x03, a header of 584 bytes (32, nine field descriptors of 32 bytes, the terminator
0x0D and 263 zero bytes of database-container link) and records of 117 bytes.
"""

import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "templates", "ModelTrz.dbf")

# name, type, length, decimals; the offsets follow from the lengths, after the deletion mark
FIELDS = [("CODJUD", "C", 2, 0), ("CODFISC", "C", 10, 0), ("CNP", "C", 13, 0), ("CODAJUT", "C", 3, 0),
          ("NUMEPREN", "C", 60, 0), ("NRPERS", "N", 2, 0), ("SUMA", "N", 10, 2), ("DTPLATCRT", "D", 8, 0),
          ("DATA_PREL", "D", 8, 0)]


def main():
    record = 1 + sum(f[2] for f in FIELDS)
    header_length = 32 + 32 * len(FIELDS) + 1 + 263
    assert (record, header_length) == (117, 584)
    out = bytearray(struct.pack("<B3BIHH16xBB2x", 0x30, 123, 11, 1, 0, header_length, record, 0, 0x03))
    offset = 1
    for name, kind, length, decimals in FIELDS:
        out += struct.pack("<11scIBBB4xB8x", name.encode("ascii"), kind.encode("ascii"), offset, length,
                           decimals, 0, 0)
        offset += length
    out += b"\x0d" + bytes(263)
    assert len(out) == header_length
    with open(OUT, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
