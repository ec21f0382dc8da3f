/*
 * Answers version queries from an executable's ELF section, turning C-style arguments into spans
 * and failures into 0 or FALSE. A caller asks for the size, allocates that much, fills the buffer
 * and then queries it. The calls share no state but that buffer: the first two each open the file
 * and locate the block afresh.
 */
#include "util/VersionApi.h"

#include "util/ByteSource.h"
#include "util/VersionInfoData.h"

#include <limits>

DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle != nullptr)
        *lpdwHandle = 0;
    if (lptstrFilename == nullptr)
        return 0;
    const FileByteSource file(lptstrFilename);
    if (!file.IsOpen())
        return 0;
    const auto location = LocateVersionBlock(file);
    if (!location)
        return 0;
    // The block's length comes from a 16-bit field, so the largest result is 65535 + 32767 + 4 =
    // 98306.
    const std::size_t size = VersionInfoBufferSize(location->Length);
    static_assert(0xFFFF + 0xFFFF / 2 + 4 <= std::numeric_limits<DWORD>::max());
    return static_cast<DWORD>(size);
}

BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen, LPVOID lpData) {
    if (lptstrFilename == nullptr || lpData == nullptr)
        return FALSE;
    const FileByteSource file(lptstrFilename);
    if (!file.IsOpen())
        return FALSE;
    // The file may have changed since its size was asked: ReadVersionInfo
    // checks the block against dwLen again.
    return ReadVersionInfo(file, std::span(static_cast<std::uint8_t*>(lpData), dwLen)) ? TRUE
                                                                                       : FALSE;
}

BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr)
        return FALSE;
    // No buffer size is passed in, so the block's own first two bytes bound the lookup: pBlock
    // must come from a GetFileVersionInfoA call that succeeded. The result points into pBlock; on
    // failure both outputs keep their old values.
    const auto result = QueryVersionInfo(static_cast<const std::uint8_t*>(pBlock), lpSubBlock);
    if (!result)
        return FALSE;
    // The Windows call hands out a non-const pointer into the caller's buffer.
    *lplpBuffer = const_cast<void*>(result->Data);
    if (puLen != nullptr)
        *puLen = static_cast<UINT>(result->Length);
    return TRUE;
}
