/*
 * Tests TVersionInfo from a file path to the text it returns. Off Windows the tests write small
 * ELF files around a built version block, which lets them vary the strings, the translations and
 * the fixed part. On every platform the running test program is read as well and compared with the
 * values in KorvelVersion, and files without version information must give empty answers. Expected
 * text outside ASCII is spelled as Windows-1251 bytes, since that is what the getters return.
 */
#include "util/TVersionInfo.h"

#include "tests/util/VersionFixtures.h"
#include "util/VersionValues.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

std::string ThisExecutable() {
#ifdef _WIN32
    char path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported as MAX_PATH characters long, so that length
    // counts as a failure too and gives an empty path.
    return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
#else
    return "/proc/self/exe";
#endif
}

// What a caller sees when nothing could be loaded: the getters still work and give empty text, and
// the version numbers are an empty optional.
void ExpectEmpty(const TVersionInfo& info) {
    EXPECT_FALSE(info.Loaded());
    EXPECT_EQ(info.GetTranslationKey(), "");
    EXPECT_EQ(info.GetProductName(), "");
    EXPECT_EQ(info.GetFileVersion(), "");
    EXPECT_EQ(info.GetLegalCopyright(), "");
    EXPECT_EQ(info.GetComments(), "");
    EXPECT_EQ(info.GetValue("FileVersion"), "");
    EXPECT_FALSE(info.GetVersionNumbers());
}

#ifndef _WIN32
// Files the tests write: executables in miniature whose ELF section holds
// a block, the way the build gives the program its version off Windows.
TEST(TVersionInfoTest, ReadsStringsUnderTheFirstTranslationsKey) {
    VersionBlockContent content = RussianBlock();
    // A second table and translation must not be the one read.
    content.Translations.push_back(0x04B00409);
    // The extra table goes in front while its translation went to the back, so a reader that took
    // the first table instead of following the first translation would return "Wrong table". The
    // low half of a translation is the language and the high half the code page: 0x04B00409 gives
    // the key 040904B0.
    content.StringTables.insert(content.StringTables.begin(),
                                {"040904B0", {{"ProductName", "Wrong table"}}});
    const TempFile file(ElfWithBlock(BuildVersionBlock(content)));
    const TVersionInfo info(file.Path());

    ASSERT_TRUE(info.Loaded());
    EXPECT_EQ(info.GetTranslationKey(), "041904E3");
    EXPECT_EQ(info.GetProductName(), "Test Product");
    EXPECT_EQ(info.GetFileVersion(), "9.8.7.6");
    EXPECT_EQ(info.GetLegalCopyright(), "Copyright Test");
    EXPECT_EQ(info.GetComments(), "Some comment");
    EXPECT_EQ(info.GetValue("CompanyName"), "");
}

TEST(TVersionInfoTest, FileVersionFallsBackToTheFixedPart) {
    VersionBlockContent content = RussianBlock();
    auto& strings = content.StringTables[0].Strings;
    std::erase_if(strings, [](const auto& s) { return s.first == "FileVersion"; });
    {
        const TempFile file(ElfWithBlock(BuildVersionBlock(content)));
        const TVersionInfo info(file.Path());
        EXPECT_EQ(info.GetFileVersion(), "1.1.0.4");
        EXPECT_EQ(info.GetProductName(), "Test Product");
    }
    // With neither source left the version is empty, yet the block still counts as loaded.
    content.Fixed.reset();
    const TempFile file(ElfWithBlock(BuildVersionBlock(content)));
    const TVersionInfo info(file.Path());
    EXPECT_TRUE(info.Loaded());
    EXPECT_EQ(info.GetFileVersion(), "");
}

TEST(TVersionInfoTest, TextComesBackInWindows1251) {
    VersionBlockContent content = RussianBlock();
    content.StringTables[0].Strings = {{"Comments", "Прошивка №1"}, {"ProductName", "日本"}};
    const TempFile file(ElfWithBlock(BuildVersionBlock(content)));
    const TVersionInfo info(file.Path());
    // The literal is split because a hex escape takes in all hex digits that follow it: "\xB91"
    // would be read as one escape.
    EXPECT_EQ(info.GetComments(), "\xCF\xF0\xEE\xF8\xE8\xE2\xEA\xE0 \xB9"
                                  "1");
    EXPECT_EQ(info.GetProductName(), "??");
}

TEST(TVersionInfoTest, FilesWithoutVersionInformationGiveEmptyText) {
    const std::vector<std::uint8_t> notElf = {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'};
    // Read as a block, these bytes claim a length of 0xABAB, or 43947, far beyond the 64 that the
    // section holds.
    const std::vector<std::uint8_t> garbage(64, 0xAB);
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> files = {
        {"Empty", {}},
        {"NotElf", notElf},
        {"ElfWithoutSection", MakeElf({{".text", {0xC3}}}).Bytes},
        {"SectionWithoutBlock", ElfWithBlock(garbage)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const TempFile file(bytes);
        ExpectEmpty(TVersionInfo(file.Path()));
    }
}
#endif

TEST(TVersionInfoTest, FilesWithoutAResourceGiveEmptyText) {
    SCOPED_TRACE("missing, a folder and an executable built without the resource");
    ExpectEmpty(TVersionInfo(::testing::TempDir() + "/no-such-file"));
    ExpectEmpty(TVersionInfo(::testing::TempDir()));
    ExpectEmpty(TVersionInfo(KORVEL_EXE_WITHOUT_VERSION));
}

TEST(TVersionInfoTest, ReadsTheResourceTheBuildGaveThisExecutable) {
    const TVersionInfo info(ThisExecutable());
    ASSERT_TRUE(info.Loaded());
    EXPECT_EQ(info.GetTranslationKey(), KorvelVersion::TableKey);
    for (const auto& [name, value] : KorvelVersion::Strings)
        EXPECT_EQ(info.GetValue(std::string(name)), value) << name;
    // The loop above accepts any values as long as the program carries the same ones. These
    // literals pin the values themselves, so a deliberate version change has to be made here too.
    EXPECT_EQ(info.GetProductName(), "Korvel USB Device Updater");
    EXPECT_EQ(info.GetFileVersion(), "1.1.0.4");
    EXPECT_EQ(info.GetComments(), "For fix Problem with FTDI Drivers");
    const auto numbers = info.GetVersionNumbers();
    ASSERT_TRUE(numbers);
    // Each half packs two parts, the earlier in the high word: 0x00010001 is 1.1 and 0x00000004 is
    // 0.4.
    EXPECT_EQ(numbers->FileVersionMS, 0x00010001u);
    EXPECT_EQ(numbers->FileVersionLS, 0x00000004u);
}

#ifdef _WIN32
// The system's 8-bit query would give this text in the ANSI code page of
// the machine (Wine's follows the locale, seldom Windows-1251).
TEST(TVersionInfoTest, TextComesBackInWindows1251WhateverTheSystemCodePage) {
    // This program's version text has characters outside ASCII, so an answer in another code page
    // would differ in the bytes below.
    const TVersionInfo info(KORVEL_EXE_WITH_NON_ASCII_VERSION);
    ASSERT_TRUE(info.Loaded());
    EXPECT_EQ(info.GetTranslationKey(), "041904E3");
    EXPECT_EQ(info.GetComments(), "\xCF\xF0\xEE\xF8\xE8\xE2\xEA\xE0 \xB9"
                                  "1");
    EXPECT_EQ(info.GetProductName(), "??");
    EXPECT_EQ(info.GetLegalCopyright(), "");
    EXPECT_EQ(info.GetFileVersion(), "1.1.0.4");
}
#endif

TEST(FormatVersionTest, GivesTheFourParts) {
    EXPECT_EQ(FormatVersion(0x00010001, 0x00000004), "1.1.0.4");
    // The largest words check that the parts are unsigned and keep their order: 0xFFFF0000 gives
    // 65535.0 and 0x0000FFFF gives 0.65535.
    EXPECT_EQ(FormatVersion(0xFFFF0000, 0x0000FFFF), "65535.0.0.65535");
    EXPECT_EQ(FormatVersion(0, 0), "0.0.0.0");
}

} // namespace
