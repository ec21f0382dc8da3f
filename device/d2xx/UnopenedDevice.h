#pragma once
#include "device/d2xx/DevicePlace.h"
#include "device/state/DeviceState.h"

#include <cstdint>
#include <string>

// What a backend tells of a device it could not open, without opening it
// and without sending it anything: why, where it is, and as much of its
// identity as the system keeps from its enumeration.  Empty strings are
// not known.
struct UnopenedDevice {
    DeviceReach Why = DeviceReach::HeldElsewhere;
    bool IdsKnown = false;
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    DevicePlace Place;
    std::string UsbPort;
    std::string SerialPort;
    // As the device was enumerated with them, in its 8-bit code page.
    std::string Description;
    std::string SerialNumber;
};
