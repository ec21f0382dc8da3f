#pragma once
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

// Random access to the bytes of a file or of a buffer, for parsers that must
// not trust the offsets they find in what they parse.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Fills out from offset; false, with out unspecified, when the range does
    // not lie wholly inside the source or the read fails.
    virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    std::span<const std::uint8_t> bytes_;
};

class FileByteSource : public ByteSource {
public:
    explicit FileByteSource(const std::string& path);
    bool IsOpen() const { return open_; }
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    mutable std::ifstream file_;
    std::uint64_t size_ = 0;
    bool open_ = false;
    // The last stretch read: a parser's small reads close together (an ELF
    // file's section headers and their names) cost one read of the file
    // rather than a seek and a read each.
    mutable std::vector<std::uint8_t> window_;
    mutable std::uint64_t windowStart_ = 0;
};
