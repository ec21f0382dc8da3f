/*
 * Finds an executable's version block, lays it out in the caller's buffer with 8-bit text copies
 * behind it, and answers queries from that buffer. The filling side and the query side keep no
 * table of the copies: both compute a copy's place with CopyOffset, so they must agree on the
 * block's length. Filling has to succeed before a query, which takes its bounds from the buffer
 * itself.
 */
#include "util/VersionInfoData.h"

#include "util/Cp1251.h"
#include "util/ElfSection.h"
#include "util/VersionBlock.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BD;
constexpr std::size_t FixedFileInfoBytes = 52;
// Bounds the walk that converts text values; real blocks are four levels deep.
constexpr int MaxDepth = 16;

// In a block of 600 bytes, the text at offset 140 has its copy at 600 + 70 = 670.
std::size_t CopyOffset(std::size_t blockLength, std::size_t valueOffset) {
    return blockLength + valueOffset / 2;
}

// Handles the node first, then its children. A text node without a value still gets a NUL, so that
// a query for it yields an empty string.
void WriteTextCopies(std::span<const std::uint8_t> block, const VersionNode& node, int depth,
                     std::span<std::uint8_t> buffer) {
    if (node.Type == VersionNodeText) {
        const std::size_t at = CopyOffset(block.size(), node.ValueOffset);
        const std::size_t units = node.ValueBytes / 2;
        // Guaranteed by the layout above; checked so that a fault there cannot write past.
        if (at < buffer.size() && buffer.size() - at > units) {
            // Stops at the first NUL or at the value's end, whichever comes first; the NUL written
            // after the loop covers values stored without one.
            std::size_t i = 0;
            for (; i < units; ++i) {
                const char16_t c = ReadLe16(block, node.ValueOffset + 2 * i);
                if (c == 0)
                    break;
                buffer[at + i] = static_cast<std::uint8_t>(Utf16ToCp1251(c));
            }
            buffer[at + i] = 0;
        }
    }
    // A node at depth 16 is still converted, but its children are not; their copies stay zero and
    // read as empty text.
    if (depth >= MaxDepth)
        return;
    ForEachVersionChild(block, node, [&](const VersionNode& child) {
        WriteTextCopies(block, child, depth + 1, buffer);
        return true;
    });
}

} // namespace

// Half the block is enough for one byte per UTF-16 unit; the 4 spare bytes hold the NUL of a value
// that ends with the block. For 100 bytes the size is 154, and a two-unit value at 96 has its copy
// at 148 and its NUL at 150.
std::size_t VersionInfoBufferSize(std::size_t blockLength) {
    return blockLength + blockLength / 2 + 4;
}

// The result is a view into bytes and lives no longer than they do.
std::optional<std::span<const std::uint8_t>> VersionBlockIn(std::span<const std::uint8_t> bytes) {
    const auto root = ReadVersionRoot(bytes);
    if (!root)
        return std::nullopt;
    return bytes.first(root->End);
}

std::optional<VersionBlockLocation> LocateVersionBlock(const ByteSource& file) {
    const auto section = FindElfSection(file, VersionSectionName);
    if (!section)
        return std::nullopt;
    // The root's wLength is 16 bits, so the block never exceeds 64 KiB.  The
    // section may hold more than the block (sanitizer builds pad globals), so
    // the block's own length decides.
    std::vector<std::uint8_t> bytes(std::min<std::uint64_t>(section->Size, 0xFFFF));
    if (!file.ReadAt(section->Offset, bytes))
        return std::nullopt;
    const auto block = VersionBlockIn(bytes);
    if (!block)
        return std::nullopt;
    return VersionBlockLocation{section->Offset, block->size()};
}

bool FillVersionInfoBuffer(std::span<const std::uint8_t> block, std::span<std::uint8_t> buffer) {
    // The root must span the whole block: a query takes the length from the root's header, and a
    // different length here would put the copies where it does not look.
    const auto root = ReadVersionRoot(block);
    if (!root || root->End != block.size() || buffer.size() < VersionInfoBufferSize(block.size()))
        return false;
    std::copy(block.begin(), block.end(), buffer.begin());
    // Clears the tail before the copies are written; the other way round would erase them.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(block.size()), buffer.end(), 0);
    WriteTextCopies(block, *root, 0, buffer);
    return true;
}

// The block goes into a vector first, so a failed read leaves buffer untouched. If the file
// changes between the two reads and the root's length with it, FillVersionInfoBuffer refuses the
// block.
bool ReadVersionInfo(const ByteSource& file, std::span<std::uint8_t> buffer) {
    const auto location = LocateVersionBlock(file);
    if (!location || buffer.size() < VersionInfoBufferSize(location->Length))
        return false;
    std::vector<std::uint8_t> block(location->Length);
    if (!file.ReadAt(location->Offset, block))
        return false;
    return FillVersionInfoBuffer(block, buffer);
}

std::optional<VersionQueryResult> QueryVersionInfo(const std::uint8_t* buffer,
                                                   std::string_view path) {
    if (buffer == nullptr)
        return std::nullopt;
    // The buffer was filled from a checked block, whose root tells its length.
    const std::size_t blockLength = ReadLe16(std::span(buffer, 2), 0);
    const std::span<const std::uint8_t> block(buffer, blockLength);
    const auto node = FindVersionNode(block, path);
    if (!node)
        return std::nullopt;
    // Only the root can have offset 0, as children start after their parent's header. The size is
    // tested before the signature is read, and a longer value is still reported as 52 bytes.
    if (node->Offset == 0) {
        if (node->ValueBytes < FixedFileInfoBytes ||
            ReadLe32(block, node->ValueOffset) != FixedFileInfoSignature)
            return std::nullopt;
        return VersionQueryResult{buffer + node->ValueOffset, FixedFileInfoBytes};
    }
    if (node->Type == VersionNodeText) {
        const char* text =
            reinterpret_cast<const char*>(buffer + CopyOffset(blockLength, node->ValueOffset));
        // The length is measured on the copy, not taken from the node: "1.0" gives 4, even if the
        // stored value has more after its NUL.
        return VersionQueryResult{text, std::string_view(text).size() + 1};
    }
    return VersionQueryResult{buffer + node->ValueOffset, node->ValueBytes};
}
