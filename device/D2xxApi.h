#pragma once
#include "device/ftd2xx.h"

// The five D2XX calls the tool makes, with exactly the library's arguments,
// so the scan and the rewrite run unchanged on the vendor library, on
// libusb and on the simulated bus.
class D2xxApi {
public:
    virtual ~D2xxApi() = default;
    virtual FT_STATUS FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) = 0;
    virtual FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* pHandle) = 0;
    virtual FT_STATUS FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) = 0;
    virtual FT_STATUS FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) = 0;
    virtual FT_STATUS FT_Close(FT_HANDLE ftHandle) = 0;
};
