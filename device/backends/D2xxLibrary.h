#pragma once
#include "device/d2xx/D2xxApi.h"

#include <memory>
#include <string>

// The vendor's D2XX library, loaded at run time: ftd2xx.dll through
// LoadLibraryEx on Windows (the program's folder, then the system folder
// where the vendor's driver installs it; not the current folder, not PATH),
// libftd2xx.so through the dynamic loader's normal search elsewhere
// (LD_LIBRARY_PATH, then the system's library folders).
// The calls go to the library unchanged, record included.
class D2xxLibrary : public D2xxApi {
public:
#ifdef _WIN32
    static constexpr const char* DefaultName = "ftd2xx.dll";
#else
    static constexpr const char* DefaultName = "libftd2xx.so";
#endif

    // Loads the library and resolves the five functions it cannot do
    // without, FT_GetDeviceInfo, FT_CyclePort, FT_ReadEE and the pair
    // FT_CreateDeviceInfoList and FT_GetDeviceInfoDetail where it exports
    // them, and on Windows
    // FT_GetComPortNumber where it exports it.  Elsewhere, where it exports
    // FT_SetVIDPID, it is asked to see 0403:0000 too: the ids of a family
    // device whose product id a driver erased (on Windows the chip maker's
    // driver does not take such a device at all, so the library never sees
    // it there).  On failure returns
    // null and sets `error` to a text for the user (UTF-8) that names the
    // library and, when that is what is missing, the function.
    static std::unique_ptr<D2xxLibrary> Load(const std::string& name, std::string& error);

    ~D2xxLibrary() override;
    D2xxLibrary(const D2xxLibrary&) = delete;
    D2xxLibrary& operator=(const D2xxLibrary&) = delete;

    FT_STATUS FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) override;
    FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* pHandle) override;
    FT_STATUS FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) override;
    FT_STATUS FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) override;
    FT_STATUS FT_Close(FT_HANDLE ftHandle) override;
    // FT_NOT_SUPPORTED, without a call, from a library that lacks it.
    FT_STATUS FT_GetDeviceInfo(FT_HANDLE ftHandle, FT_DEVICE* lpftDevice, DWORD* lpdwID,
                               char* SerialNumber, char* Description, void* Dummy) override;
    // FT_NOT_SUPPORTED, without a call, wherever the library lacks it (on
    // Linux always: a COM number means nothing there).
    FT_STATUS FT_GetComPortNumber(FT_HANDLE ftHandle, LONG* lpdwComPortNumber) override;
    // FT_NOT_SUPPORTED, without a call, from a library that lacks it.
    FT_STATUS FT_CyclePort(FT_HANDLE ftHandle) override;
    // FT_NOT_SUPPORTED, without a call, from a library that lacks it.
    FT_STATUS FT_ReadEE(FT_HANDLE ftHandle, DWORD dwWordOffset, LPWORD lpwValue) override;
    // Both FT_NOT_SUPPORTED, without a call, from a library that lacks
    // either of them.
    FT_STATUS FT_CreateDeviceInfoList(DWORD* lpdwNumDevs) override;
    FT_STATUS FT_GetDeviceInfoDetail(DWORD dwIndex, DWORD* lpdwFlags, DWORD* lpdwType,
                                     DWORD* lpdwID, DWORD* lpdwLocId, void* lpSerialNumber,
                                     void* lpDescription, FT_HANDLE* pftHandle) override;

    // The library's functions as the loader calls them: stdcall on 32-bit
    // Windows, as the vendor builds them there.
    using ListDevicesFn = FT_STATUS(KV_D2XX_API*)(void*, void*, DWORD);
    using OpenFn = FT_STATUS(KV_D2XX_API*)(int, FT_HANDLE*);
    using EeReadFn = FT_STATUS(KV_D2XX_API*)(FT_HANDLE, PFT_PROGRAM_DATA);
    using EeProgramFn = FT_STATUS(KV_D2XX_API*)(FT_HANDLE, PFT_PROGRAM_DATA);
    using CloseFn = FT_STATUS(KV_D2XX_API*)(FT_HANDLE);
    using GetDeviceInfoFn = FT_STATUS(KV_D2XX_API*)(FT_HANDLE, FT_DEVICE*, DWORD*, char*, char*,
                                                    void*);
    using GetComPortNumberFn = FT_STATUS(KV_D2XX_API*)(FT_HANDLE, LONG*);
    using CyclePortFn = FT_STATUS(KV_D2XX_API*)(FT_HANDLE);
    using ReadEeFn = FT_STATUS(KV_D2XX_API*)(FT_HANDLE, DWORD, LPWORD);
    using CreateDeviceInfoListFn = FT_STATUS(KV_D2XX_API*)(DWORD*);
    using GetDeviceInfoDetailFn = FT_STATUS(KV_D2XX_API*)(DWORD, DWORD*, DWORD*, DWORD*, DWORD*,
                                                          void*, void*, FT_HANDLE*);
    using SetVidPidFn = FT_STATUS(KV_D2XX_API*)(DWORD, DWORD);

private:
    explicit D2xxLibrary(void* module) : module_(module) {}

    void* module_; // HMODULE on Windows, a dlopen handle elsewhere
    ListDevicesFn listDevices_ = nullptr;
    OpenFn open_ = nullptr;
    EeReadFn eeRead_ = nullptr;
    EeProgramFn eeProgram_ = nullptr;
    CloseFn close_ = nullptr;
    GetDeviceInfoFn getDeviceInfo_ = nullptr;       // null: not exported
    GetComPortNumberFn getComPortNumber_ = nullptr; // null: not exported, or not Windows
    CyclePortFn cyclePort_ = nullptr;               // null: not exported
    ReadEeFn readEe_ = nullptr;                     // null: not exported
    // Both null unless both are exported.
    CreateDeviceInfoListFn createDeviceInfoList_ = nullptr;
    GetDeviceInfoDetailFn getDeviceInfoDetail_ = nullptr;
};
