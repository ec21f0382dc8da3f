// The bytes are a version section's contents: the block is located, copied
// with its 8-bit text copies, and queried as the reader queries it.
#include "util/VersionInfoData.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto block = VersionBlockIn(std::span(data, size));
    if (!block)
        return 0;
    if (block->size() > size)
        __builtin_trap();
    std::vector<std::uint8_t> buffer(VersionInfoBufferSize(block->size()));
    if (!FillVersionInfoBuffer(*block, buffer))
        __builtin_trap();
    const char* const paths[] = {
        "\\",
        "\\VarFileInfo\\Translation",
        "\\StringFileInfo\\041904E3\\ProductName",
        "\\StringFileInfo\\041904E3\\FileVersion",
        "\\StringFileInfo",
        "\\stringfileinfo\\041904e3",
        "\\\\A\\B\\C\\D\\E",
    };
    const std::uint8_t* const begin = buffer.data();
    const std::uint8_t* const end = begin + buffer.size();
    for (const char* path : paths) {
        const auto result = QueryVersionInfo(buffer.data(), path);
        if (!result)
            continue;
        const auto* at = static_cast<const std::uint8_t*>(result->Data);
        if (at < begin || at > end || result->Length > static_cast<std::size_t>(end - at))
            __builtin_trap();
        // Touch every byte handed out, so that ASan checks the range.
        volatile std::uint8_t sum = 0;
        for (std::size_t i = 0; i < result->Length; ++i)
            sum = sum + at[i];
    }
    return 0;
}
