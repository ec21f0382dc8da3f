#pragma once
#include "device/ftd2xx.h"

#include <string>

// What a backend can tell of an open device without sending it anything:
// where it is plugged in and the address the bus gave it.  A device found
// at the same place at two scans has not been unplugged in between, so a
// refresh may keep what the first scan read of it.
class DevicePlaces {
public:
    virtual ~DevicePlaces() = default;
    // The place of the device on an open handle, as a text two scans can
    // compare; empty when the handle is unknown or the device gone.
    virtual std::string PlaceOf(FT_HANDLE handle) const = 0;
    // Where the device on an open handle is plugged in, as the user finds
    // it: the USB port path ("1-2.4"); empty when unknown.
    virtual std::string UsbPortOf(FT_HANDLE handle) const = 0;
};
