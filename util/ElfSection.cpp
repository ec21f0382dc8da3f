/*
 * Finds a named section in an ELF image, reading it piece by piece through a ByteSource, and
 * returns the file range of its contents. The identification bytes choose a Layout and a byte
 * order, with which Reader decodes the file header and then one section header at a time. The
 * table is checked against the file size before the search; names and contents are checked as they
 * are reached. A missing section, a malformed table and a failed read all give the same nullopt.
 */
#include "util/ElfSection.h"

#include <array>
#include <vector>

namespace {

constexpr std::uint32_t SHT_NOBITS = 8;
constexpr std::uint16_t SHN_UNDEF = 0;
constexpr std::uint16_t SHN_LORESERVE = 0xFF00;
constexpr std::uint16_t SHN_XINDEX = 0xFFFF;
// Far more than any linker writes; it bounds the work a hostile header can ask for.
constexpr std::uint64_t MaxSections = 65536;
constexpr std::size_t MaxSectionNameLength = 256;

class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, bool bigEndian)
        : bytes_(bytes), bigEndian_(bigEndian) {}

    // Callers size their buffers from the ELF class, so these never run past.
    std::uint64_t Get(std::size_t offset, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            // Visits the most significant byte first in either order: little-endian 34 12 takes
            // 12, then 34, and gives 0x1234.
            const std::size_t at = bigEndian_ ? offset + i : offset + width - 1 - i;
            value = value << 8 | bytes_[at];
        }
        return value;
    }

private:
    std::span<const std::uint8_t> bytes_;
    bool bigEndian_;
};

// Field positions for one ELF class, so that the parsing code is written once for 32-bit and
// 64-bit files.
struct Layout {
    std::size_t headerSize;
    std::size_t sectionHeaderSize;
    // Offsets inside the file header.
    std::size_t shoff, shentsize, shnum, shstrndx;
    // Offsets inside a section header; addrWidth is the width of sh_offset/sh_size.
    std::size_t name, type, offset, size, addrWidth;
};

constexpr Layout Elf32{52, 40, 32, 46, 48, 50, 0, 4, 16, 20, 4};
constexpr Layout Elf64{64, 64, 40, 58, 60, 62, 0, 4, 24, 32, 8};

struct SectionHeader {
    std::uint32_t name;
    std::uint32_t type;
    std::uint64_t offset;
    std::uint64_t size;
};

std::optional<SectionHeader> ReadSectionHeader(const ByteSource& file, const Layout& layout,
                                               bool bigEndian, std::uint64_t tableOffset,
                                               std::uint64_t index) {
    // 64 bytes hold the larger entry, the 64-bit one; a 32-bit entry uses the first 40.
    std::array<std::uint8_t, 64> raw{};
    const std::span<std::uint8_t> entry(raw.data(), layout.sectionHeaderSize);
    // tableOffset + index * entry size cannot wrap: both are bounded by the
    // file size check made on the whole table.
    if (!file.ReadAt(tableOffset + index * layout.sectionHeaderSize, entry))
        return std::nullopt;
    const Reader r(entry, bigEndian);
    return SectionHeader{static_cast<std::uint32_t>(r.Get(layout.name, 4)),
                         static_cast<std::uint32_t>(r.Get(layout.type, 4)),
                         r.Get(layout.offset, layout.addrWidth),
                         r.Get(layout.size, layout.addrWidth)};
}

// A NOBITS section occupies no file space, so its offset and size describe no bytes that could be
// read.
bool ContentsInFile(const SectionHeader& header, std::uint64_t fileSize) {
    return header.type != SHT_NOBITS && header.offset <= fileSize &&
           header.size <= fileSize - header.offset;
}

} // namespace

std::optional<ElfSectionRange> FindElfSection(const ByteSource& file, std::string_view name) {
    std::array<std::uint8_t, 64> ident{};
    if (file.Size() < 16 || !file.ReadAt(0, std::span(ident.data(), 16)))
        return std::nullopt;
    if (ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F')
        return std::nullopt;
    const std::uint8_t elfClass = ident[4];
    const std::uint8_t elfData = ident[5];
    if ((elfClass != 1 && elfClass != 2) || (elfData != 1 && elfData != 2))
        return std::nullopt;
    const Layout& layout = elfClass == 2 ? Elf64 : Elf32;
    const bool bigEndian = elfData == 2;

    std::array<std::uint8_t, 64> headerBytes{};
    const std::span<std::uint8_t> header(headerBytes.data(), layout.headerSize);
    if (!file.ReadAt(0, header))
        return std::nullopt;
    const Reader h(header, bigEndian);
    const std::uint64_t tableOffset = h.Get(layout.shoff, layout.addrWidth);
    const std::uint64_t entrySize = h.Get(layout.shentsize, 2);
    std::uint64_t count = h.Get(layout.shnum, 2);
    std::uint64_t namesIndex = h.Get(layout.shstrndx, 2);
    // An exact entry size means the fixed field offsets apply, and it also keeps the division
    // below from dividing by zero.
    if (tableOffset == 0 || entrySize != layout.sectionHeaderSize)
        return std::nullopt;

    const std::uint64_t fileSize = file.Size();
    // Room for one entry is needed before section header 0 may be read; the full count is not
    // known yet.
    if (tableOffset > fileSize || fileSize - tableOffset < entrySize)
        return std::nullopt;
    // Large counts and name-table indexes live in section header 0.
    if (count == 0 || namesIndex == SHN_XINDEX) {
        const auto first = ReadSectionHeader(file, layout, bigEndian, tableOffset, 0);
        if (!first)
            return std::nullopt;
        if (count == 0)
            count = first->size;
        if (namesIndex == SHN_XINDEX)
            namesIndex = first->name;
    } else if (namesIndex >= SHN_LORESERVE) {
        return std::nullopt;
    }
    if (count == 0 || count > MaxSections || namesIndex == SHN_UNDEF || namesIndex >= count)
        return std::nullopt;
    // Dividing avoids an overflowing product. With 160 bytes left and 40-byte entries, a count of
    // 4 fits and 5 is refused.
    if ((fileSize - tableOffset) / entrySize < count)
        return std::nullopt;

    const auto names = ReadSectionHeader(file, layout, bigEndian, tableOffset, namesIndex);
    if (!names || !ContentsInFile(*names, fileSize))
        return std::nullopt;

    if (name.size() > MaxSectionNameLength)
        return std::nullopt;
    // One byte longer than the name, so that the comparison also covers the terminating NUL.
    std::vector<std::uint8_t> candidate(name.size() + 1);
    // Starts at 1 because entry 0 is the reserved null section. The first match with contents in
    // the file wins.
    for (std::uint64_t i = 1; i < count; ++i) {
        const auto section = ReadSectionHeader(file, layout, bigEndian, tableOffset, i);
        if (!section)
            return std::nullopt;
        // The name, with its terminating NUL, must lie inside the name table.
        if (section->name >= names->size || names->size - section->name < candidate.size())
            continue;
        if (!file.ReadAt(names->offset + section->name, candidate))
            return std::nullopt;
        // Without the NUL check, a search for .data would also accept .data1.
        if (candidate.back() != 0 ||
            std::string_view(reinterpret_cast<const char*>(candidate.data()), name.size()) != name)
            continue;
        // A match without usable contents does not end the search: a later section may bear the
        // same name.
        if (!ContentsInFile(*section, fileSize))
            continue;
        return ElfSectionRange{section->offset, section->size};
    }
    return std::nullopt;
}
