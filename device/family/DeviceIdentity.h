#pragma once
#include <cstdint>
#include <string>

// What a rewrite keeps of the device between its read and its write, and
// puts back: what the technician could not get back once lost.
struct DeviceIdentity {
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    std::string Manufacturer;
    std::string Description;
    std::string SerialNumber;

    bool operator==(const DeviceIdentity&) const = default;
};
