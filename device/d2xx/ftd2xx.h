#pragma once
// Our own declarations of the D2XX types, written from the library's
// documented record and status list.  The layout must stay byte-for-byte
// what the vendor library expects, because FT_EE_Read and FT_EE_Program
// receive the record unchanged.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using FT_STATUS = std::uint32_t;
using FT_HANDLE = void*;
#ifdef _WIN32
using DWORD = unsigned long; // as <windows.h> declares it, so the two can meet
#else
using DWORD = std::uint32_t;
#endif
static_assert(sizeof(DWORD) == 4);
using WORD = std::uint16_t;
using LPWORD = WORD*;
#ifdef _WIN32
using LONG = long; // as <windows.h> declares it
#else
using LONG = std::int32_t;
#endif
static_assert(sizeof(LONG) == 4);
using UCHAR = unsigned char;

// The vendor library on 32-bit Windows uses the stdcall convention.
#if defined(_WIN32) && !defined(_WIN64)
#define KV_D2XX_API __stdcall
#else
#define KV_D2XX_API
#endif

enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18,
    FT_DEVICE_LIST_NOT_READY = 19,
};

constexpr DWORD FT_LIST_NUMBER_ONLY = 0x80000000u;

// The chip type FT_GetDeviceInfo reports, a ULONG in the documented header.
// That is 4 bytes on Windows; elsewhere `unsigned long` is at least as wide
// as what a library can store there, and the low bytes carry the value.
using FT_DEVICE = unsigned long;
enum : FT_DEVICE {
    FT_DEVICE_UNKNOWN = 3,
    FT_DEVICE_232R = 5,
};

// FT_GetDeviceInfoDetail's flag for a device some program has open.
constexpr DWORD FT_FLAGS_OPENED = 1;

// The buffers FT_GetDeviceInfo fills, by its documented sizes.
constexpr std::size_t DeviceInfoSerialSize = 16;
constexpr std::size_t DeviceInfoDescriptionSize = 64;

// CBUS signal selectors of the FT232R.
enum : UCHAR {
    FT_232R_CBUS_TXDEN = 0x00,
    FT_232R_CBUS_PWRON = 0x01,
    FT_232R_CBUS_RXLED = 0x02,
    FT_232R_CBUS_TXLED = 0x03,
    FT_232R_CBUS_TXRXLED = 0x04,
    FT_232R_CBUS_SLEEP = 0x05,
    FT_232R_CBUS_CLK48 = 0x06,
    FT_232R_CBUS_CLK24 = 0x07,
    FT_232R_CBUS_CLK12 = 0x08,
    FT_232R_CBUS_CLK6 = 0x09,
    FT_232R_CBUS_IOMODE = 0x0A,
    FT_232R_CBUS_BITBANG_WR = 0x0B,
    FT_232R_CBUS_BITBANG_RD = 0x0C,
};

// Structure version 2: the layout that carries the FT232R extensions.
struct FT_PROGRAM_DATA {
    DWORD Signature1; // header: 0x00000000
    DWORD Signature2; // header: 0xFFFFFFFF
    DWORD Version;    // header: record version, 2 for the FT232R fields
    WORD VendorId;
    WORD ProductId;
    char* Manufacturer;
    char* ManufacturerId;
    char* Description;
    char* SerialNumber;
    WORD MaxPower; // mA
    WORD PnP;
    WORD SelfPowered;
    WORD RemoteWakeup;
    // FT232B extensions
    UCHAR Rev4;
    UCHAR IsoIn;
    UCHAR IsoOut;
    UCHAR PullDownEnable;
    UCHAR SerNumEnable;
    UCHAR USBVersionEnable;
    WORD USBVersion;
    // FT2232 extensions
    UCHAR Rev5;
    UCHAR IsoInA;
    UCHAR IsoInB;
    UCHAR IsoOutA;
    UCHAR IsoOutB;
    UCHAR PullDownEnable5;
    UCHAR SerNumEnable5;
    UCHAR USBVersionEnable5;
    WORD USBVersion5;
    UCHAR AIsHighCurrent;
    UCHAR BIsHighCurrent;
    UCHAR IFAIsFifo;
    UCHAR IFAIsFifoTar;
    UCHAR IFAIsFastSer;
    UCHAR AIsVCP;
    UCHAR IFBIsFifo;
    UCHAR IFBIsFifoTar;
    UCHAR IFBIsFastSer;
    UCHAR BIsVCP;
    // FT232R extensions
    UCHAR UseExtOsc;
    UCHAR HighDriveIOs;
    UCHAR EndpointSize;
    UCHAR PullDownEnableR;
    UCHAR SerNumEnableR;
    UCHAR InvertTXD;
    UCHAR InvertRXD;
    UCHAR InvertRTS;
    UCHAR InvertCTS;
    UCHAR InvertDTR;
    UCHAR InvertDSR;
    UCHAR InvertDCD;
    UCHAR InvertRI;
    UCHAR Cbus0;
    UCHAR Cbus1;
    UCHAR Cbus2;
    UCHAR Cbus3;
    UCHAR Cbus4;
    UCHAR RIsD2XX;

    friend bool operator==(const FT_PROGRAM_DATA&, const FT_PROGRAM_DATA&) = default;
};
using PFT_PROGRAM_DATA = FT_PROGRAM_DATA*;

static_assert(sizeof(void*) != 4 || sizeof(FT_PROGRAM_DATA) == 88, "32-bit record layout");
static_assert(sizeof(void*) != 8 || sizeof(FT_PROGRAM_DATA) == 104, "64-bit record layout");
static_assert(offsetof(FT_PROGRAM_DATA, Manufacturer) == 16);
static_assert(offsetof(FT_PROGRAM_DATA, MaxPower) == 16 + 4 * sizeof(void*));
static_assert(offsetof(FT_PROGRAM_DATA, Rev4) == 24 + 4 * sizeof(void*));
static_assert(offsetof(FT_PROGRAM_DATA, UseExtOsc) == 52 + 4 * sizeof(void*));
static_assert(offsetof(FT_PROGRAM_DATA, RIsD2XX) == 70 + 4 * sizeof(void*));

// Everything from Rev4 on is an extension field: a library given a record
// without the version-2 header leaves those bytes alone.
constexpr std::size_t ProgramDataExtensionsOffset = offsetof(FT_PROGRAM_DATA, Rev4);
constexpr std::size_t ProgramDataExtensionsEnd = offsetof(FT_PROGRAM_DATA, RIsD2XX) + 1;

// Record header values that tell the library the record is of version 2.
constexpr DWORD ProgramDataSignature1 = 0x00000000u;
constexpr DWORD ProgramDataSignature2 = 0xFFFFFFFFu;
constexpr DWORD ProgramDataVersion = 2;

// The record only points at its strings; these buffers own them.  Their
// sizes are the ones the library has always been given, so a string read
// from one buffer always fits the same buffer on the way back.
struct ProgramDataBuffers {
    char Manufacturer[32];
    char ManufacturerId[16];
    char Description[64];
    char SerialNumber[16];
};

// Zeroes the record, points its strings at the buffers and zeroes those.
void PrepareProgramData(FT_PROGRAM_DATA& data, ProgramDataBuffers& buffers);

// Sets the header that makes the library read or write the extensions too.
void SetProgramDataHeader(FT_PROGRAM_DATA& data);

// True when the header asks for the version-2 layout, as the library checks it.
bool HasVersion2Header(const FT_PROGRAM_DATA& data);

// Device strings are untrusted: a backend may leave a buffer without its
// terminating NUL, so the text stops at the first NUL or at the buffer's end.
template <std::size_t N> std::string BufferText(const char (&buffer)[N]) {
    return std::string(buffer, ::strnlen(buffer, N));
}

// Copies text into a zeroed buffer, cut to leave room for the NUL.
template <std::size_t N> void CopyToBuffer(char (&buffer)[N], std::string_view text) {
    std::memset(buffer, 0, N);
    std::memcpy(buffer, text.data(), text.size() < N ? text.size() : N - 1);
}
