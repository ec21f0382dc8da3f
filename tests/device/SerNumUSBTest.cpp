#include "device/family/SerNumUSB.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SerialCase {
    const char* name;
    std::string raw;
    std::uint16_t productId;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in SerialCase's namespace;
// failures then print the name instead of raw bytes.
void PrintTo(const SerialCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatSerialNumberTest : public ::testing::TestWithParam<SerialCase> {};

TEST_P(FormatSerialNumberTest, GivesDisplayText) {
    const SerialCase& c = GetParam();
    EXPECT_EQ(FormatSerialNumber(c.raw, GetSerialBase(c.productId)), c.expected);
}

// In "12345678" the third byte is 51, and 51 + 928 = 979; the fourth keeps its low seven bits, 52;
// each hex digit of the last three, 36 37 38, drops by one, giving 252627. A digit 0 thus becomes
// '/' and F becomes '>'. The case names end up in test names, so they must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Serials, FormatSerialNumberTest,
    ::testing::Values(
        SerialCase{"Ascii", "12345678", 0xE378, "979-52-252627"},
        SerialCase{"PaddedAndTopBitDropped", std::string("\x41\x42\x05\x85\x43\x11\x2A\x9A", 8),
                   0xE3B1, "051-05-001989"},
        SerialCase{"WideGroupsKeepAllDigits", std::string("\x41\x42\xC8\x7F\x43\x23\x45\x67", 8),
                   0xE378, "1128-127-123456"},
        SerialCase{"ForeignProductHasBaseZero", std::string("\x41\x42\x05\x03\x43\x10\xFF\x21", 8),
                   0x1234, "005-03-0/>>10"},
        // Bytes above 0x7F must count as 128..255 whatever char's signedness.
        SerialCase{"HighBytesAreUnsigned", std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8),
                   0xE3B3, "1095-127->>>>>>"},
        SerialCase{"LowestCodes", std::string("\x01\x01\x01\x01\x01\x01\x01\x01", 8), 0xE37D,
                   "061-01-/0/0/0"},
        SerialCase{"SevenChars", "1234567", 0xE378, "000-00-0000"},
        SerialCase{"NineChars", "123456789", 0xE378, "000-00-0000"},
        SerialCase{"Empty", "", 0xE378, "000-00-0000"},
        SerialCase{"SevenCharsForeign", "1234567", 0x1234, "000-00-0000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerNumUSBTest, SupportedDevicesAreExactlyTheFamily) {
    for (auto pid : SupportedProductIds) {
        EXPECT_TRUE(IsSupportedDevice(0x0403, pid)) << std::hex << pid;
        EXPECT_FALSE(IsSupportedDevice(0x0404, pid)) << std::hex << pid;
    }
    // The right vendor is not enough: the product must match too.
    EXPECT_FALSE(IsSupportedDevice(0x0403, 0x6001));
    EXPECT_FALSE(IsSupportedDevice(0x0403, 0x0000));
    EXPECT_FALSE(IsSupportedDevice(0x0403, 0xFFFF));
}

TEST(SerNumUSBTest, SerialBaseTable) {
    const std::pair<std::uint16_t, std::uint16_t> expected[] = {
        {0xE378, 928}, {0xE37C, 872}, {0xE37D, 60},  {0xE37E, 830}, {0xE37F, 850}, {0xE3B0, 918},
        {0xE3B1, 46},  {0xE3B2, 860}, {0xE3B3, 840}, {0x6001, 0},   {0xFFFF, 0},   {0x0000, 0}};
    for (auto [pid, base] : expected)
        EXPECT_EQ(GetSerialBase(pid), base) << std::hex << pid;
}

// The width is a minimum; zero or a negative one leaves the text as it is.
TEST(SerNumUSBTest, PadWithZerosNeverCuts) {
    EXPECT_EQ(PadWithZeros("7", 3), "007");
    EXPECT_EQ(PadWithZeros("1128", 3), "1128");
    EXPECT_EQ(PadWithZeros("", 2), "00");
    EXPECT_EQ(PadWithZeros("12", 0), "12");
    EXPECT_EQ(PadWithZeros("12", -5), "12");
}

} // namespace
