/*
 * Checks the Windows-1251 conversions in both directions: assigned bytes must survive a trip
 * through UTF-16, and text must decode to UTF-8.
 */
#include "util/Cp1251.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1251Test, EveryAssignedByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue; // unassigned in the code page
        const char16_t c = Cp1251ToUtf16(static_cast<unsigned char>(b));
        EXPECT_EQ(static_cast<unsigned char>(Utf16ToCp1251(c)), b) << b;
    }
    EXPECT_EQ(Utf16ToCp1251(u'\xFFFD'), '?');
    // U+00E9 fits in one byte, so a conversion that merely cut the high byte would give 0xE9 here
    // instead of '?'.
    EXPECT_EQ(Utf16ToCp1251(u'\x00E9'), '?');
}

TEST(Cp1251Test, DecodesToUtf8) {
    EXPECT_EQ(Cp1251ToUtf8("\xD3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE \xA8\xB9 1"),
              "Устройство Ё№ 1");
    EXPECT_EQ(Cp1251ToUtf8("plain"), "plain");
}

} // namespace
