#pragma once
#include "device/d2xx/D2xxApi.h"
#include "device/eeprom/Ft232rEeprom.h"
#include "device/scan/DeviceEntry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A device at a known place whose EEPROM did not read whole or did not
// check out, with its words as they are: where a write to it was cut short,
// its words tell whether it is that device, and how far the write got.
struct DamagedDevice {
    std::int32_t DeviceIndex = 0;
    DevicePlace Place;
    std::string Port;
    std::string UsbPort;
    Ft232rImage Image{};
    // Listed among the entries (its identity decoded), or not (it did not).
    bool Listed = false;
};

struct ScanResult {
    bool Success = false;             // false only when the device count could not be had
    std::uint32_t DeviceCount = 0;    // every device the library sees, family or not
    std::vector<DeviceEntry> Entries; // ascending device index
    // Where the devices were that were read and found not to be the
    // family's (another maker's FT232R, say), when the backend can tell.
    std::vector<DevicePlace> ForeignPlaces;
    // Why the devices counted but not listed are not: read and found to be
    // another product's, not opened (another program holds it, or the user
    // has no rights to it), opened but not read.  A device met twice in a
    // shifting scan is in none of them.
    // Where every device counted is, listed or not, where the backend tells
    // places (empty otherwise).
    std::vector<DevicePlace> AttachedPlaces;
    bool PlacesTold = false;
    std::uint32_t Foreign = 0;
    std::uint32_t NotOpened = 0; // listed (DeviceState::NotOpened) or not
    std::uint32_t NotRead = 0;
    // Whether the scan met a device at a second index: one plugged in
    // during the scan moves the devices after it up an index, so that one
    // of them is met twice and the last is never reached.  A scan after it
    // lists what this one missed.
    bool IndexesShifted = false;
    // Devices at known places whose EEPROM is damaged, listed or not.
    std::vector<DamagedDevice> Damaged;
};

// Counts the attached devices, reads each one's EEPROM and keeps the
// family's, and the FT232R chips of the family whose product id was erased
// (DeviceState::ProductErased).  A device that cannot be opened is listed
// where the backend tells why (another program holds it, no rights) and its
// ids, told without opening it, may be the family's (DeviceState::Reach);
// it is counted in NotOpened all the same.  Other devices that cannot be
// opened or read are passed over.  Where
// the backend tells places, each entry records where its device was found,
// and a device already met in this scan is not listed again.
ScanResult ScanDevices(D2xxApi& d2xx);

// The same, for a refresh after devices were plugged in or out: where the
// backend tells places, a device still at the place where `previous` read
// it keeps what was read there, without a read of its EEPROM.  Every device
// is still opened, so one that another program took since drops out as at
// a full scan, and one that could not be opened or read before is tried
// again.  Where the backend does not tell places, a full scan.
ScanResult ScanDevices(D2xxApi& d2xx, const ScanResult& previous);
