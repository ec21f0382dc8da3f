#include "util/ByteSource.h"

#include <algorithm>

namespace {

// Subtracting instead of adding keeps a huge offset from wrapping; an empty range at the very end,
// offset 10 of size 10, passes.
bool InRange(std::uint64_t offset, std::size_t count, std::uint64_t size) {
    return offset <= size && count <= size - offset;
}

constexpr std::uint64_t WindowSize = 16384;
constexpr std::uint64_t BlockSize = 4096;

} // namespace

bool MemoryByteSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (!InRange(offset, out.size(), bytes_.size()))
        return false;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
}

FileByteSource::FileByteSource(const std::string& path)
    : file_(path, std::ios::binary | std::ios::ate) {
    if (!file_)
        return;
    const std::streamoff end = file_.tellg();
    if (end < 0)
        return;
    size_ = static_cast<std::uint64_t>(end);
    open_ = true;
}

bool FileByteSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (!open_ || !InRange(offset, out.size(), size_))
        return false;
    if (out.empty())
        return true;
    if (out.size() <= WindowSize - BlockSize) {
        const bool inWindow = offset >= windowStart_ && out.size() <= window_.size() &&
                              offset - windowStart_ <= window_.size() - out.size();
        if (!inWindow) {
            // From the start of the block the range starts in, or from
            // further back at the file's end: either way the window holds
            // the whole range, which is at most a block shorter than it.
            const std::uint64_t length = std::min(WindowSize, size_);
            windowStart_ = std::min(offset - offset % BlockSize, size_ - length);
            windowStart_ = std::min(windowStart_, offset);
            window_.resize(static_cast<std::size_t>(std::min(length, size_ - windowStart_)));
            file_.clear();
            file_.seekg(static_cast<std::streamoff>(windowStart_));
            file_.read(reinterpret_cast<char*>(window_.data()),
                       static_cast<std::streamsize>(window_.size()));
            if (!file_.good() || file_.gcount() != static_cast<std::streamsize>(window_.size())) {
                window_.clear();
                return false;
            }
        }
        std::copy_n(window_.begin() + static_cast<std::ptrdiff_t>(offset - windowStart_),
                    out.size(), out.begin());
        return true;
    }
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return file_.good() && file_.gcount() == static_cast<std::streamsize>(out.size());
}
