// A stand-in for the vendor's D2XX library (libftd2xx.so, ftd2xx.dll): the
// D2XX functions with C linkage, answering over a simulated bus, so that
// the real loader, the record and the calling convention can be tested
// without the vendor's library or a device.  Built again without
// FT_EE_Program, as a library that lacks a function it needs, and without
// FT_GetDeviceInfo, FT_GetComPortNumber, FT_CyclePort, FT_ReadEE and the
// device info list, as a library of a version that does not have them.  FT_GetComPortNumber answers
// the number of the bus's port for the device when that is a COM port, else -1.
//
// On Linux it starts on the demo bus and exports two test hooks besides.
// On Windows its export table holds the D2XX functions alone, undecorated,
// as the vendor's DLL has them, so the program that loads it lends the bus
// instead, through an exported KorvelStandInHostBus; without one the DLL
// starts on the demo bus.  With KORVEL_STANDIN_TRACE naming a file, each
// call is appended to it, a line each ("FT_Open ok", "FT_Open failed 3"),
// so that a check can follow a whole program's calls from outside.

#include "device/backends/D2xxLibrary.h"
#include "device/backends/DemoBus.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#define STANDIN_EXPORT extern "C"
#elif defined(__GNUC__)
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define STANDIN_EXPORT extern "C"
#endif

namespace {

std::unique_ptr<SimulatedBus>& OwnBus() {
    static std::unique_ptr<SimulatedBus> bus = MakeDemoBus();
    return bus;
}

D2xxApi* Bus() {
#ifdef _WIN32
    using HostBusFn = D2xxApi* (*)();
    static const auto hostBus = reinterpret_cast<HostBusFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(nullptr), "KorvelStandInHostBus")));
    if (hostBus != nullptr) {
        if (D2xxApi* bus = hostBus())
            return bus;
    }
#endif
    return OwnBus().get();
}

FT_STATUS Traced(const char* name, FT_STATUS status) {
    static const char* const path = std::getenv("KORVEL_STANDIN_TRACE");
    if (path != nullptr && *path != '\0') {
        if (std::FILE* file = std::fopen(path, "ab")) {
            if (status == FT_OK)
                std::fprintf(file, "%s ok\n", name);
            else
                std::fprintf(file, "%s failed %lu\n", name, static_cast<unsigned long>(status));
            std::fclose(file);
        }
    }
    return status;
}

} // namespace

STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) {
    return Traced("FT_ListDevices", Bus()->FT_ListDevices(pArg1, pArg2, Flags));
}

STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_Open(int deviceNumber, FT_HANDLE* pHandle) {
    return Traced("FT_Open", Bus()->FT_Open(deviceNumber, pHandle));
}

STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    return Traced("FT_EE_Read", Bus()->FT_EE_Read(ftHandle, pData));
}

#ifndef STANDIN_WITHOUT_EE_PROGRAM
STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    return Traced("FT_EE_Program", Bus()->FT_EE_Program(ftHandle, pData));
}
static_assert(std::is_same_v<decltype(&FT_EE_Program), D2xxLibrary::EeProgramFn>);
#endif

STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_Close(FT_HANDLE ftHandle) {
    return Traced("FT_Close", Bus()->FT_Close(ftHandle));
}

#ifndef STANDIN_WITHOUT_DEVICE_INFO
STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_GetDeviceInfo(FT_HANDLE ftHandle, FT_DEVICE* lpftDevice,
                                                      DWORD* lpdwID, char* SerialNumber,
                                                      char* Description, void* Dummy) {
    return Traced("FT_GetDeviceInfo", Bus()->FT_GetDeviceInfo(ftHandle, lpftDevice, lpdwID,
                                                              SerialNumber, Description, Dummy));
}
static_assert(std::is_same_v<decltype(&FT_GetDeviceInfo), D2xxLibrary::GetDeviceInfoFn>);
#endif

#ifndef STANDIN_WITHOUT_CYCLE_PORT
STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_CyclePort(FT_HANDLE ftHandle) {
    return Traced("FT_CyclePort", Bus()->FT_CyclePort(ftHandle));
}
static_assert(std::is_same_v<decltype(&FT_CyclePort), D2xxLibrary::CyclePortFn>);
#endif

#ifndef STANDIN_WITHOUT_READ_EE
STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_ReadEE(FT_HANDLE ftHandle, DWORD dwWordOffset,
                                               LPWORD lpwValue) {
    return Traced("FT_ReadEE", Bus()->FT_ReadEE(ftHandle, dwWordOffset, lpwValue));
}
static_assert(std::is_same_v<decltype(&FT_ReadEE), D2xxLibrary::ReadEeFn>);
#endif

#ifndef STANDIN_WITHOUT_INFO_LIST
STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_CreateDeviceInfoList(DWORD* lpdwNumDevs) {
    return Traced("FT_CreateDeviceInfoList", Bus()->FT_CreateDeviceInfoList(lpdwNumDevs));
}
static_assert(
    std::is_same_v<decltype(&FT_CreateDeviceInfoList), D2xxLibrary::CreateDeviceInfoListFn>);

STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_GetDeviceInfoDetail(DWORD dwIndex, DWORD* lpdwFlags,
                                                            DWORD* lpdwType, DWORD* lpdwID,
                                                            DWORD* lpdwLocId, void* lpSerialNumber,
                                                            void* lpDescription,
                                                            FT_HANDLE* pftHandle) {
    return Traced("FT_GetDeviceInfoDetail",
                  Bus()->FT_GetDeviceInfoDetail(dwIndex, lpdwFlags, lpdwType, lpdwID, lpdwLocId,
                                                lpSerialNumber, lpDescription, pftHandle));
}
static_assert(
    std::is_same_v<decltype(&FT_GetDeviceInfoDetail), D2xxLibrary::GetDeviceInfoDetailFn>);
#endif

#ifndef STANDIN_WITHOUT_COM_PORT
STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_GetComPortNumber(FT_HANDLE ftHandle,
                                                         LONG* lpdwComPortNumber) {
    return Traced("FT_GetComPortNumber", Bus()->FT_GetComPortNumber(ftHandle, lpdwComPortNumber));
}
static_assert(std::is_same_v<decltype(&FT_GetComPortNumber), D2xxLibrary::GetComPortNumberFn>);
#endif

// The library is called through the loader's pointer types: a function that
// differs from them, in its convention above all, would unbalance the stack
// on i686 without a word.
static_assert(std::is_same_v<decltype(&FT_ListDevices), D2xxLibrary::ListDevicesFn>);
static_assert(std::is_same_v<decltype(&FT_Open), D2xxLibrary::OpenFn>);
static_assert(std::is_same_v<decltype(&FT_EE_Read), D2xxLibrary::EeReadFn>);
static_assert(std::is_same_v<decltype(&FT_Close), D2xxLibrary::CloseFn>);

#ifndef _WIN32
namespace {
// The pair FT_SetVIDPID was last told, as (vendor << 16) | product; 0: none.
DWORD customIds = 0;
} // namespace

// The vendor's Linux library sees one pair of ids besides the chip's own.
// The bus here lists all its devices whatever is set: the tests look at the
// pair the program asked for.
STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_SetVIDPID(DWORD dwVID, DWORD dwPID) {
    customIds = (dwVID & 0xFFFF) << 16 | (dwPID & 0xFFFF);
    return Traced("FT_SetVIDPID", FT_OK);
}
static_assert(std::is_same_v<decltype(&FT_SetVIDPID), D2xxLibrary::SetVidPidFn>);

STANDIN_EXPORT DWORD KorvelStandInCustomIds() {
    return customIds;
}

// For the tests: the bus behind the five functions, and a fresh demo bus.
STANDIN_EXPORT SimulatedBus* KorvelStandInBus() {
    return OwnBus().get();
}

STANDIN_EXPORT void KorvelStandInReset() {
    OwnBus() = MakeDemoBus();
}
#endif
