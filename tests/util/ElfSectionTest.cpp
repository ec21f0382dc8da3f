/*
 * Tests FindElfSection on images held in memory. Sample builds a good file with the wanted section
 * between two others, and Find looks a section up and reads the range it is given. The good file
 * must give back the exact contents in both classes and byte orders. The parameterised cases then
 * alter one field of a good file, and the last test cuts the file short; in both, the lookup must
 * find nothing.
 */
#include "util/ElfSection.h"

#include "tests/util/ElfFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The length is not a multiple of 8, so the fixture pads after it, and a reader that counted the
// padding in would return different bytes.
const std::vector<std::uint8_t> Contents = {1, 2, 3, 4, 5};

ElfFixture Sample(bool is64 = true, bool bigEndian = false) {
    return MakeElf({{".text", {0xC3, 0x90}}, {".wanted", Contents}, {".after", {9}}}, is64,
                   bigEndian);
}

// An empty result means the lookup refused. A range that is returned but cannot be read fails the
// test through the EXPECT_TRUE, so a bad range does not pass for a refusal.
std::optional<std::vector<std::uint8_t>> Find(const std::vector<std::uint8_t>& bytes,
                                              std::string_view name = ".wanted") {
    const MemoryByteSource file(bytes);
    const auto range = FindElfSection(file, name);
    if (!range)
        return std::nullopt;
    std::vector<std::uint8_t> out(range->Size);
    EXPECT_TRUE(file.ReadAt(range->Offset, out));
    return out;
}

TEST(ElfSectionTest, FindsTheSectionInEveryClassAndByteOrder) {
    for (const bool is64 : {false, true}) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << "64-bit " << is64 << ", big-endian " << bigEndian);
            const ElfFixture elf = Sample(is64, bigEndian);
            EXPECT_EQ(Find(elf.Bytes), Contents);
            // A prefix of the name and a longer name starting with it must both miss, so the
            // comparison has to cover the whole name up to its NUL.
            EXPECT_FALSE(Find(elf.Bytes, ".want"));
            EXPECT_FALSE(Find(elf.Bytes, ".wanted2"));
        }
    }
}

struct LyingElfCase {
    const char* name;
    // Edits the finished image in place. It runs for both classes, so it must take its offsets and
    // widths from the fixture.
    std::function<void(ElfFixture&)> lie;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const LyingElfCase& c, std::ostream* os) {
    *os << c.name;
}

class LyingElfTest : public ::testing::TestWithParam<LyingElfCase> {};

TEST_P(LyingElfTest, IsRefused) {
    for (const bool is64 : {false, true}) {
        ElfFixture elf = Sample(is64);
        GetParam().lie(elf);
        EXPECT_FALSE(Find(elf.Bytes)) << "64-bit " << is64;
    }
}

// In Sample's file .text is section 1, .wanted 2, .after 3 and the name table 4, so there are five
// headers and name table index 9 is outside them. The names start at offsets 1, 7 and 15: the
// seven characters of ".wanted" fill 7 to 13, and its NUL is at 14, which is why a name table size
// of 14 cuts it off. Type 8 is SHT_NOBITS, a section that takes up no space in the file.
INSTANTIATE_TEST_SUITE_P(
    Lies, LyingElfTest,
    ::testing::Values(
        LyingElfCase{"BadMagic", [](ElfFixture& e) { e.Bytes[1] = 'X'; }},
        LyingElfCase{"UnknownClass", [](ElfFixture& e) { e.Bytes[4] = 3; }},
        LyingElfCase{"TableOffsetPastEnd",
                     [](ElfFixture& e) { e.Put(e.Is64 ? 40 : 32, e.Bytes.size(), e.AddrWidth()); }},
        LyingElfCase{"TableOffsetWraps",
                     [](ElfFixture& e) { e.Put(e.Is64 ? 40 : 32, ~0ull, e.AddrWidth()); }},
        LyingElfCase{"WrongEntrySize", [](ElfFixture& e) { e.Put(e.ShEntSizeAt(), 16, 2); }},
        LyingElfCase{"MoreSectionsThanFileHolds",
                     [](ElfFixture& e) { e.Put(e.ShNumAt(), 0xFEFF, 2); }},
        LyingElfCase{"NameTableIndexPastTable", [](ElfFixture& e) { e.Put(e.ShStrNdxAt(), 9, 2); }},
        LyingElfCase{"NameTableIndexZero", [](ElfFixture& e) { e.Put(e.ShStrNdxAt(), 0, 2); }},
        LyingElfCase{
            "NameTablePastEnd",
            [](ElfFixture& e) { e.Put(e.SectionSizeAt(4), e.Bytes.size(), e.AddrWidth()); }},
        LyingElfCase{"NamePastNameTable",
                     [](ElfFixture& e) { e.Put(e.SectionNameAt(2), 0x7FFFFFFF, 4); }},
        // The table is cut just before the NUL of ".wanted", which the file still holds next.
        LyingElfCase{"NameRunsToNameTableEnd",
                     [](ElfFixture& e) { e.Put(e.SectionSizeAt(4), 14, e.AddrWidth()); }},
        LyingElfCase{
            "ContentsPastEnd",
            [](ElfFixture& e) { e.Put(e.SectionSizeAt(2), e.Bytes.size(), e.AddrWidth()); }},
        LyingElfCase{"ContentsOffsetWraps",
                     [](ElfFixture& e) { e.Put(e.SectionOffsetAt(2), ~0ull, e.AddrWidth()); }},
        LyingElfCase{"ContentsNotInFile",
                     [](ElfFixture& e) { e.Put(e.SectionField(2, 4, 4), 8, 4); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ElfSectionTest, EveryTruncatedFileIsRefused) {
    const ElfFixture elf = Sample();
    // The section header table comes last, so every cut loses part of it.
    for (std::size_t n = 0; n < elf.Bytes.size(); ++n) {
        // Even a cut of one byte, which costs just the end of the last header, must be refused, so
        // the reader has to check the whole table and not only the headers it needs.
        const std::vector<std::uint8_t> cut(elf.Bytes.begin(), elf.Bytes.begin() + n);
        EXPECT_FALSE(Find(cut)) << n;
    }
}

} // namespace
