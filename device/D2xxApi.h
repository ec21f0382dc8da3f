#pragma once
#include "device/ftd2xx.h"

#include <string>

class DevicePlaces;

// The D2XX calls the tool makes, with exactly the library's arguments, so
// the scan and the rewrite run unchanged on the vendor library, on libusb
// and on the simulated bus; and questions that only a backend reading the
// chip's EEPROM itself, or knowing the system's view of the device, can
// answer.
class D2xxApi {
public:
    virtual ~D2xxApi() = default;
    virtual FT_STATUS FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) = 0;
    virtual FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* pHandle) = 0;
    virtual FT_STATUS FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) = 0;
    virtual FT_STATUS FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) = 0;
    virtual FT_STATUS FT_Close(FT_HANDLE ftHandle) = 0;
    // The ids ((vendor << 16) | product) and the serial number (16 bytes)
    // and description (64 bytes) of the device on the handle.  Not every
    // library exports it: FT_NOT_SUPPORTED then.
    virtual FT_STATUS FT_GetDeviceInfo(FT_HANDLE ftHandle, FT_DEVICE* lpftDevice, DWORD* lpdwID,
                                       char* SerialNumber, char* Description, void* Dummy) = 0;

    // Not a D2XX call: whether the strings the last FT_EE_Read on the handle
    // put into the record are the device's strings whole.  They are not when
    // one holds a zero unit or is longer than its buffer takes, since the
    // record carries it cut.  The vendor's library cuts them where nobody
    // can see it, so its answer is always true.
    virtual bool ReadStringsWhole(FT_HANDLE ftHandle) = 0;

    // Not a D2XX call either: where the backend can tell where each device
    // is plugged in, what tells it; null where it cannot (the vendor's
    // library).
    virtual const DevicePlaces* Places() const { return nullptr; }

    // Not a D2XX call either: whether the last FT_EE_Read on the handle found the
    // EEPROM's checksum wrong, so that the record carries the identity only.
    // The vendor's library does not say: false.
    virtual bool ReadChecksumBad(FT_HANDLE ftHandle) = 0;

    // Not a D2XX call either: the serial port the system gave the device on the
    // handle ("ttyUSB0", "COM5"), where the backend can tell without sending
    // the device anything; empty where it cannot or there is none.
    virtual std::string SerialPortOf(FT_HANDLE ftHandle) = 0;
};
