#pragma once

// Tiny synthetic Windows program files (PE) with a version resource, for the
// tests and the fuzz target of the version-resource reader. They hold only
// what the reader walks: the DOS header, the PE and optional headers, one
// ".rsrc" section with the resource tree type 16 -> name 1 -> language 0x409
// and a VS_VERSIONINFO whose VS_FIXEDFILEINFO carries the version. The same
// layout is written by tools/make-peversion-seeds.py for the fuzz corpus.

#include <QByteArray>

#include <array>
#include <cstdint>

namespace TinyPe {

struct Options
{
    std::array<std::uint16_t, 4> version{1, 0, 0, 0};
    bool pe32plus = false;
    bool withVersionResource = true; // false: the resource tree holds type 3 (icon) only
};

inline void put16(QByteArray &b, qsizetype at, std::uint32_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
inline void put32(QByteArray &b, qsizetype at, std::uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// The file offsets of the parts, for tests that damage one of them.
constexpr qsizetype PeHeader = 0x40;
constexpr qsizetype Resources = 0x200;
constexpr qsizetype VersionInfo = Resources + 0x58;
constexpr qsizetype FixedInfo = VersionInfo + 40;
constexpr std::uint32_t ResourceRva = 0x1000;

inline QByteArray build(const Options &o = {})
{
    const qsizetype optionalSize = o.pe32plus ? 240 : 224;
    const qsizetype sectionTable = PeHeader + 4 + 20 + optionalSize;
    const qsizetype versionInfoSize = 92;
    const qsizetype resourceSize = 0x58 + versionInfoSize;
    QByteArray b(Resources + 0x200, '\0');

    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 0x3C, PeHeader);
    b[PeHeader] = 'P';
    b[PeHeader + 1] = 'E';
    const qsizetype coff = PeHeader + 4;
    put16(b, coff, o.pe32plus ? 0x8664 : 0x14C); // machine
    put16(b, coff + 2, 1);                       // one section
    put16(b, coff + 16, std::uint32_t(optionalSize));
    put16(b, coff + 18, 0x0102); // executable
    const qsizetype opt = coff + 20;
    put16(b, opt, o.pe32plus ? 0x20B : 0x10B);
    const qsizetype dirs = opt + (o.pe32plus ? 112 : 96);
    put32(b, dirs - 4, 16); // data directory count
    put32(b, dirs + 2 * 8, ResourceRva);
    put32(b, dirs + 2 * 8 + 4, std::uint32_t(resourceSize));

    const char name[] = ".rsrc";
    for (int i = 0; i < 5; ++i)
        b[sectionTable + i] = name[i];
    put32(b, sectionTable + 8, 0x200); // virtual size
    put32(b, sectionTable + 12, ResourceRva);
    put32(b, sectionTable + 16, 0x200); // raw size
    put32(b, sectionTable + 20, std::uint32_t(Resources));

    // Resource tree: type -> name -> language -> data entry.
    const std::uint32_t sub = 0x80000000u;
    put16(b, Resources + 14, 1);
    put32(b, Resources + 16, o.withVersionResource ? 16 : 3);
    put32(b, Resources + 20, sub | 0x18);
    put16(b, Resources + 0x18 + 14, 1);
    put32(b, Resources + 0x18 + 16, 1);
    put32(b, Resources + 0x18 + 20, sub | 0x30);
    put16(b, Resources + 0x30 + 14, 1);
    put32(b, Resources + 0x30 + 16, 0x409);
    put32(b, Resources + 0x30 + 20, 0x48);
    put32(b, Resources + 0x48, ResourceRva + 0x58);
    put32(b, Resources + 0x48 + 4, std::uint32_t(versionInfoSize));

    put16(b, VersionInfo, std::uint32_t(versionInfoSize));
    put16(b, VersionInfo + 2, 52);
    const char16_t key[] = u"VS_VERSION_INFO";
    for (int i = 0; i < 15; ++i)
        put16(b, VersionInfo + 6 + 2 * i, key[i]);
    put32(b, FixedInfo, 0xFEEF04BDu);
    put32(b, FixedInfo + 4, 0x10000);
    put32(b, FixedInfo + 8, std::uint32_t(o.version[0]) << 16 | o.version[1]);
    put32(b, FixedInfo + 12, std::uint32_t(o.version[2]) << 16 | o.version[3]);
    put32(b, FixedInfo + 16, std::uint32_t(o.version[0]) << 16 | o.version[1]);
    put32(b, FixedInfo + 20, std::uint32_t(o.version[2]) << 16 | o.version[3]);
    return b;
}

inline QByteArray build(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
{
    Options o;
    o.version = {a, b, c, d};
    return build(o);
}

} // namespace TinyPe
