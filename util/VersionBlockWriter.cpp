/*
 * Builds a version block in two stages: VersionBlockTree arranges the content as a tree of nodes,
 * and EncodeVersionNode turns that tree into bytes from the leaves up. Names and values come in as
 * UTF-8 and are stored as little-endian UTF-16 with a NUL. Padding is counted from the start of
 * each node's own bytes, which works because a parent places each child at a multiple of 4.
 */
#include "util/VersionBlockWriter.h"

#include <algorithm>
#include <stdexcept>

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

void Pad4(std::vector<std::uint8_t>& out) {
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// The NUL is part of the result, so a text value's computed length counts it: an empty string
// gives 2 bytes and length 1.
std::vector<std::uint8_t> Utf16Bytes(const std::u16string& text) {
    std::vector<std::uint8_t> out;
    for (const char16_t c : text)
        Put16(out, c);
    Put16(out, 0);
    return out;
}

} // namespace

// Key "FileVersion" with value "1.0" takes 6 header and 24 key bytes, is padded from 30 to 32, and
// ends at 40 after 8 value bytes: the header says length 40, value length 4.
std::vector<std::uint8_t> EncodeVersionNode(const VersionNodeContent& node) {
    // Room for the header, which is filled in last because it holds the total size.
    std::vector<std::uint8_t> out(6, 0);
    const auto key = Utf16Bytes(node.Key);
    out.insert(out.end(), key.begin(), key.end());
    Pad4(out);
    out.insert(out.end(), node.Value.begin(), node.Value.end());
    for (const auto& child : node.Children) {
        // Padding goes before a child, not after the last one, so a node's length leaves out
        // trailing padding.
        Pad4(out);
        const auto bytes = EncodeVersionNode(child);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // Must come before the casts to 16 bits below, which would cut a larger size short. The value
    // is part of out, so its length fits too.
    if (out.size() > 0xFFFF)
        throw std::length_error("version node exceeds 64 KiB");
    const std::uint16_t valueLength = node.ValueLength.value_or(
        static_cast<std::uint16_t>(node.Type == 1 ? node.Value.size() / 2 : node.Value.size()));
    std::vector<std::uint8_t> header;
    Put16(header, static_cast<std::uint16_t>(out.size()));
    Put16(header, valueLength);
    Put16(header, node.Type);
    std::copy(header.begin(), header.end(), out.begin());
    return out;
}

VersionNodeContent TextNode(const std::string& key, const std::string& value) {
    return VersionNodeContent{
        Utf8ToUtf16(key), 1, Utf16Bytes(Utf8ToUtf16(value)), std::nullopt, {}};
}

// Thirteen 32-bit fields, 52 bytes in all, in the order of VS_FIXEDFILEINFO. QueryVersionInfo
// refuses a root value that is shorter or has another signature.
std::vector<std::uint8_t> FixedFileInfoBytes(const FixedVersionInfo& fixed) {
    std::vector<std::uint8_t> out;
    Put32(out, 0xFEEF04BD); // signature
    Put32(out, 0x00010000); // structure version 1.0
    Put32(out, fixed.FileVersionMS);
    Put32(out, fixed.FileVersionLS);
    Put32(out, fixed.ProductVersionMS);
    Put32(out, fixed.ProductVersionLS);
    Put32(out, 0x3F); // flags mask
    Put32(out, 0);    // flags
    Put32(out, fixed.FileOS);
    Put32(out, fixed.FileType);
    Put32(out, 0); // subtype
    Put32(out, 0); // date
    Put32(out, 0);
    return out;
}

// Parts without content get no node. With no Fixed the root's value is empty, and a query for "\"
// then fails though the strings can still be found.
VersionNodeContent VersionBlockTree(const VersionBlockContent& content) {
    VersionNodeContent root{u"VS_VERSION_INFO", 0, {}, std::nullopt, {}};
    if (content.Fixed)
        root.Value = FixedFileInfoBytes(*content.Fixed);
    if (!content.StringTables.empty()) {
        VersionNodeContent info{u"StringFileInfo", 1, {}, std::nullopt, {}};
        for (const auto& table : content.StringTables) {
            VersionNodeContent tableNode{Utf8ToUtf16(table.Key), 1, {}, std::nullopt, {}};
            for (const auto& [name, value] : table.Strings)
                tableNode.Children.push_back(TextNode(name, value));
            info.Children.push_back(std::move(tableNode));
        }
        root.Children.push_back(std::move(info));
    }
    if (!content.Translations.empty()) {
        VersionNodeContent translation{u"Translation", 0, {}, std::nullopt, {}};
        // 0x04B00409 is stored as 09 04 B0 04. TVersionInfo reads the first entry only and makes
        // the key 040904B0 of it, so a string table needs that key for GetValue to find its
        // strings.
        for (const std::uint32_t t : content.Translations)
            Put32(translation.Value, t);
        root.Children.push_back(
            VersionNodeContent{u"VarFileInfo", 1, {}, std::nullopt, {std::move(translation)}});
    }
    return root;
}

std::vector<std::uint8_t> BuildVersionBlock(const VersionBlockContent& content) {
    return EncodeVersionNode(VersionBlockTree(content));
}

// Each round decodes one sequence: extra is the number of bytes after the lead, and least the
// smallest code point that needs that many. D0 90 gives 0x10 << 6 | 0x10 = U+0410.
std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t c = lead;
        char32_t least = 0;
        if (lead >= 0xF0 && lead < 0xF5) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0x80) {
            extra = text.size(); // not a lead byte: fails the check below
        }
        // At least extra bytes must follow the lead. With extra set to text.size() this cannot
        // hold.
        bool ok = text.size() - i > extra;
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        // c < least refuses overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogate values
        // are refused too, since UTF-16 uses them only in pairs.
        if (!ok || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u'\xFFFD';
            // Only the lead is skipped, so a good character after a broken sequence survives: C3
            // 41 gives U+FFFD and "A".
            ++i;
            continue;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}
