#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Reading of a VS_VERSIONINFO block: a tree of nodes, each a little-endian
// header (wLength, wValueLength, wType), a NUL-terminated UTF-16 key, a value
// and child nodes, with value and children aligned to 4 bytes from the start
// of the block.  The block is untrusted: a node is accepted only when it,
// its key and its value lie inside its parent.

struct VersionNode {
    std::size_t Offset = 0; // of the node's header
    std::size_t End = 0;    // Offset + wLength
    std::uint16_t Type = 0; // 1 text, 0 binary
    std::size_t KeyOffset = 0;
    std::size_t KeyChars = 0; // without the NUL
    std::size_t ValueOffset = 0;
    std::size_t ValueBytes = 0; // text lengths are counted in UTF-16 units, this in bytes
    std::size_t ChildrenOffset = 0;
};

constexpr std::uint16_t VersionNodeText = 1;
constexpr std::uint16_t VersionNodeBinary = 0;

// The node whose header starts at offset, bounded by limit (its parent's end).
std::optional<VersionNode> ReadVersionNode(std::span<const std::uint8_t> block, std::size_t offset,
                                           std::size_t limit);

// The root node, when the block starts with a well-formed "VS_VERSION_INFO" node.
std::optional<VersionNode> ReadVersionRoot(std::span<const std::uint8_t> block);

// Calls visit(child) for each well-formed child of parent, in order, until
// visit returns false or a malformed child ends the walk.
template <typename Visit>
void ForEachVersionChild(std::span<const std::uint8_t> block, const VersionNode& parent,
                         Visit&& visit) {
    std::size_t at = parent.ChildrenOffset;
    while (at < parent.End) {
        const auto child = ReadVersionNode(block, at, parent.End);
        if (!child || !visit(*child))
            return;
        at = (child->End + 3) & ~std::size_t{3};
    }
}

// Whether the node's key equals key, ASCII letters compared without regard
// to case and other bytes read as Windows-1251.
bool VersionKeyEquals(std::span<const std::uint8_t> block, const VersionNode& node,
                      std::string_view key);

// The node at a path of keys separated by backslashes below the root; an
// empty path ("" or "\") names the root itself.
std::optional<VersionNode> FindVersionNode(std::span<const std::uint8_t> block,
                                           std::string_view path);

std::uint16_t ReadLe16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t offset);
