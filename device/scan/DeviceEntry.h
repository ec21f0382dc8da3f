#pragma once
#include "device/d2xx/DevicePlace.h"
#include "device/state/DeviceState.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How the device account (DeviceAccount) knows a device for as long as it
// stays attached, across the new address its port cycle gives it; 0 for a
// device the account has not taken in.
using DeviceId = std::uint64_t;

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
    DevicePlace Place; // where the device was found; empty when unknown
    DeviceState State; // its stored configuration against the one a rewrite writes
    std::string Port;  // its serial port (ttyUSB0, COM5); empty when unknown
    // Where it is plugged in, for the user (1-2.4); empty when unknown.
    std::string UsbPort;
    DeviceId Id = 0;
    // The manufacturer string as read, whole where the backend reads it so:
    // with the ids, description and serial number, the identity a rewrite
    // writes back, and what ties an erased device to the family.  Empty for
    // a device that was not read.
    std::string Manufacturer;

    bool operator==(const DeviceEntry&) const = default;
};

// Whether two entries carry the same ids and serial number: the same
// device, or its twin.
bool SameIdentity(const DeviceEntry& a, const DeviceEntry& b);

// Where a listed device is among `entries`: the one entry with its ids and
// serial number, and with its place too when `byPlace`.  None when no
// entry fits, or when two do: twins with no place to tell them apart.
std::optional<std::size_t> FindEntry(const std::vector<DeviceEntry>& entries,
                                     const DeviceEntry& device, bool byPlace);
