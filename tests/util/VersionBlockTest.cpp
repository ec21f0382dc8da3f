// The block parser and the buffer behind our version calls: byte work that
// runs the same on every platform.

#include "util/VersionBlock.h"

#include "tests/util/VersionFixtures.h"
#include "util/VersionInfoData.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <cstring>
#include <span>

namespace {

TEST(VersionBlockTest, EveryTruncatedBlockIsRefused) {
    const std::vector<std::uint8_t> block = BuildVersionBlock(RussianBlock());
    for (std::size_t n = 0; n < block.size(); ++n) {
        // Copy so that ASan sees the end of the truncated bytes.
        const std::vector<std::uint8_t> cut(block.begin(), block.begin() + n);
        EXPECT_FALSE(VersionBlockIn(cut)) << n;
    }
    EXPECT_TRUE(VersionBlockIn(block));
}

TEST(VersionBlockTest, ConvertedTextStaysInsideTheBuffer) {
    // Values with no NUL of their own, packed as tightly as the format allows.
    VersionNodeContent table{u"041904E3", 1, {}, std::nullopt, {}};
    for (const char16_t* key : {u"A", u"B", u"C"})
        table.Children.push_back({key, 1, {'x', 0, 'y', 0}, std::nullopt, {}});
    VersionNodeContent root{u"VS_VERSION_INFO",
                            0,
                            {},
                            std::nullopt,
                            {{u"StringFileInfo", 1, {}, std::nullopt, {table}}}};
    const std::vector<std::uint8_t> block = EncodeVersionNode(root);
    std::vector<std::uint8_t> buffer(VersionInfoBufferSize(block.size()));
    ASSERT_TRUE(FillVersionInfoBuffer(block, buffer));
    ASSERT_FALSE(FillVersionInfoBuffer(block, std::span(buffer).first(buffer.size() - 1)));
    for (const char* path : {"StringFileInfo\\041904E3\\A", "\\StringFileInfo\\041904E3\\C"}) {
        const auto result = QueryVersionInfo(buffer.data(), path);
        ASSERT_TRUE(result) << path;
        EXPECT_STREQ(static_cast<const char*>(result->Data), "xy");
    }
}

#ifdef _WIN32
// The block our writer builds for the program off Windows is the one the
// system's own parser reads.
TEST(VersionBlockTest, TheSystemReadsTheBlocksOurWriterBuilds) {
    std::vector<std::uint8_t> block = BuildVersionBlock(RussianBlock());
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\StringFileInfo\\041904E3\\ProductName", &value,
                                 &length));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), L"Test Product");
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    std::uint32_t translation = 0;
    std::memcpy(&translation, value, 4);
    EXPECT_EQ(translation, RussianCp1251);
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010001u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00000004u);
}
#endif

} // namespace
