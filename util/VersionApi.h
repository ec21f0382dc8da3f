#pragma once
// The three version-information calls, with the Windows contract.  On Windows
// they are the system's own; elsewhere they are ours (VersionApi.cpp) and
// read the VS_VERSIONINFO block that the build places in an executable.

#ifdef _WIN32
// Keep windows.h from defining min and max over the standard library's.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdint>

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BOOL = int;
using UINT = unsigned int;
using PUINT = UINT*;
using LPDWORD = DWORD*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// Size of the buffer GetFileVersionInfoA needs for the file's version
// information, or 0 when the file has none or cannot be read.  Stores 0
// through lpdwHandle (when given), which GetFileVersionInfoA ignores.
DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);

// Fills lpData (dwLen bytes) with the file's version information.  Fails,
// leaving nothing half-written that a query could trust, when the file has
// none, cannot be read, or dwLen is smaller than the size reported above.
BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);

// Looks up lpSubBlock ("\", "\VarFileInfo\Translation",
// "\StringFileInfo\<key>\<name>", keys matched without regard to ASCII case)
// in a buffer filled by GetFileVersionInfoA.  Text values come back as
// NUL-terminated Windows-1251 strings with *puLen their length in characters
// including the NUL; other values as bytes with *puLen their size.
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
#endif
