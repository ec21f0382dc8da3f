#include "device/backends/D2xxLibrary.h"

#include "device/family/SerNumUSB.h"
#include "device/texts/CoreTexts.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#ifdef _WIN32
void* OpenModule(const std::string& name, std::string& detail) {
    // Only the program's folder and the system folders: a library of that
    // name planted in the current folder or a folder along PATH must not be
    // run in place of the driver's.
    HMODULE module = ::LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr)
        detail = WindowsErrorCodeText(::GetLastError());
    return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* module, const char* symbol) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), symbol));
}

void CloseModule(void* module) {
    ::FreeLibrary(static_cast<HMODULE>(module));
}
#else
void* OpenModule(const std::string& name, std::string& detail) {
    void* module = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* text = ::dlerror();
        detail = text != nullptr ? text : "";
    }
    return module;
}

void* FindSymbol(void* module, const char* symbol) {
    return ::dlsym(module, symbol);
}

void CloseModule(void* module) {
    ::dlclose(module);
}
#endif

// Resolves one function; false, with the user's text in `error`, when the
// library lacks it.
template <typename Fn>
bool Resolve(void* module, const std::string& name, const char* symbol, Fn& fn,
             std::string& error) {
    void* address = FindSymbol(module, symbol);
    if (address == nullptr) {
        error = LibraryFunctionMissingText(name, symbol);
        return false;
    }
    fn = reinterpret_cast<Fn>(address);
    return true;
}

} // namespace

std::unique_ptr<D2xxLibrary> D2xxLibrary::Load(const std::string& name, std::string& error) {
    std::string detail;
    void* module = OpenModule(name, detail);
    if (module == nullptr) {
        error = LibraryNotLoadedText(name, detail);
        return nullptr;
    }
    std::unique_ptr<D2xxLibrary> library(new D2xxLibrary(module));
    if (!Resolve(module, name, "FT_ListDevices", library->listDevices_, error) ||
        !Resolve(module, name, "FT_Open", library->open_, error) ||
        !Resolve(module, name, "FT_EE_Read", library->eeRead_, error) ||
        !Resolve(module, name, "FT_EE_Program", library->eeProgram_, error) ||
        !Resolve(module, name, "FT_Close", library->close_, error))
        return nullptr;
    // Not in every version of the library; the rewrite reads the device
    // where it is missing.
    library->getDeviceInfo_ =
        reinterpret_cast<GetDeviceInfoFn>(FindSymbol(module, "FT_GetDeviceInfo"));
    // Not in every version either: without it a rewritten device keeps its
    // old configuration until it is plugged in again.
    library->cyclePort_ = reinterpret_cast<CyclePortFn>(FindSymbol(module, "FT_CyclePort"));
    // Nor this: without it a family device whose write was cut short, which
    // the library shows with the chip's defaults, cannot be told from
    // another maker's.
    library->readEe_ = reinterpret_cast<ReadEeFn>(FindSymbol(module, "FT_ReadEE"));
    // Not in every version either: without them the library tells no places.
    library->createDeviceInfoList_ =
        reinterpret_cast<CreateDeviceInfoListFn>(FindSymbol(module, "FT_CreateDeviceInfoList"));
    library->getDeviceInfoDetail_ =
        reinterpret_cast<GetDeviceInfoDetailFn>(FindSymbol(module, "FT_GetDeviceInfoDetail"));
    if (library->createDeviceInfoList_ == nullptr || library->getDeviceInfoDetail_ == nullptr) {
        library->createDeviceInfoList_ = nullptr;
        library->getDeviceInfoDetail_ = nullptr;
    }
#ifndef _WIN32
    // The library sees the chip's own ids and one pair it is told of: told
    // of 0403:0000, it lists family devices whose product id was erased,
    // which the scan reads and lists in their own state.
    if (const auto setVidPid = reinterpret_cast<SetVidPidFn>(FindSymbol(module, "FT_SetVIDPID")))
        setVidPid(SupportedVendorId, ErasedProductId);
#endif
#ifdef _WIN32
    // Windows only, and not in every version either; without it the list
    // shows no ports.
    library->getComPortNumber_ =
        reinterpret_cast<GetComPortNumberFn>(FindSymbol(module, "FT_GetComPortNumber"));
#endif
    return library;
}

D2xxLibrary::~D2xxLibrary() {
    CloseModule(module_);
}

FT_STATUS D2xxLibrary::FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) {
    return listDevices_(pArg1, pArg2, Flags);
}

FT_STATUS D2xxLibrary::FT_Open(int deviceNumber, FT_HANDLE* pHandle) {
    return open_(deviceNumber, pHandle);
}

FT_STATUS D2xxLibrary::FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    return eeRead_(ftHandle, pData);
}

FT_STATUS D2xxLibrary::FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    return eeProgram_(ftHandle, pData);
}

FT_STATUS D2xxLibrary::FT_Close(FT_HANDLE ftHandle) {
    return close_(ftHandle);
}

FT_STATUS D2xxLibrary::FT_GetDeviceInfo(FT_HANDLE ftHandle, FT_DEVICE* lpftDevice, DWORD* lpdwID,
                                        char* SerialNumber, char* Description, void* Dummy) {
    if (getDeviceInfo_ == nullptr)
        return FT_NOT_SUPPORTED;
    return getDeviceInfo_(ftHandle, lpftDevice, lpdwID, SerialNumber, Description, Dummy);
}

FT_STATUS D2xxLibrary::FT_GetComPortNumber(FT_HANDLE ftHandle, LONG* lpdwComPortNumber) {
    if (getComPortNumber_ == nullptr)
        return FT_NOT_SUPPORTED;
    return getComPortNumber_(ftHandle, lpdwComPortNumber);
}

FT_STATUS D2xxLibrary::FT_CyclePort(FT_HANDLE ftHandle) {
    if (cyclePort_ == nullptr)
        return FT_NOT_SUPPORTED;
    return cyclePort_(ftHandle);
}

FT_STATUS D2xxLibrary::FT_ReadEE(FT_HANDLE ftHandle, DWORD dwWordOffset, LPWORD lpwValue) {
    if (readEe_ == nullptr)
        return FT_NOT_SUPPORTED;
    return readEe_(ftHandle, dwWordOffset, lpwValue);
}

FT_STATUS D2xxLibrary::FT_CreateDeviceInfoList(DWORD* lpdwNumDevs) {
    if (createDeviceInfoList_ == nullptr)
        return FT_NOT_SUPPORTED;
    return createDeviceInfoList_(lpdwNumDevs);
}

FT_STATUS D2xxLibrary::FT_GetDeviceInfoDetail(DWORD dwIndex, DWORD* lpdwFlags, DWORD* lpdwType,
                                              DWORD* lpdwID, DWORD* lpdwLocId, void* lpSerialNumber,
                                              void* lpDescription, FT_HANDLE* pftHandle) {
    if (getDeviceInfoDetail_ == nullptr)
        return FT_NOT_SUPPORTED;
    return getDeviceInfoDetail_(dwIndex, lpdwFlags, lpdwType, lpdwID, lpdwLocId, lpSerialNumber,
                                lpDescription, pftHandle);
}
