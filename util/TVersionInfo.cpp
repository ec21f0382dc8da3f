#include "util/TVersionInfo.h"

#include "util/Cp1251.h"

#include <array>
#include <cstdio>
#include <cstring>

TVersionInfo::TVersionInfo(const std::string& path) : FPath(path) {
    Load();
}

void TVersionInfo::Load() {
    FLoaded = false;
    FDataSize = GetFileVersionInfoSizeA(FPath.c_str(), &FVerHandle);
    if (FDataSize == 0)
        return;
    FData = std::make_unique<std::uint8_t[]>(FDataSize);
    FLoaded = GetFileVersionInfoA(FPath.c_str(), FVerHandle, FDataSize, FData.get()) != 0;
}

std::string TVersionInfo::GetTranslationKey() const {
    if (!FLoaded)
        return {};
    LPVOID data = nullptr;
    UINT length = 0;
    if (VerQueryValueA(FData.get(), "\\VarFileInfo\\Translation", &data, &length) == 0 ||
        data == nullptr || length < sizeof(std::uint32_t))
        return {};
    std::uint32_t v = 0;
    std::memcpy(&v, data, sizeof v);
    // Language in the low half, code page in the high half: the key puts the language first.
    const std::uint32_t key = v << 16 | v >> 16;
    std::array<char, 9> text{};
    std::snprintf(text.data(), text.size(), "%08X", static_cast<unsigned>(key));
    return text.data();
}

std::string TVersionInfo::GetValue(const std::string& name) const {
    if (!FLoaded)
        return {};
    const std::string key = GetTranslationKey();
    if (key.empty())
        return {};
    const std::string subBlock = "\\StringFileInfo\\" + key + "\\" + name;
#ifdef _WIN32
    // VerQueryValueA would convert the resource's UTF-16 text to the
    // system's ANSI code page, which need not be Windows-1251; so the text is
    // taken as UTF-16 and converted here, as our own reader does elsewhere.
    std::wstring widePath;
    for (const char c : subBlock)
        widePath += static_cast<wchar_t>(Cp1251ToUtf16(static_cast<unsigned char>(c)));
    LPVOID data = nullptr;
    UINT length = 0;
    if (VerQueryValueW(FData.get(), widePath.c_str(), &data, &length) == 0 || data == nullptr)
        return {};
    // Up to the NUL, which the resource carries; length (in characters,
    // though some writers count bytes or leave the NUL out) only bounds it,
    // and so does the end of the block.
    const auto* text = static_cast<const wchar_t*>(data);
    const auto* blockEnd = FData.get() + FDataSize;
    const auto* textStart = static_cast<const std::uint8_t*>(data);
    if (textStart < FData.get() || textStart > blockEnd)
        return {};
    const auto inBlock = static_cast<UINT>((blockEnd - textStart) / sizeof(wchar_t));
    std::string value;
    for (UINT i = 0; i < length && i < inBlock && text[i] != L'\0'; ++i)
        value += Utf16ToCp1251(static_cast<char16_t>(text[i]));
    return value;
#else
    LPVOID data = nullptr;
    UINT length = 0;
    if (VerQueryValueA(FData.get(), subBlock.c_str(), &data, &length) == 0 || data == nullptr)
        return {};
    // Text comes back NUL-terminated; length is not needed, and not every
    // writer of the resource counts it the same way.
    return static_cast<const char*>(data);
#endif
}

std::optional<TVersionInfo::VersionNumbers> TVersionInfo::GetVersionNumbers() const {
    if (!FLoaded)
        return std::nullopt;
    LPVOID data = nullptr;
    UINT length = 0;
    if (VerQueryValueA(FData.get(), "\\", &data, &length) == 0 || data == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, data, sizeof info);
    return VersionNumbers{info.dwFileVersionMS, info.dwFileVersionLS};
}

std::string TVersionInfo::GetFileVersion() const {
    std::string version = GetValue("FileVersion");
    if (version.empty() && FLoaded) {
        if (const auto numbers = GetVersionNumbers())
            version = FormatVersion(numbers->FileVersionMS, numbers->FileVersionLS);
    }
    return version;
}

std::string FormatVersion(std::uint32_t ms, std::uint32_t ls) {
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
           std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
}
