#pragma once
#include "util/ByteSource.h"

#include <cstdint>
#include <optional>
#include <string_view>

// Where a named section's contents lie in an ELF file (32- or 64-bit, either
// byte order).  Every offset and size taken from the file is checked against
// the file before it is used.
struct ElfSectionRange {
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
};

// The first section with that name that has contents in the file; nothing
// when the source is no ELF file, is malformed, or has no such section.
std::optional<ElfSectionRange> FindElfSection(const ByteSource& file, std::string_view name);
