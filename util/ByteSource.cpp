/*
 * Serves bounds-checked reads from memory or from a file, refusing a range that does not fit
 * before touching any data.
 */
#include "util/ByteSource.h"

#include <algorithm>

namespace {

// Subtracting instead of adding keeps a huge offset from wrapping; an empty range at the very end,
// offset 10 of size 10, passes.
bool InRange(std::uint64_t offset, std::size_t count, std::uint64_t size) {
    return offset <= size && count <= size - offset;
}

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
    // A short read leaves failure bits set, and seekg does nothing while they are.
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return file_.good() && file_.gcount() == static_cast<std::streamsize>(out.size());
}
