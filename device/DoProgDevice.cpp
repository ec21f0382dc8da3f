#include "device/DoProgDevice.h"

#include "device/DevicePlaces.h"
#include "device/DeviceState.h"
#include "device/HandleGuard.h"
#include "device/SerNumUSB.h"
#include "device/eeprom/Ft232rEeprom.h"

namespace {

FT_PROGRAM_DATA MakeDefaultProgramData() {
    FT_PROGRAM_DATA d{};
    d.Signature1 = ProgramDataSignature1;
    d.Signature2 = ProgramDataSignature2;
    d.Version = ProgramDataVersion;
    // FT232B extensions
    d.USBVersion = 0x0110;
    // FT2232 extensions stay 0, USBVersion5 included.
    // FT232R extensions
    d.UseExtOsc = 0;
    d.HighDriveIOs = 0;
    d.EndpointSize = 64;
    d.PullDownEnableR = 0;
    d.SerNumEnableR = 1;
    d.Cbus0 = FT_232R_CBUS_TXLED;
    d.Cbus1 = FT_232R_CBUS_RXLED;
    d.Cbus2 = FT_232R_CBUS_TXDEN;
    d.Cbus3 = FT_232R_CBUS_PWRON;
    d.Cbus4 = FT_232R_CBUS_SLEEP;
    d.RIsD2XX = 0;
    return d;
}

// The identity of the device on an open handle.  A string that the record
// can only carry cut fails the read: written back, it would shorten the
// device's identity for good.  So do strings that each fit their buffers
// but together overflow the chip's string area: no write could put them
// back, and the read is where to say so, before anything is written.
FT_STATUS ReadIdentityOn(D2xxApi& d2xx, FT_HANDLE handle, DeviceIdentity& identity) {
    FT_PROGRAM_DATA data;
    ProgramDataBuffers buffers;
    // No header: only the identifiers and strings are wanted back.
    PrepareProgramData(data, buffers);
    const FT_STATUS status = d2xx.FT_EE_Read(handle, &data);
    if (status != FT_OK)
        return status;
    if (!d2xx.ReadStringsWhole(handle))
        return FT_EEPROM_READ_FAILED;
    identity.VendorId = data.VendorId;
    identity.ProductId = data.ProductId;
    identity.Manufacturer = BufferText(buffers.Manufacturer);
    identity.Description = BufferText(buffers.Description);
    identity.SerialNumber = BufferText(buffers.SerialNumber);
    if (CheckFt232rStrings(identity.Manufacturer.size(), identity.Description.size(),
                           identity.SerialNumber.size()) != Ft232rEepromError::None)
        return FT_EEPROM_READ_FAILED;
    return FT_OK;
}

// Where the device on the handle is plugged in, where the backend can tell;
// empty otherwise.
std::string PlaceOn(const D2xxApi& d2xx, FT_HANDLE handle) {
    const DevicePlaces* places = d2xx.Places();
    return places != nullptr ? places->PlaceOf(handle) : std::string();
}

// Whether the device on the handle is at the place the rewrite read its
// device at; where the backend cannot tell places, nothing to compare.
bool AtPlaceRead(const D2xxApi& d2xx, FT_HANDLE handle, const std::string& placeRead) {
    return d2xx.Places() == nullptr || PlaceOn(d2xx, handle) == placeRead;
}

FT_STATUS ReadIdentity(D2xxApi& d2xx, MessageSink& messages, std::int32_t index,
                       DeviceIdentity& identity, std::string& place) {
    HandleGuard device(d2xx);
    FT_STATUS status = device.Open(index);
    if (status != FT_OK) {
        messages.ShowMessage(ProgramMessages::OpenForRead);
        return status;
    }
    place = PlaceOn(d2xx, device.Handle());
    status = ReadIdentityOn(d2xx, device.Handle(), identity);
    if (status != FT_OK) {
        device.Close();
        messages.ShowMessage(ProgramMessages::Read);
    }
    return status;
}

// Whether the device on the write's handle is the one whose identity was
// read: the index names whatever device has that place now, another one
// once a device was plugged in or out in between.  Where the backend can
// tell places, the device must be at the place it was read at: two
// devices can carry the same identity.  The ids, serial number and
// description the library reports settle the rest where they all match
// (an empty serial number tells nothing).  Otherwise (no such call, or
// another answer, as from a chip whose EEPROM does not check out and which
// enumerated with the defaults) the identity on the handle is read and
// must match whole.
bool IsDeviceRead(D2xxApi& d2xx, FT_HANDLE handle, const DeviceIdentity& identity,
                  const std::string& placeRead) {
    if (!AtPlaceRead(d2xx, handle, placeRead))
        return false;
    FT_DEVICE type = 0;
    DWORD id = 0;
    char serial[DeviceInfoSerialSize] = {};
    char description[DeviceInfoDescriptionSize] = {};
    if (!identity.SerialNumber.empty() &&
        d2xx.FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr) == FT_OK &&
        id == (static_cast<DWORD>(identity.VendorId) << 16 | identity.ProductId) &&
        BufferText(serial) == identity.SerialNumber &&
        BufferText(description) == identity.Description)
        return true;
    DeviceIdentity now;
    return ReadIdentityOn(d2xx, handle, now) == FT_OK && now == identity;
}

// A write the backend refused before its first word: the device could not
// be had for writing (an interface it could not claim, a preparation the
// chip did not take), so nothing was written.
bool RefusedBeforeWriting(FT_STATUS status) {
    return status == FT_DEVICE_NOT_OPENED || status == FT_DEVICE_NOT_OPENED_FOR_WRITE;
}

// The record a rewrite writes: the template, with the device's identity
// put back into the routine's own buffers.
void BuildProgramData(const DeviceIdentity& identity, FT_PROGRAM_DATA& data,
                      ProgramDataBuffers& buffers) {
    // The settings the list checks a device against, so the two agree.
    data = RequiredSettings(identity.ProductId);
    buffers = ProgramDataBuffers{};
    data.Manufacturer = buffers.Manufacturer;
    data.ManufacturerId = buffers.ManufacturerId;
    data.Description = buffers.Description;
    data.SerialNumber = buffers.SerialNumber;
    SetProgramDataHeader(data);
    data.VendorId = identity.VendorId;
    data.ProductId = identity.ProductId;
    CopyToBuffer(buffers.Manufacturer, identity.Manufacturer);
    CopyToBuffer(buffers.ManufacturerId, ManufacturerIdCode);
    CopyToBuffer(buffers.Description, identity.Description);
    CopyToBuffer(buffers.SerialNumber, identity.SerialNumber);
}

// `putBack` tells whether the backend could leave the device as it found
// it, which it says in the close's status.  A message waits for the close:
// while it is shown, the program runs events that may scan the devices,
// and a device held by the write would count as held by another program.
FT_STATUS WriteProgramData(D2xxApi& d2xx, MessageSink& messages, std::int32_t index,
                           const DeviceIdentity& identity, const std::string& placeRead,
                           FT_PROGRAM_DATA& data, bool& putBack) {
    HandleGuard device(d2xx);
    FT_STATUS status = device.Open(index);
    if (status != FT_OK) {
        messages.ShowMessage(ProgramMessages::OpenForWrite);
        return status;
    }
    if (!IsDeviceRead(d2xx, device.Handle(), identity, placeRead)) {
        device.Close();
        messages.ShowMessage(ProgramMessages::StaleList);
        return StaleDeviceStatus;
    }
    status = d2xx.FT_EE_Program(device.Handle(), &data);
    putBack = device.Close() == FT_OK;
    if (status != FT_OK)
        messages.ShowMessage(RefusedBeforeWriting(status) ? ProgramMessages::OpenForWrite
                                                          : ProgramMessages::Write);
    return status;
}

// A library's success only says the write was sent: some chips acknowledge
// writes and keep nothing, or keep them wrong.  Only the device read back
// in a fresh open shows what it holds.
FT_STATUS VerifyWritten(D2xxApi& d2xx, MessageSink& messages, std::int32_t index,
                        const std::string& placeRead, const FT_PROGRAM_DATA& written,
                        const ProgramDataBuffers& writtenBuffers) {
    FT_PROGRAM_DATA read;
    ProgramDataBuffers readBuffers;
    PrepareProgramData(read, readBuffers);
    // With the header the library fills in the FT232R options too.
    SetProgramDataHeader(read);
    bool readBack = false;
    {
        HandleGuard device(d2xx);
        // Another device at the index by now tells nothing of this one.
        readBack = device.Open(index) == FT_OK && AtPlaceRead(d2xx, device.Handle(), placeRead) &&
                   d2xx.FT_EE_Read(device.Handle(), &read) == FT_OK;
    }
    if (!readBack) {
        messages.ShowMessage(ProgramMessages::VerifyRead);
        return UnverifiedWriteStatus;
    }
    if (!StoredAsWritten(written, writtenBuffers, read, readBuffers)) {
        messages.ShowMessage(ProgramMessages::VerifyMismatch);
        return UnverifiedWriteStatus;
    }
    return FT_OK;
}

// Whether the device read is the one the list row was made from: its ids
// and serial number, and its place where both the scan and the backend
// could tell it.
bool SameDevice(const D2xxApi& d2xx, const DeviceIdentity& now, const std::string& place,
                const DeviceEntry& listed) {
    return now.VendorId == listed.VendorId && now.ProductId == listed.ProductId &&
           now.SerialNumber == listed.SerialNumber &&
           (listed.Place.empty() || d2xx.Places() == nullptr || place == listed.Place);
}

FT_STATUS Rewrite(D2xxApi& d2xx, MessageSink& messages, std::int32_t deviceIndex,
                  const DeviceEntry* listed) {
    DeviceIdentity identity;
    std::string place;
    FT_STATUS status = ReadIdentity(d2xx, messages, deviceIndex, identity, place);
    if (status != FT_OK)
        return status;

    // An index from a stale list can name another device now: another
    // maker's, which the family's configuration would ruin, or another
    // family device, which the user did not choose.
    if (!IsSupportedDevice(identity.VendorId, identity.ProductId) ||
        (listed != nullptr && !SameDevice(d2xx, identity, place, *listed))) {
        messages.ShowMessage(ProgramMessages::StaleList);
        return StaleDeviceStatus;
    }

    FT_PROGRAM_DATA data;
    ProgramDataBuffers buffers;
    BuildProgramData(identity, data, buffers);
    bool putBack = true;
    status = WriteProgramData(d2xx, messages, deviceIndex, identity, place, data, putBack);
    if (status != FT_OK)
        return status;
    status = VerifyWritten(d2xx, messages, deviceIndex, place, data, buffers);
    // The EEPROM holds what it should; the chip keeps the write's settings
    // until it is plugged in again.
    if (status == FT_OK && !putBack)
        messages.ShowMessage(ProgramMessages::Replug);
    return status;
}

} // namespace

const FT_PROGRAM_DATA DefaultProgramData = MakeDefaultProgramData();

std::uint16_t MaxPowerFor(std::uint16_t productId) {
    return productId == 0xE37C || productId == 0xE3B0 ? 250 : 100;
}

FT_STATUS ProgramDevice(D2xxApi& d2xx, MessageSink& messages, std::int32_t deviceIndex) {
    return Rewrite(d2xx, messages, deviceIndex, nullptr);
}

FT_STATUS ProgramDevice(D2xxApi& d2xx, MessageSink& messages, const DeviceEntry& listed) {
    return Rewrite(d2xx, messages, listed.DeviceIndex, &listed);
}
