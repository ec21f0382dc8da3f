/*
 * Test inputs for code that reads version information: a known set of values, an ELF image that
 * carries a block of bytes in the version section, and a file on disk that lasts as long as its
 * object. A test can chain them, wrapping a block in an image and handing the file's path to the
 * reader.
 */
#pragma once
#include "tests/util/ElfFixture.h"
#include "util/VersionBlockWriter.h"
#include "util/VersionInfoData.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

// Russian / Windows-1251, the program's own translation.
inline constexpr std::uint32_t RussianCp1251 = 0x04E30419;

inline VersionBlockContent RussianBlock() {
    VersionBlockContent content;
    content.Fixed = FixedVersionInfo{0x00010001, 0x00000004, 0x00010001, 0x00000004, 4, 1};
    content.Translations = {RussianCp1251};
    // The key is the translation's two halves swapped: 0x04E30419 becomes "0419" and then "04E3".
    content.StringTables = {{"041904E3",
                             {{"ProductName", "Test Product"},
                              {"FileVersion", "9.8.7.6"},
                              {"LegalCopyright", "Copyright Test"},
                              {"Comments", "Some comment"}}}};
    return content;
}

inline std::vector<std::uint8_t> ElfWithBlock(const std::vector<std::uint8_t>& block) {
    return MakeElf({{".text", {0xC3}}, {std::string(VersionSectionName), block}}).Bytes;
}

// A file in the test's temporary folder, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::vector<std::uint8_t>& bytes) {
        // The process id keeps test programs running side by side apart, the counter the objects
        // within one.
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("korvel_version_" + std::to_string(ProcessId()) + "_" + std::to_string(counter++) +
                 ".bin");
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() {
        // With an error code, remove reports a failure there and does not throw out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    std::string Path() const { return path_.string(); }

private:
    static int ProcessId() {
#ifdef _WIN32
        return ::_getpid();
#else
        return ::getpid();
#endif
    }

    std::filesystem::path path_;
};
