#pragma once
#include "device/d2xx/ftd2xx.h"

// The D2XX calls the tool makes, with exactly the library's arguments, so
// the scan and the rewrite run unchanged on the vendor library, on libusb
// and on the simulated bus.  What a backend knows beyond these calls is
// BackendInsight's.
class D2xxApi {
public:
    virtual ~D2xxApi() = default;
    virtual FT_STATUS FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) = 0;
    virtual FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* pHandle) = 0;
    virtual FT_STATUS FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) = 0;
    virtual FT_STATUS FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) = 0;
    virtual FT_STATUS FT_Close(FT_HANDLE ftHandle) = 0;
    // One 16-bit word of the EEPROM of the device on the handle, at its
    // word offset (an FT232R's holds 64), as the chip stores it, whether its
    // checksum holds or not.  Not every library exports it: FT_NOT_SUPPORTED
    // then.
    virtual FT_STATUS FT_ReadEE(FT_HANDLE ftHandle, DWORD dwWordOffset, LPWORD lpwValue) = 0;
    // The ids ((vendor << 16) | product) and the serial number (16 bytes)
    // and description (64 bytes) of the device on the handle.  Not every
    // library exports it: FT_NOT_SUPPORTED then.
    virtual FT_STATUS FT_GetDeviceInfo(FT_HANDLE ftHandle, FT_DEVICE* lpftDevice, DWORD* lpdwID,
                                       char* SerialNumber, char* Description, void* Dummy) = 0;
    // The COM port number the system gave the device on the handle; -1 for
    // none.  Windows only, and not in every library: FT_NOT_SUPPORTED then.
    virtual FT_STATUS FT_GetComPortNumber(FT_HANDLE ftHandle, LONG* lpdwComPortNumber) = 0;
    // Makes the device on the handle leave the bus and be enumerated again,
    // which is when an FT232R loads its EEPROM; the handle is then only to
    // be closed.  Not every library exports it: FT_NOT_SUPPORTED then.
    virtual FT_STATUS FT_CyclePort(FT_HANDLE ftHandle) = 0;
    // The library's list of the attached devices, built anew: their number.
    // Not every library exports it: FT_NOT_SUPPORTED then, the default.
    virtual FT_STATUS FT_CreateDeviceInfoList(DWORD* lpdwNumDevs) {
        (void)lpdwNumDevs;
        return FT_NOT_SUPPORTED;
    }
    // One device of that list: its flags (FT_FLAGS_OPENED when a program
    // holds it), type, ids, location id (the USB port it sits in, the same
    // after the device is enumerated again there), serial number (16 bytes)
    // and description (64 bytes), and the handle this program has it open
    // on, if any.  FT_NOT_SUPPORTED where FT_CreateDeviceInfoList is.
    virtual FT_STATUS FT_GetDeviceInfoDetail(DWORD dwIndex, DWORD* lpdwFlags, DWORD* lpdwType,
                                             DWORD* lpdwID, DWORD* lpdwLocId, void* lpSerialNumber,
                                             void* lpDescription, FT_HANDLE* pftHandle) {
        (void)dwIndex, (void)lpdwFlags, (void)lpdwType, (void)lpdwID, (void)lpdwLocId;
        (void)lpSerialNumber, (void)lpDescription, (void)pftHandle;
        return FT_NOT_SUPPORTED;
    }
};
