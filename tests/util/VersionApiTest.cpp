/*
 * Tests the version calls that follow the Windows API, and how the code under them treats damaged
 * blocks. The first test goes through the usual order of calls: ask for the size, fill a buffer of
 * that size, then query it by path. The parameterised cases overwrite words of a good block, wrap
 * it in a sound ELF file and check through TVersionInfo what can still be read. The last test cuts
 * the block short inside an intact ELF file, so that it is the block's own length check that has
 * to refuse it.
 */
#include "util/VersionApi.h"

#include "tests/util/VersionFixtures.h"
#include "util/TVersionInfo.h"
#include "util/VersionBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Offset of the node whose key is key (keys are unique in the test blocks).
std::size_t NodeAt(const std::vector<std::uint8_t>& block, std::u16string_view key) {
    // Keys are stored as UTF-16 with the low byte first, so the search pattern is built the same
    // way.
    std::vector<std::uint8_t> pattern;
    for (const char16_t c : key) {
        pattern.push_back(static_cast<std::uint8_t>(c));
        pattern.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    const auto it = std::search(block.begin(), block.end(), pattern.begin(), pattern.end());
    EXPECT_NE(it, block.end());
    // Three 16-bit words come before the key: the node's length, its value's length and its type.
    // The root's key, for instance, starts at 6 and its node at 0.
    return static_cast<std::size_t>(it - block.begin()) - 6;
}

// Writes the low byte first, as the block stores its words. The block must hold both bytes
// already.
void Set16(std::vector<std::uint8_t>& block, std::size_t at, std::uint16_t value) {
    block[at] = static_cast<std::uint8_t>(value);
    block[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

TEST(VersionApiTest, AnswersTheQueriesOfTheWindowsContract) {
    const TempFile file(ElfWithBlock(BuildVersionBlock(RussianBlock())));
    // Starts as something other than zero, so that the check below proves the call wrote to it.
    DWORD handle = 77;
    const DWORD size = GetFileVersionInfoSizeA(file.Path().c_str(), &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    auto data = std::make_unique<std::uint8_t[]>(size);
    // A buffer one byte short must be refused outright and not filled in part.
    EXPECT_FALSE(GetFileVersionInfoA(file.Path().c_str(), 0, size - 1, data.get()));
    ASSERT_TRUE(GetFileVersionInfoA(file.Path().c_str(), 0, size, data.get()));

    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.get(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    // Copying the bytes out works whatever the alignment of the returned pointer.
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010001u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00000004u);

    ASSERT_TRUE(VerQueryValueA(data.get(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    std::uint32_t translation = 0;
    std::memcpy(&translation, value, 4);
    EXPECT_EQ(translation, RussianCp1251);

    // Keys match without regard to case, as on Windows.
    ASSERT_TRUE(
        VerQueryValueA(data.get(), "\\stringfileinfo\\041904e3\\PRODUCTNAME", &value, &length));
    EXPECT_STREQ(static_cast<const char*>(value), "Test Product");
    // The length of a text value counts its NUL: 12 characters give 13.
    EXPECT_EQ(length, std::strlen("Test Product") + 1);

    // A missing string in a table that exists and a known string in a table that does not must
    // both fail.
    EXPECT_FALSE(
        VerQueryValueA(data.get(), "\\StringFileInfo\\041904E3\\Missing", &value, &length));
    EXPECT_FALSE(
        VerQueryValueA(data.get(), "\\StringFileInfo\\040904B0\\ProductName", &value, &length));
}

// A block that lies about a length must not be read past; what the lie
// covers is refused, and what lies before it can still be read.
struct LyingBlockCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> lie;
    // Whether the root is still accepted. Damage further in leaves this true and empties just the
    // answers that depend on it.
    bool loaded;
    const char* productName;
    // The version expected once the FileVersion string has been removed, so it shows whether the
    // fixed part could still be read.
    const char* fileVersionWithoutString;
};

void PrintTo(const LyingBlockCase& c, std::ostream* os) {
    *os << c.name;
}

class LyingBlockTest : public ::testing::TestWithParam<LyingBlockCase> {};

TEST_P(LyingBlockTest, IsRefusedWithoutReadingPast) {
    const LyingBlockCase& c = GetParam();
    VersionBlockContent content = RussianBlock();
    std::erase_if(content.StringTables[0].Strings,
                  [](const auto& s) { return s.first == "FileVersion"; });
    std::vector<std::uint8_t> block = BuildVersionBlock(content);
    // The damage is done before the block is wrapped, so the ELF headers give the section's true
    // size and only the block is wrong.
    c.lie(block);
    // The section ends with the block, so a read past it would leave the file's contents.
    const TempFile file(ElfWithBlock(block));
    const TVersionInfo info(file.Path());
    EXPECT_EQ(info.Loaded(), c.loaded);
    EXPECT_EQ(info.GetProductName(), c.productName);
    EXPECT_EQ(info.GetFileVersion(), c.fileVersionWithoutString);
}

// Offsets 0, 2 and 4 are the root's length, value length and type. Its key takes 15 characters and
// a NUL, 32 bytes, so it ends at 38 and the fixed part starts at the next multiple of 4, 40.
// Flipping byte 40 therefore spoils the signature, and a value length of 20 makes the children
// start at 60, inside the fixed part. A translation of 2 bytes is half an entry and gives no table
// key, so the product name is lost while the fixed version remains.
INSTANTIATE_TEST_SUITE_P(
    Lies, LyingBlockTest,
    ::testing::Values(
        LyingBlockCase{"Honest", [](auto&) {}, true, "Test Product", "1.1.0.4"},
        LyingBlockCase{"RootLongerThanSection",
                       [](auto& b) { Set16(b, 0, static_cast<std::uint16_t>(b.size() + 4)); },
                       false, "", ""},
        LyingBlockCase{"RootShorterThanItsHeader", [](auto& b) { Set16(b, 0, 4); }, false, "", ""},
        LyingBlockCase{"RootOfUnknownType", [](auto& b) { Set16(b, 4, 7); }, false, "", ""},
        LyingBlockCase{"FixedPartLongerThanRoot", [](auto& b) { Set16(b, 2, 0xFFF0); }, false, "",
                       ""},
        // The children are then looked for inside the fixed part, and not found there.
        LyingBlockCase{"FixedPartTooShort", [](auto& b) { Set16(b, 2, 20); }, true, "", ""},
        LyingBlockCase{"FixedPartWithoutSignature", [](auto& b) { b[40] ^= 0xFF; }, true,
                       "Test Product", ""},
        LyingBlockCase{"StringTableLongerThanParent",
                       [](auto& b) { Set16(b, NodeAt(b, u"041904E3"), 0x7FFF); }, true, "",
                       "1.1.0.4"},
        LyingBlockCase{"StringValueLongerThanNode",
                       [](auto& b) { Set16(b, NodeAt(b, u"ProductName") + 2, 0x4000); }, true, "",
                       "1.1.0.4"},
        LyingBlockCase{"KeyWithoutNul",
                       [](auto& b) {
                           // ProductName's node ends right after its key.
                           const std::size_t at = NodeAt(b, u"ProductName");
                           // The 6 header bytes and 11 characters of two bytes each make 28, which
                           // leaves the key's NUL just outside the node.
                           Set16(b, at, 6 + 2 * 11);
                           // With no value claimed, the missing NUL is the one thing left to
                           // refuse the node for.
                           Set16(b, at + 2, 0);
                       },
                       true, "", "1.1.0.4"},
        LyingBlockCase{"TranslationShorterThanAnEntry",
                       [](auto& b) { Set16(b, NodeAt(b, u"Translation") + 2, 2); }, true, "",
                       "1.1.0.4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VersionBlockTest, EveryTruncatedSectionIsRefused) {
    const std::vector<std::uint8_t> block = BuildVersionBlock(RussianBlock());
    for (std::size_t n = 0; n < block.size(); ++n) {
        const std::vector<std::uint8_t> cut(block.begin(), block.begin() + n);
        // The section is given the cut length, starting from an empty section at n = 0, so the
        // file is consistent and the block's root length exceeds what the section holds.
        const ElfFixture elf = MakeElf({{std::string(VersionSectionName), cut}});
        const MemoryByteSource file(elf.Bytes);
        EXPECT_FALSE(LocateVersionBlock(file)) << n;
    }
}

} // namespace
