// The bytes are an executable file: its version section is looked for and,
// when found, its block read as GetFileVersionInfoA reads it.
#include "util/ByteSource.h"
#include "util/ElfSection.h"
#include "util/VersionInfoData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MemoryByteSource file(std::span(data, size));
    if (const auto section = FindElfSection(file, VersionSectionName)) {
        if (section->Offset > size || section->Size > size - section->Offset)
            __builtin_trap();
    }
    const auto location = LocateVersionBlock(file);
    if (!location)
        return 0;
    std::vector<std::uint8_t> buffer(VersionInfoBufferSize(location->Length));
    if (!ReadVersionInfo(file, buffer))
        __builtin_trap();
    return 0;
}
