// Writes the C++ source that places the program's VS_VERSIONINFO block, built
// from util/VersionValues.cmake, in the executable's version section.
#include "util/VersionBlockWriter.h"
#include "util/VersionInfoData.h"
#include "util/VersionValues.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

std::uint32_t High(const std::array<std::uint16_t, 4>& v) {
    return static_cast<std::uint32_t>(v[0]) << 16 | v[1];
}
std::uint32_t Low(const std::array<std::uint16_t, 4>& v) {
    return static_cast<std::uint32_t>(v[2]) << 16 | v[3];
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: korvel_make_version_block OUTPUT.cpp\n";
        return 2;
    }
    using namespace KorvelVersion;
    VersionBlockContent content;
    content.Fixed = FixedVersionInfo{High(FileVersion),   Low(FileVersion), High(ProductVersion),
                                     Low(ProductVersion), FileOS,           FileType};
    // The code page fills the upper 16 bits and the language the lower: 0x04B0 and 0x0409 give
    // 0x04B00409.
    content.Translations.push_back(static_cast<std::uint32_t>(CodePage) << 16 | Language);
    StringTableContent table{std::string(TableKey), {}};
    for (const auto& [name, value] : Strings)
        table.Strings.emplace_back(std::string(name), std::string(value));
    content.StringTables.push_back(std::move(table));
    const std::vector<std::uint8_t> block = BuildVersionBlock(content);

    std::ofstream out(argv[1], std::ios::trunc);
    // A const array at namespace scope has internal linkage in C++, so the generated extern
    // declaration must come before the definition. The used attribute stops the compiler dropping
    // the array, and retain, where supported, stops the linker's section garbage collection.
    out << "// Written by korvel_make_version_block from util/VersionValues.cmake.\n"
           "#include <cstdint>\n\n"
           "#if defined(__has_attribute) && __has_attribute(retain)\n"
           "#define KORVEL_RETAIN __attribute__((retain))\n"
           "#else\n"
           "#define KORVEL_RETAIN\n"
           "#endif\n\n"
           "extern const std::uint8_t korvel_version_block[];\n"
           "__attribute__((used, aligned(4), section(\""
        << VersionSectionName << "\"))) KORVEL_RETAIN\nconst std::uint8_t korvel_version_block["
        << block.size() << "] = {";
    for (std::size_t i = 0; i < block.size(); ++i) {
        char byte[8];
        // Each entry takes five characters and a terminator, which fits the buffer.
        std::snprintf(byte, sizeof byte, "0x%02X,", block[i]);
        out << (i % 12 == 0 ? "\n    " : " ") << byte;
    }
    out << "\n};\n";
    // Closing first flushes buffered output, so the one test below catches failed opens, writes
    // and flushes alike.
    out.close();
    if (!out) {
        std::cerr << "korvel_make_version_block: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
