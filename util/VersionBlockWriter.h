#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Writing of VS_VERSIONINFO blocks: the build's generator uses it for the
// program's own block, the tests for the blocks they read back.

// One node; Value holds the value's bytes (UTF-16LE with its NUL for text).
// ValueLength is written as wValueLength when set, else computed (units for
// text, bytes otherwise).
struct VersionNodeContent {
    std::u16string Key;
    std::uint16_t Type = 0;
    std::vector<std::uint8_t> Value;
    std::optional<std::uint16_t> ValueLength;
    std::vector<VersionNodeContent> Children;
};

// The node laid out from offset 0 (which must be 4-aligned wherever it is
// placed).  Throws std::length_error when the node exceeds 64 KiB.
std::vector<std::uint8_t> EncodeVersionNode(const VersionNodeContent& node);

struct FixedVersionInfo {
    std::uint32_t FileVersionMS = 0;
    std::uint32_t FileVersionLS = 0;
    std::uint32_t ProductVersionMS = 0;
    std::uint32_t ProductVersionLS = 0;
    std::uint32_t FileOS = 0;
    std::uint32_t FileType = 0;
};

struct StringTableContent {
    std::string Key; // eight hex digits, language then code page
    std::vector<std::pair<std::string, std::string>> Strings; // UTF-8 name and value
};

struct VersionBlockContent {
    std::optional<FixedVersionInfo> Fixed;
    std::vector<std::uint32_t> Translations; // language in the low half, code page in the high
    std::vector<StringTableContent> StringTables;
};

VersionNodeContent TextNode(const std::string& key, const std::string& value);
std::vector<std::uint8_t> FixedFileInfoBytes(const FixedVersionInfo& fixed);
VersionNodeContent VersionBlockTree(const VersionBlockContent& content);
std::vector<std::uint8_t> BuildVersionBlock(const VersionBlockContent& content);

// UTF-8 to UTF-16; malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
