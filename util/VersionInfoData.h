#pragma once
#include "util/ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The buffer behind our GetFileVersionInfoA/VerQueryValueA: the file's
// VS_VERSIONINFO block as it stands, followed by a Windows-1251 copy of its
// text values, so that queries hand out 8-bit text without writing to the
// buffer.  A text value at offset o of the block has its copy at
// block length + o / 2: values never overlap and lie at least a node header
// apart, so the copies (one byte per UTF-16 unit, plus a NUL) never overlap
// either.

// The ELF section of an executable that holds its block.
inline constexpr std::string_view VersionSectionName = ".korvel_version";

// Buffer size for a block of blockLength bytes.
std::size_t VersionInfoBufferSize(std::size_t blockLength);

// Where the file's block lies in it: the section's start and the root
// node's length, once the root has been checked to fit the section.
struct VersionBlockLocation {
    std::uint64_t Offset = 0;
    std::size_t Length = 0;
};
std::optional<VersionBlockLocation> LocateVersionBlock(const ByteSource& file);

// The block at the start of bytes (a section's contents), when its root is
// well formed; the rest of bytes is ignored.
std::optional<std::span<const std::uint8_t>> VersionBlockIn(std::span<const std::uint8_t> bytes);

// Copies block into buffer and writes the 8-bit copies of its text values.
// False, with buffer untouched, when buffer is smaller than
// VersionInfoBufferSize(block.size()) or the block's root is malformed.
bool FillVersionInfoBuffer(std::span<const std::uint8_t> block, std::span<std::uint8_t> buffer);

// Reads the file's block into buffer as FillVersionInfoBuffer does.
bool ReadVersionInfo(const ByteSource& file, std::span<std::uint8_t> buffer);

struct VersionQueryResult {
    const void* Data = nullptr;
    std::size_t Length = 0; // characters with the NUL for text, else bytes
};

// Looks a path up in a buffer filled by FillVersionInfoBuffer.  The root
// path answers only with a whole VS_FIXEDFILEINFO.
std::optional<VersionQueryResult> QueryVersionInfo(const std::uint8_t* buffer,
                                                   std::string_view path);
