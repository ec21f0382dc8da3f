#pragma once
#include "device/d2xx/BackendInsight.h"
#include "device/d2xx/D2xxApi.h"
#include "device/d2xx/UnopenedDevice.h"

#include <cstdint>
#include <optional>
#include <string>

// A backend as the scan and the rewrite use it: its D2XX calls, and what it
// knows beyond them where it offers that (BackendInsight), with what the
// vendor's library lets one know where it does not.  Both take the insight
// from here, so none of them can run without the checks it allows.
class DeviceAccess {
public:
    explicit DeviceAccess(D2xxApi& d2xx);

    D2xxApi& D2xx() const { return d2xx_; }
    // Whether the backend tells where each device is plugged in: one that
    // drives the chip itself, or a library with FT_CreateDeviceInfoList.
    bool TellsPlaces() const;

    // Empty where the backend does not tell places.  On the library, the
    // location id of the device this program has open on the handle, the
    // same after the device is enumerated again there.
    DevicePlace PlaceOf(FT_HANDLE handle) const;
    std::string UsbPortOf(FT_HANDLE handle) const;
    // Whether IdentityRead tells: the vendor's library cuts strings at
    // their first zero byte where nobody can see it.
    bool TellsWholeStrings() const { return insight_ != nullptr; }
    // The identity a read on the handle put into the record and buffers,
    // each string carried on whole where the backend read it whole and the
    // record holds it cut (at a zero byte, or at its buffer's end).  A
    // string the backend tells otherwise than the record starts it is
    // taken as the record has it: only the record's own bytes are known
    // to belong to this read.
    DeviceIdentity IdentityRead(FT_HANDLE handle, const FT_PROGRAM_DATA& data,
                                const ProgramDataBuffers& buffers) const;
    // The vendor's library does not say: false there.
    bool ReadChecksumBad(FT_HANDLE handle) const;
    // The backend's answer, or "COM5" from FT_GetComPortNumber; empty when
    // the device has none or it cannot be told.
    std::string SerialPortOf(FT_HANDLE handle) const;
    // The backend's answer, or the ids, description and serial number
    // FT_GetDeviceInfo reports from the device's enumeration.
    RunningConfig RunningConfigOf(FT_HANDLE handle) const;
    // Why the open just refused at `index` was refused, and what is known
    // of the device without opening it: the backend's answer, or the
    // library's device info list, where a program holds the device
    // (FT_FLAGS_OPENED).  None where nothing tells why.
    std::optional<UnopenedDevice> OpenRefused(std::int32_t index) const;

private:
    D2xxApi& d2xx_;
    const BackendInsight* insight_;
    // Whether the library has the device info list: asked the first time
    // it matters, as asking builds the list anew.
    mutable std::optional<bool> libraryPlaces_;
};
