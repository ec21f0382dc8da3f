#pragma once
#include "device/D2xxApi.h"
#include "device/DeviceState.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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
    std::string Place; // where the device was found (BackendInsight); empty when unknown
    DeviceState State; // its stored configuration against the one a rewrite writes
    std::string Port;  // its serial port (ttyUSB0, COM5); empty when unknown
    // Where it is plugged in, for the user (1-2.4); empty when unknown.
    std::string UsbPort;
};

struct ScanResult {
    bool Success = false;             // false only when the device count could not be had
    std::uint32_t DeviceCount = 0;    // every device the library sees, family or not
    std::vector<DeviceEntry> Entries; // ascending device index
    // Where the devices were that were read and found not to be the
    // family's (another maker's FT232R, say), when the backend can tell.
    std::vector<std::string> ForeignPlaces;
    // Why the devices counted but not listed are not: read and found to be
    // another product's, not opened (another program holds it, or the user
    // has no rights to it), opened but not read.  A device met twice in a
    // shifting scan is in none of them.
    // Where every device counted is, listed or not, where the backend tells
    // places (empty otherwise).
    std::vector<std::string> AttachedPlaces;
    bool PlacesTold = false;
    std::uint32_t Foreign = 0;
    std::uint32_t NotOpened = 0;
    std::uint32_t NotRead = 0;
    // Whether the scan met a device at a second index: one plugged in
    // during the scan moves the devices after it up an index, so that one
    // of them is met twice and the last is never reached.  A scan after it
    // lists what this one missed.
    bool IndexesShifted = false;
};

// Counts the attached devices, reads each one's EEPROM and keeps the
// family's.  A device that cannot be opened or read is passed over.  Where
// the backend tells places, each entry records where its device was found,
// and a device already met in this scan is not listed again.
ScanResult ScanDevices(D2xxApi& d2xx);

// Whether two entries carry the same ids and serial number: the same
// device, or its twin.
bool SameIdentity(const DeviceEntry& a, const DeviceEntry& b);

// Where a listed device is among `entries`: the one entry with its ids and
// serial number, and with its place too when `byPlace`.  None when no
// entry fits, or when two do: twins with no place to tell them apart.
std::optional<std::size_t> FindEntry(const std::vector<DeviceEntry>& entries,
                                     const DeviceEntry& device, bool byPlace);

// The same, for a refresh after devices were plugged in or out: where the
// backend tells places, a device still at the place where `previous` read
// it keeps what was read there, without a read of its EEPROM.  Every device
// is still opened, so one that another program took since drops out as at
// a full scan, and one that could not be opened or read before is tried
// again.  Where the backend does not tell places, a full scan.
ScanResult ScanDevices(D2xxApi& d2xx, const ScanResult& previous);
