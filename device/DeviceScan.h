#pragma once
#include "device/D2xxApi.h"

#include <cstdint>
#include <string>
#include <vector>

// One listed family device.  The description is the device's own bytes,
// in its 8-bit code page (Windows-1251).  The ids and the stored serial
// bytes are what the scan read, so that a rewrite can tell whether the
// device now at DeviceIndex is still this one.
struct DeviceEntry {
    std::string Description;
    std::string SerialText;
    std::int32_t DeviceIndex = 0;
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    std::string SerialNumber;
};

struct ScanResult {
    bool Success = false;             // false only when the device count could not be had
    std::uint32_t DeviceCount = 0;    // every device the library sees, family or not
    std::vector<DeviceEntry> Entries; // ascending device index
};

// Counts the attached devices, reads each one's EEPROM and keeps the
// family's.  A device that cannot be opened or read is passed over.
ScanResult ScanDevices(D2xxApi& d2xx);
