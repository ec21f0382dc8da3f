#include "device/d2xx/ftd2xx.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ProgramDataTest, PrepareZeroesRecordAndBuffersAndLinksThem) {
    FT_PROGRAM_DATA data;
    ProgramDataBuffers buffers;
    // Filled with non-zero bytes first, so the zeroes checked below can only come from the call.
    std::memset(&data, 0xAB, sizeof data);
    std::memset(&buffers, 0xCD, sizeof buffers);

    PrepareProgramData(data, buffers);

    EXPECT_EQ(data.Manufacturer, buffers.Manufacturer);
    EXPECT_EQ(data.ManufacturerId, buffers.ManufacturerId);
    EXPECT_EQ(data.Description, buffers.Description);
    EXPECT_EQ(data.SerialNumber, buffers.SerialNumber);
    EXPECT_EQ(data.Signature1, 0u);
    EXPECT_EQ(data.Signature2, 0u);
    EXPECT_EQ(data.Version, 0u);
    FT_PROGRAM_DATA copy = data;
    copy.Manufacturer = copy.ManufacturerId = copy.Description = copy.SerialNumber = nullptr;
    // memset rather than {}, since memcmp compares padding bytes too.
    FT_PROGRAM_DATA zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&copy, &zero, sizeof zero), 0);
    const ProgramDataBuffers zeroBuffers{};
    EXPECT_EQ(std::memcmp(&buffers, &zeroBuffers, sizeof buffers), 0);
    // The record carries pointers but no lengths, so code given only the record has to rely on
    // these sizes.
    EXPECT_EQ(sizeof buffers.Manufacturer, 32u);
    EXPECT_EQ(sizeof buffers.ManufacturerId, 16u);
    EXPECT_EQ(sizeof buffers.Description, 64u);
    EXPECT_EQ(sizeof buffers.SerialNumber, 16u);
}

TEST(ProgramDataTest, BufferTextStopsAtNulOrBufferEnd) {
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(BufferText(unterminated), "abcd");
    char early[4] = {'a', '\0', 'c', 'd'};
    EXPECT_EQ(BufferText(early), "a");
}

TEST(ProgramDataTest, CopyToBufferLeavesRoomForNul) {
    char buffer[4];
    std::memset(buffer, 'x', sizeof buffer);
    CopyToBuffer(buffer, "abcdef");
    EXPECT_STREQ(buffer, "abc");
    CopyToBuffer(buffer, "z");
    // All four bytes are compared: EXPECT_STREQ would miss a 'c' left over from "abc".
    EXPECT_EQ(std::memcmp(buffer, "z\0\0\0", 4), 0);
}

} // namespace
