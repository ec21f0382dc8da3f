/*
 * Turns raw bytes into bounds-checked node descriptions and finds nodes by key path.
 * ReadVersionNode does the checking, and the root reader, the child walk and the path lookup get
 * their nodes through it. Nodes hold offsets from the start of the block, not pointers, so the
 * same span must be passed along with them.
 */
#include "util/VersionBlock.h"

#include "util/Cp1251.h"

#include <algorithm>

namespace {

constexpr std::size_t HeaderBytes = 6;

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
std::size_t Align4(std::size_t offset) {
    return (offset + 3) & ~std::size_t{3};
}

// Folds a to z only, so Cyrillic letters in a key must match in case.
char16_t FoldAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c;
}

} // namespace

// Does no bounds check of its own: offset + 1 must lie inside bytes.
std::uint16_t ReadLe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(ReadLe16(bytes, offset)) |
           static_cast<std::uint32_t>(ReadLe16(bytes, offset + 2)) << 16;
}

std::optional<VersionNode> ReadVersionNode(std::span<const std::uint8_t> block, std::size_t offset,
                                           std::size_t limit) {
    // offset is compared with limit before the subtraction, which would otherwise wrap. The
    // smallest node takes 8 bytes: the header and the NUL of an empty key.
    if (limit > block.size() || offset > limit || limit - offset < HeaderBytes + 2)
        return std::nullopt;
    const std::size_t length = ReadLe16(block, offset);
    const std::size_t valueLength = ReadLe16(block, offset + 2);
    const std::uint16_t type = ReadLe16(block, offset + 4);
    if (length < HeaderBytes + 2 || length > limit - offset)
        return std::nullopt;
    if (type != VersionNodeText && type != VersionNodeBinary)
        return std::nullopt;

    VersionNode node;
    node.Offset = offset;
    node.End = offset + length;
    node.Type = type;
    node.KeyOffset = offset + HeaderBytes;
    std::size_t at = node.KeyOffset;
    while (true) {
        // at never passes End, as length is at least 8 and each step follows this check, so the
        // difference cannot wrap. An odd byte left at the end counts as no NUL.
        if (node.End - at < 2)
            return std::nullopt; // no NUL before the node's end
        if (ReadLe16(block, at) == 0)
            break;
        at += 2;
    }
    node.KeyChars = (at - node.KeyOffset) / 2;
    const std::size_t afterKey = at + 2;

    // A text node with a stored length of 4 has 8 value bytes; a binary one has 4.
    node.ValueBytes = type == VersionNodeText ? valueLength * 2 : valueLength;
    if (node.ValueBytes == 0) {
        // Nothing to align when there is no value: a node may end right after its key.
        node.ValueOffset = std::min(Align4(afterKey), node.End);
    } else {
        node.ValueOffset = Align4(afterKey);
        if (node.ValueOffset > node.End || node.ValueBytes > node.End - node.ValueOffset)
            return std::nullopt;
    }
    // A last child may end unpadded, say at 38, where alignment gives 40. Clamping to End keeps
    // the offset inside the node and makes the child walk stop at once.
    node.ChildrenOffset = std::min(Align4(node.ValueOffset + node.ValueBytes), node.End);
    return node;
}

std::optional<VersionNode> ReadVersionRoot(std::span<const std::uint8_t> block) {
    auto root = ReadVersionNode(block, 0, block.size());
    if (!root || !VersionKeyEquals(block, *root, "VS_VERSION_INFO"))
        return std::nullopt;
    return root;
}

bool VersionKeyEquals(std::span<const std::uint8_t> block, const VersionNode& node,
                      std::string_view key) {
    // Windows-1251 has one byte per character, so the counts compare directly; equal counts also
    // keep the loop inside the stored key.
    if (node.KeyChars != key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char16_t stored = ReadLe16(block, node.KeyOffset + 2 * i);
        const char16_t wanted = Cp1251ToUtf16(static_cast<unsigned char>(key[i]));
        if (FoldAscii(stored) != FoldAscii(wanted))
            return false;
    }
    return true;
}

// Goes down one level per key: "\StringFileInfo\040904B0\FileVersion" takes three rounds. Repeated
// and trailing backslashes are skipped, and the first child that matches wins, with no return to a
// later sibling of the same name.
std::optional<VersionNode> FindVersionNode(std::span<const std::uint8_t> block,
                                           std::string_view path) {
    auto node = ReadVersionRoot(block);
    while (node) {
        while (!path.empty() && path.front() == '\\')
            path.remove_prefix(1);
        if (path.empty())
            return node;
        const std::size_t end = path.find('\\');
        const std::string_view key = path.substr(0, end);
        path.remove_prefix(key.size());

        // Kept apart from node, which the walk still reads as the parent. If it stays empty, the
        // loop ends and the lookup fails.
        std::optional<VersionNode> found;
        ForEachVersionChild(block, *node, [&](const VersionNode& child) {
            if (!VersionKeyEquals(block, child, key))
                return true;
            found = child;
            return false;
        });
        node = found;
    }
    return std::nullopt;
}
