#pragma once
#include "util/VersionApi.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The string values of an executable's version resource, read once when the
// reader is made.  Texts are Windows-1251 bytes whatever the system's code
// page: the resource's UTF-16 text converted by util/Cp1251, with '?' for a
// character the code page lacks.  Every getter gives empty text when the
// file has no readable version information.
class TVersionInfo {
public:
    struct VersionNumbers {
        std::uint32_t FileVersionMS = 0;
        std::uint32_t FileVersionLS = 0;
    };

    // Allocation failures while loading reach the caller as std::bad_alloc.
    explicit TVersionInfo(const std::string& path);
    virtual ~TVersionInfo() = default;
    TVersionInfo(const TVersionInfo&) = delete;
    TVersionInfo& operator=(const TVersionInfo&) = delete;

    // True when the version block was read.
    bool Loaded() const { return FLoaded; }

    std::string GetTranslationKey() const;
    std::string GetValue(const std::string& name) const;
    std::optional<VersionNumbers> GetVersionNumbers() const;

    std::string GetProductName() const { return GetValue("ProductName"); }
    std::string GetLegalCopyright() const { return GetValue("LegalCopyright"); }
    std::string GetComments() const { return GetValue("Comments"); }
    // The "FileVersion" string, or the fixed part's file version when the
    // string table has none.
    std::string GetFileVersion() const;

private:
    void Load();

    std::string FPath;
    bool FLoaded = false;
    DWORD FDataSize = 0;
    std::unique_ptr<std::uint8_t[]> FData;
    DWORD FVerHandle = 0;
};

// The four 16-bit parts of a version, most significant first: "1.1.0.4".
std::string FormatVersion(std::uint32_t ms, std::uint32_t ls);
