#include "util/ByteSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

// A file read through its window of recent bytes gives what the same bytes
// in memory give, for every range the parsers ask for: within one window,
// across its edge, at the file's end, beyond it, large ranges read whole,
// and ranges asked for out of order.
TEST(ByteSourceTest, AFileReadsAsItsBytesInMemoryDo) {
    for (const std::size_t size : {std::size_t{100}, std::size_t{16384}, std::size_t{40000}}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>((i * 131 + i / 251) & 0xFF);
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("korvel-byte-source-" + std::to_string(size));
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        // Closed before the file is removed: Windows keeps an open file.
        auto file = std::make_unique<FileByteSource>(path.string());
        const MemoryByteSource memory(bytes);
        ASSERT_TRUE(file->IsOpen());
        ASSERT_EQ(file->Size(), size);
        const struct {
            std::uint64_t offset;
            std::size_t count;
        } reads[] = {
            {0, 4},        {4090, 12},      {16380, 8},    {12000, 12000},
            {size - 4, 4}, {size - 1, 2},   {size, 0},     {size, 1},
            {8191, 4097},  {30000, 64},     {5, 12288},    {0, size},
            {size / 2, 3}, {size + 100, 1}, {0, size + 1}, {1, 0},
        };
        for (const auto& r : reads) {
            SCOPED_TRACE(std::to_string(r.offset) + "+" + std::to_string(r.count));
            std::vector<std::uint8_t> fromFile(r.count, 0xAA), fromMemory(r.count, 0x55);
            const bool fileRead = file->ReadAt(r.offset, fromFile);
            const bool memoryRead = memory.ReadAt(r.offset, fromMemory);
            EXPECT_EQ(fileRead, memoryRead);
            if (fileRead && memoryRead)
                EXPECT_EQ(fromFile, fromMemory);
        }
        file.reset();
        std::error_code removed;
        std::filesystem::remove(path, removed);
    }
}

} // namespace
