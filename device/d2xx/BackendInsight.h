#pragma once
#include "device/d2xx/DevicePlace.h"
#include "device/d2xx/RunningConfig.h"
#include "device/d2xx/UnopenedDevice.h"
#include "device/d2xx/ftd2xx.h"
#include "device/eeprom/Ft232rEeprom.h"
#include "device/family/DeviceIdentity.h"

#include <cstdint>
#include <string>
#include <vector>

class D2xxApi;

// What a backend that drives the chip itself (libusb, the simulated bus)
// knows of an open device beyond the D2XX calls, without sending it
// anything more.  The vendor's library offers none of it: it cuts strings
// out of sight, keeps a bad checksum to itself and does not say where a
// device is plugged in.
class BackendInsight {
public:
    virtual ~BackendInsight() = default;

    // The insight of the backend behind `d2xx`; null where it offers none.
    static BackendInsight* Of(D2xxApi& d2xx);

    // The place of the device on an open handle: its socket and its bus
    // address there, so that a device enumerated again in the same socket
    // (a port cycle, a reset) keeps the socket and gets another address.
    // Empty when the handle is unknown or the device gone.
    virtual DevicePlace PlaceOf(FT_HANDLE handle) const = 0;
    // Where it is plugged in, as the user finds it: the USB port path
    // ("1-2.4"); empty when unknown.
    virtual std::string UsbPortOf(FT_HANDLE handle) const = 0;
    // The identity the last FT_EE_Read on the handle found, its strings
    // whole as the chip holds them: the record carries a string only up to
    // a zero unit and only as long as its buffer takes.  False when no read
    // on the handle decoded.
    virtual bool IdentityRead(FT_HANDLE handle, DeviceIdentity& identity) const = 0;
    // The EEPROM's words as the last FT_EE_Read on the handle read them,
    // whatever they decode to (a write cut short leaves words that may not
    // decode at all); false when no read on the handle reached them.
    virtual bool ImageRead(FT_HANDLE handle, Ft232rImage& image) const = 0;
    // Whether the last FT_EE_Read on the handle found the EEPROM's checksum
    // wrong, so that the record carries the identity only.
    virtual bool ReadChecksumBad(FT_HANDLE handle) const = 0;
    // The serial port the system gave the device ("ttyUSB0", "COM5");
    // empty when there is none.
    virtual std::string SerialPortOf(FT_HANDLE handle) const = 0;
    // What the device on the handle was enumerated with, as far as the
    // backend knows it without a transfer.
    virtual RunningConfig RunningConfigOf(FT_HANDLE handle) const = 0;
    // The place of every device the last FT_ListDevices counted, opened or
    // not (another program may hold it), without sending it anything.
    virtual std::vector<DevicePlace> AttachedPlaces() const = 0;
    // Whether the last FT_CyclePort on the handle is over as far as the
    // backend saw it: the device reset and back at its place, its address
    // kept (a reset that changed no descriptor), so that it is there to be
    // read at once.  False where the backend cannot tell when a cycle ends.
    virtual bool CycleOverInPlace(FT_HANDLE handle) const {
        (void)handle;
        return false;
    }
    // What the last FT_Open at `index` met, where that open was refused
    // because another program holds the device or the user has no rights
    // to it; false otherwise (the open succeeded, or failed for another
    // reason, such as a device gone).
    virtual bool OpenRefused(std::int32_t index, UnopenedDevice& device) const = 0;
};
