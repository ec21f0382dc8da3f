#pragma once
#include "device/d2xx/ftd2xx.h"

#include <string>

// A whole version-2 configuration with its strings held by value: what a
// simulated device stores, and what a program call handed over.  The
// record's own string pointers are always null here.
struct DeviceConfig {
    FT_PROGRAM_DATA Data{};
    std::string Manufacturer;
    std::string ManufacturerId;
    std::string Description;
    std::string SerialNumber;

    bool operator==(const DeviceConfig&) const = default;
};
