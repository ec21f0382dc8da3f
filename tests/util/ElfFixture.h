/*
 * Builds a small ELF image in memory, of either class and byte order, and keeps the offsets needed
 * to damage it afterwards. MakeElf appends the contents and names first, since the section headers
 * need their final offsets, then writes the header table and points the file header at it. A test
 * can go on editing the result: the offset helpers locate a field by section index, and Put
 * overwrites it in the file's own byte order. Header fields that are not written stay zero.
 */
#pragma once
// Minimal ELF files for the reader's tests: a file header, the given
// sections' contents, a section-name table and the section header table.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ElfFixture {
    std::vector<std::uint8_t> Bytes;
    bool Is64 = true;
    bool BigEndian = false;
    std::size_t SectionTable = 0; // e_shoff
    std::size_t HeaderSize = 0;   // of one section header

    // Field offsets inside the file header and inside section header index.
    std::size_t ShNumAt() const { return Is64 ? 60 : 48; }
    std::size_t ShStrNdxAt() const { return Is64 ? 62 : 50; }
    std::size_t ShEntSizeAt() const { return Is64 ? 58 : 46; }
    // The index counts the null section, so the first given section is 1. With a 64-bit table at
    // 120, the size field of section 2 is at 120 + 2 * 64 + 32 = 280.
    std::size_t SectionField(std::size_t index, std::size_t field64, std::size_t field32) const {
        return SectionTable + index * HeaderSize + (Is64 ? field64 : field32);
    }
    std::size_t SectionNameAt(std::size_t index) const { return SectionField(index, 0, 0); }
    std::size_t SectionOffsetAt(std::size_t index) const { return SectionField(index, 24, 16); }
    std::size_t SectionSizeAt(std::size_t index) const { return SectionField(index, 32, 20); }

    // Overwrites bytes that exist already and does not grow the file, so at + width must lie
    // within Bytes. For 0x0102 in two bytes, big-endian shifts by 8 and then 0, giving 01 02;
    // little-endian gives 02 01.
    void Put(std::size_t at, std::uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t shift = 8 * (BigEndian ? width - 1 - i : i);
            Bytes[at + i] = static_cast<std::uint8_t>(value >> shift);
        }
    }
    std::size_t AddrWidth() const { return Is64 ? 8 : 4; }
};

using ElfSections = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// Section 0 is the null section, 1..n the given ones, n+1 the name table.
inline ElfFixture MakeElf(const ElfSections& sections, bool is64 = true, bool bigEndian = false) {
    ElfFixture elf;
    elf.Is64 = is64;
    elf.BigEndian = bigEndian;
    elf.HeaderSize = is64 ? 64 : 40;
    const std::size_t fileHeader = is64 ? 64 : 52;
    elf.Bytes.assign(fileHeader, 0);
    const std::uint8_t ident[] = {
        0x7F, 'E', 'L', 'F', std::uint8_t(is64 ? 2 : 1), std::uint8_t(bigEndian ? 2 : 1), 1};
    std::copy(std::begin(ident), std::end(ident), elf.Bytes.begin());

    std::vector<std::pair<std::size_t, std::size_t>> placed; // offset, size
    // The leading NUL makes name offset 0 the empty name, which the zeroed null section refers to.
    std::string names(1, '\0');
    std::vector<std::size_t> nameAt;
    for (const auto& [name, contents] : sections) {
        placed.emplace_back(elf.Bytes.size(), contents.size());
        elf.Bytes.insert(elf.Bytes.end(), contents.begin(), contents.end());
        // The size was recorded before this padding, so a section of 5 bytes is still described as
        // 5 although it takes up 8 when it starts on a multiple of 8.
        while (elf.Bytes.size() % 8 != 0)
            elf.Bytes.push_back(0);
        nameAt.push_back(names.size());
        names += name + '\0';
    }
    // The name table holds its own name too, which must be appended before the table's size is
    // taken.
    nameAt.push_back(names.size());
    names += std::string(".shstrtab") + '\0';
    placed.emplace_back(elf.Bytes.size(), names.size());
    elf.Bytes.insert(elf.Bytes.end(), names.begin(), names.end());
    while (elf.Bytes.size() % 8 != 0)
        elf.Bytes.push_back(0);

    elf.SectionTable = elf.Bytes.size();
    const std::size_t count = placed.size() + 1;
    // The zero fill is what makes header 0 the null section; the loop below starts at header 1.
    elf.Bytes.resize(elf.SectionTable + count * elf.HeaderSize, 0);
    elf.Put(is64 ? 40 : 32, elf.SectionTable, elf.AddrWidth());
    elf.Put(elf.ShEntSizeAt(), elf.HeaderSize, 2);
    elf.Put(elf.ShNumAt(), count, 2);
    elf.Put(elf.ShStrNdxAt(), count - 1, 2);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const std::size_t index = i + 1;
        const bool isNames = i + 1 == placed.size();
        elf.Put(elf.SectionNameAt(index), nameAt[i], 4);
        elf.Put(elf.SectionField(index, 4, 4), isNames ? 3 : 1, 4); // SHT_STRTAB / SHT_PROGBITS
        elf.Put(elf.SectionOffsetAt(index), placed[i].first, elf.AddrWidth());
        elf.Put(elf.SectionSizeAt(index), placed[i].second, elf.AddrWidth());
    }
    return elf;
}
