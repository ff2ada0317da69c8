#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_peversion: tiny synthetic Windows program
files (the layout of autotests/support/tinype.h) and a few damaged ones.

    python3 tools/make-peversion-seeds.py fuzz/corpus/peversion
"""
import os
import struct
import sys

PE = 0x40
RES = 0x200
VI = RES + 0x58
FIXED = VI + 40
RVA = 0x1000


def build(version=(1, 0, 0, 0), pe32plus=False, with_version=True):
    opt_size = 240 if pe32plus else 224
    table = PE + 4 + 20 + opt_size
    b = bytearray(RES + 0x200)

    def p16(at, v):
        struct.pack_into("<H", b, at, v & 0xFFFF)

    def p32(at, v):
        struct.pack_into("<I", b, at, v & 0xFFFFFFFF)

    b[0:2] = b"MZ"
    p32(0x3C, PE)
    b[PE:PE + 2] = b"PE"
    coff = PE + 4
    p16(coff, 0x8664 if pe32plus else 0x14C)
    p16(coff + 2, 1)
    p16(coff + 16, opt_size)
    p16(coff + 18, 0x0102)
    opt = coff + 20
    p16(opt, 0x20B if pe32plus else 0x10B)
    dirs = opt + (112 if pe32plus else 96)
    p32(dirs - 4, 16)
    p32(dirs + 16, RVA)
    p32(dirs + 20, 0x58 + 92)
    b[table:table + 5] = b".rsrc"
    p32(table + 8, 0x200)
    p32(table + 12, RVA)
    p32(table + 16, 0x200)
    p32(table + 20, RES)
    sub = 0x80000000
    p16(RES + 14, 1)
    p32(RES + 16, 16 if with_version else 3)
    p32(RES + 20, sub | 0x18)
    p16(RES + 0x18 + 14, 1)
    p32(RES + 0x18 + 16, 1)
    p32(RES + 0x18 + 20, sub | 0x30)
    p16(RES + 0x30 + 14, 1)
    p32(RES + 0x30 + 16, 0x409)
    p32(RES + 0x30 + 20, 0x48)
    p32(RES + 0x48, RVA + 0x58)
    p32(RES + 0x48 + 4, 92)
    p16(VI, 92)
    p16(VI + 2, 52)
    b[VI + 6:VI + 6 + 30] = "VS_VERSION_INFO".encode("utf-16-le")
    a, c, d, e = version
    p32(FIXED, 0xFEEF04BD)
    p32(FIXED + 4, 0x10000)
    for at in (FIXED + 8, FIXED + 16):
        p32(at, a << 16 | c)
        p32(at + 4, d << 16 | e)
    return bytes(b)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    seeds = {
        "pe32_4.8.0.5": build((4, 8, 0, 5)),
        "pe32plus_65535": build((65535, 65535, 65535, 65535), pe32plus=True),
        "no_version_resource": build(with_version=False),
        "truncated": build((4, 8, 0, 5))[:0x270],
        "not_a_program": b"MZ this is not a program file\r\n",
        "empty": b"",
    }
    bad = bytearray(build((2, 0, 0, 0)))
    bad[FIXED:FIXED + 4] = b"\0\0\0\0"
    seeds["bad_fixed_signature"] = bytes(bad)
    loop = bytearray(build((3, 0, 0, 0)))
    struct.pack_into("<I", loop, RES + 0x18 + 20, 0x80000018)
    seeds["directory_loop"] = bytes(loop)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus/peversion")
