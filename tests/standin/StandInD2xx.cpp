// A stand-in for the vendor's libftd2xx.so: the five D2XX functions with C
// linkage, answering over a simulated bus, so that the real loader, the
// record and the calling convention can be tested without the vendor's
// library or a device.  Starts on the demo bus.  Built a second time
// without FT_EE_Program, as a library that lacks a function.

#include "device/DemoBus.h"

#include <memory>

#if defined(__GNUC__)
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define STANDIN_EXPORT extern "C"
#endif

namespace {

std::unique_ptr<SimulatedBus>& Bus() {
    static std::unique_ptr<SimulatedBus> bus = MakeDemoBus();
    return bus;
}

} // namespace

STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) {
    return Bus()->FT_ListDevices(pArg1, pArg2, Flags);
}

STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_Open(int deviceNumber, FT_HANDLE* pHandle) {
    return Bus()->FT_Open(deviceNumber, pHandle);
}

STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    return Bus()->FT_EE_Read(ftHandle, pData);
}

#ifndef STANDIN_WITHOUT_EE_PROGRAM
STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    return Bus()->FT_EE_Program(ftHandle, pData);
}
#endif

STANDIN_EXPORT FT_STATUS KV_D2XX_API FT_Close(FT_HANDLE ftHandle) {
    return Bus()->FT_Close(ftHandle);
}

// For the tests: the bus behind the five functions, and a fresh demo bus.
STANDIN_EXPORT SimulatedBus* KorvelStandInBus() {
    return Bus().get();
}

STANDIN_EXPORT void KorvelStandInReset() {
    Bus() = MakeDemoBus();
}
