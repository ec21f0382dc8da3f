#pragma once
#include "device/d2xx/BackendInsight.h"
#include "device/d2xx/D2xxApi.h"
#include "device/d2xx/UnopenedDevice.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // same after the device is enumerated again there, from the library's
    // device info list built anew: only then does it name the handle.
    DevicePlace PlaceOf(FT_HANDLE handle) const;
    // The library's device info list, built once for the opens of a scan
    // that follow its device count, so that each device's place is found
    // without a list of its own.  Nothing where the backend tells places
    // itself.
    void TakeInfoList() const;
    // The place of the device open on the handle at `index`: on the library,
    // where the taken list names a device at that index with the ids and
    // serial number the device on the handle reports (FT_GetDeviceInfo),
    // that device's location id.  Where another device is there (one was
    // plugged in or out since the list was built) or the library cannot
    // say, from the list built anew, which is then taken for the opens
    // after this one.  As PlaceOf where no list was taken.
    DevicePlace PlaceOf(FT_HANDLE handle, std::int32_t index) const;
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
    // On the vendor's library, which keeps a bad checksum to itself and
    // answers a read of such an EEPROM with the FT232R's defaults
    // (0403:6001, its default strings and no serial number): where the
    // record and buffers a read on the handle just filled hold exactly
    // those, the chip's words are read one by one (FT_ReadEE).  Where they
    // hold a checksum that fails and the family's ids (or a family device's
    // whose product id was erased), as a write cut short leaves them, the
    // record and buffers are filled from them as a backend that drives the
    // chip fills them, and the identity they hold is returned, its strings
    // whole.  None for every other chip, where the library cannot read the
    // words, and on a backend that tells checksums itself: nothing is read
    // then.
    // The EEPROM's words on the handle as they are, whatever they decode
    // to: the backend's, from the read just made, or word by word through
    // FT_ReadEE.  None where neither tells them.
    std::optional<Ft232rImage> ImageRead(FT_HANDLE handle) const;
    std::optional<DeviceIdentity> ReadCutShortWrite(FT_HANDLE handle, FT_PROGRAM_DATA& data,
                                                    ProgramDataBuffers& buffers,
                                                    Ft232rImage* words = nullptr) const;
    // The backend's answer, or "COM5" from FT_GetComPortNumber; empty when
    // the device has none or it cannot be told.
    std::string SerialPortOf(FT_HANDLE handle) const;
    // The backend's answer, or the ids, description and serial number
    // FT_GetDeviceInfo reports from the device's enumeration.
    RunningConfig RunningConfigOf(FT_HANDLE handle) const;
    // The backend's answer; the vendor's library does not say when a cycle
    // is over: false there.
    bool CycleOverInPlace(FT_HANDLE handle) const {
        return insight_ != nullptr && insight_->CycleOverInPlace(handle);
    }
    // Why the open just refused at `index` was refused, and what is known
    // of the device without opening it: the backend's answer, or the
    // library's device info list (the one taken, else built anew), where a
    // program holds the device (FT_FLAGS_OPENED).  None where nothing tells
    // why.
    std::optional<UnopenedDevice> OpenRefused(std::int32_t index) const;

private:
    // One device of the library's device info list.
    struct Listed {
        DWORD Flags = 0;
        DWORD Id = 0;
        DWORD Location = 0;
        std::string SerialNumber;
        std::string Description;
        FT_HANDLE Handle = nullptr;
    };
    // The list built anew; none where the library has none.
    std::optional<std::vector<Listed>> BuildInfoList() const;
    DevicePlace PlaceInListAnew(FT_HANDLE handle) const;

    D2xxApi& d2xx_;
    const BackendInsight* insight_;
    // Whether the library has the device info list: asked the first time
    // it matters, as asking builds the list anew.
    mutable std::optional<bool> libraryPlaces_;
    // The list TakeInfoList took, or the last one built since.
    mutable std::optional<std::vector<Listed>> infoList_;
};
