/*
 * Finds the version of a Windows program file by following offsets from one table to the next
 * inside a byte array. PeFile first reads the headers, which give the resource address and the
 * section list, then uses the sections to turn that address into a file offset, walks the resource
 * directories from there and decodes the version block at the end. Its reads go through Bytes,
 * which yields nothing beyond the end of the data, and a failed step ends the search with nullopt.
 */
#include "peversion.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Little-endian reads that fail instead of running off the end.
class Bytes
{
public:
    explicit Bytes(const QByteArray &data) : m_data(data) {}

    // Subtracting instead of adding keeps huge offsets from wrapping round. With 100 bytes, offset
    // 98 and length 4, the second test is 4 <= 2 and fails.
    bool has(std::uint64_t offset, std::uint64_t length) const
    {
        const auto size = static_cast<std::uint64_t>(m_data.size());
        return offset <= size && length <= size - offset;
    }
    std::optional<std::uint16_t> u16(std::uint64_t offset) const
    {
        if (!has(offset, 2))
            return std::nullopt;
        return static_cast<std::uint16_t>(byte(offset) | byte(offset + 1) << 8);
    }
    std::optional<std::uint32_t> u32(std::uint64_t offset) const
    {
        if (!has(offset, 4))
            return std::nullopt;
        return byte(offset) | byte(offset + 1) << 8 | byte(offset + 2) << 16 |
               static_cast<std::uint32_t>(byte(offset + 3)) << 24;
    }

private:
    // Callers check the range with has first. The cast to unsigned char keeps a byte such as 0xEF
    // from being sign-extended to 0xFFFFFFEF.
    std::uint32_t byte(std::uint64_t offset) const
    {
        return static_cast<unsigned char>(m_data[static_cast<qsizetype>(offset)]);
    }
    // Held by reference: the array must outlive this reader.
    const QByteArray &m_data;
};

constexpr std::uint32_t ResourceTypeVersion = 16;
// In an entry's data word this bit marks a further directory; in its name word it marks a text
// name instead of a numeric id.
constexpr std::uint32_t SubdirectoryBit = 0x80000000u;
constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BDu;

struct Section
{
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

class PeFile
{
public:
    explicit PeFile(const QByteArray &data) : m_bytes(data) {}

    // Call once per object: readHeaders appends to m_sections and does not clear it.
    std::optional<QString> version()
    {
        if (!readHeaders())
            return std::nullopt;
        const std::optional<std::uint64_t> root = fileOffset(m_resourceRva);
        if (!root)
            return std::nullopt;
        m_resourceRoot = *root;
        // Type, then name, then language: three levels down to the data entry.
        std::optional<std::uint32_t> entry = findEntry(0, ResourceTypeVersion, true);
        // The first pass moves to the first name, the second to the first language; the marker bit
        // is masked off to leave the offset.
        for (int level = 0; entry && level < 2; ++level) {
            if (!(*entry & SubdirectoryBit))
                return std::nullopt;
            entry = findEntry(*entry & ~SubdirectoryBit, 0, false);
        }
        if (!entry || (*entry & SubdirectoryBit))
            return std::nullopt;
        return versionFromDataEntry(*entry);
    }

private:
    bool readHeaders()
    {
        // An empty optional never equals a number, so a file that is too short fails here as well.
        if (m_bytes.u16(0) != 0x5A4D) // "MZ"
            return false;
        const std::optional<std::uint32_t> peOffset = m_bytes.u32(0x3C);
        if (!peOffset || m_bytes.u32(*peOffset) != 0x00004550) // "PE\0\0"
            return false;
        const std::uint64_t coff = std::uint64_t(*peOffset) + 4;
        const std::optional<std::uint16_t> sectionCount = m_bytes.u16(coff + 2);
        const std::optional<std::uint16_t> optionalSize = m_bytes.u16(coff + 16);
        if (!sectionCount || !optionalSize)
            return false;
        const std::uint64_t optional = coff + 20;
        const std::optional<std::uint16_t> magic = m_bytes.u16(optional);
        std::uint64_t directories = 0;
        if (magic == 0x10B)
            directories = 96; // PE32
        else if (magic == 0x20B)
            directories = 112; // PE32+
        else
            return false;
        // The count sits in the four bytes before the table, at 92 or 108. Resources are entry 2,
        // so three entries of 8 bytes must fit: 96 + 24 = 120 bytes for PE32.
        const std::optional<std::uint32_t> directoryCount = m_bytes.u32(optional + directories - 4);
        if (!directoryCount || *directoryCount < 3 || directories + 3 * 8 > *optionalSize)
            return false;
        const std::optional<std::uint32_t> rva = m_bytes.u32(optional + directories + 2 * 8);
        if (!rva || *rva == 0)
            return false;
        m_resourceRva = *rva;

        const std::uint64_t table = optional + *optionalSize;
        for (std::uint64_t i = 0; i < *sectionCount; ++i) {
            const std::uint64_t s = table + i * 40;
            const auto vsize = m_bytes.u32(s + 8), vaddr = m_bytes.u32(s + 12),
                       rsize = m_bytes.u32(s + 16), roffset = m_bytes.u32(s + 20);
            // A section header cut off by the end of the file rejects the whole file.
            if (!vsize || !vaddr || !rsize || !roffset)
                return false;
            m_sections.push_back(Section{*vaddr, *vsize, *rsize, *roffset});
        }
        return true;
    }

    // The file offset of an address in the loaded image, within the section
    // data that the file holds.
    std::optional<std::uint64_t> fileOffset(std::uint64_t rva) const
    {
        for (const Section &s : m_sections) {
            // Either size can be the larger one. With address 0x3000, virtual size 0x500, raw size
            // 0x400 and raw offset 0x1200, address 0x3010 maps to 0x1210, while 0x3450 lies in the
            // part without file data and gives nullopt.
            const std::uint64_t extent = std::max(s.virtualSize, s.rawSize);
            if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) {
                const std::uint64_t delta = rva - s.virtualAddress;
                if (delta >= s.rawSize)
                    return std::nullopt;
                return std::uint64_t(s.rawOffset) + delta;
            }
        }
        return std::nullopt;
    }

    // In the resource directory at `directory` (an offset from the resource
    // root), the entry with the numeric id `id` (byId), or else the first
    // entry of all. Returns the entry's data word.
    std::optional<std::uint32_t> findEntry(std::uint32_t directory, std::uint32_t id,
                                           bool byId) const
    {
        const std::uint64_t dir = m_resourceRoot + directory;
        const auto named = m_bytes.u16(dir + 12), ids = m_bytes.u16(dir + 14);
        if (!named || !ids)
            return std::nullopt;
        // Named entries come first, then numeric ones, 8 bytes each after a 16-byte header.
        const std::uint64_t count = std::uint64_t(*named) + *ids;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t e = dir + 16 + i * 8;
            const auto name = m_bytes.u32(e), data = m_bytes.u32(e + 4);
            if (!name || !data)
                return std::nullopt;
            if (!byId || (!(*name & SubdirectoryBit) && *name == id))
                return *data;
        }
        return std::nullopt;
    }

    std::optional<QString> versionFromDataEntry(std::uint32_t entry) const
    {
        // The entry lies relative to the resource root, but the address it holds is an image
        // address and needs fileOffset again.
        const std::uint64_t e = m_resourceRoot + entry;
        const auto rva = m_bytes.u32(e), size = m_bytes.u32(e + 4);
        if (!rva || !size)
            return std::nullopt;
        const std::optional<std::uint64_t> block = fileOffset(*rva);
        if (!block || !m_bytes.has(*block, *size))
            return std::nullopt;
        // VS_VERSIONINFO: length, value length, type, "VS_VERSION_INFO\0" in
        // UTF-16, padding to 32 bits, then VS_FIXEDFILEINFO.
        static const char16_t key[] = u"VS_VERSION_INFO";
        const auto length = m_bytes.u16(*block), valueLength = m_bytes.u16(*block + 2);
        if (!length || !valueLength || *length > *size || *valueLength < 52)
            return std::nullopt;
        for (std::uint64_t i = 0; i <= 15; ++i) {
            const std::uint16_t expected = i < 15 ? key[i] : 0;
            if (m_bytes.u16(*block + 6 + 2 * i) != expected)
                return std::nullopt;
        }
        const std::uint64_t fixed = *block + 40; // 6 + 32 bytes, aligned to 4
        // The block must declare at least 40 + 52 = 92 bytes.
        if (fixed + 52 > *block + *length)
            return std::nullopt;
        const auto signature = m_bytes.u32(fixed), ms = m_bytes.u32(fixed + 8),
                   ls = m_bytes.u32(fixed + 12);
        if (signature != FixedFileInfoSignature || !ms || !ls)
            return std::nullopt;
        return QStringLiteral("%1.%2.%3.%4")
            .arg(*ms >> 16)
            .arg(*ms & 0xFFFF)
            .arg(*ls >> 16)
            .arg(*ls & 0xFFFF);
    }

    Bytes m_bytes;
    std::uint32_t m_resourceRva = 0;
    std::uint64_t m_resourceRoot = 0;
    std::vector<Section> m_sections;
};

} // namespace

std::optional<QString> peFileVersion(const QByteArray &file)
{
    return PeFile(file).version();
}
