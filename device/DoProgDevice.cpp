#include "device/DoProgDevice.h"

#include "device/HandleGuard.h"
#include "device/SerNumUSB.h"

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

FT_STATUS ReadIdentity(D2xxApi& d2xx, MessageSink& messages, std::int32_t index,
                       DeviceIdentity& identity) {
    FT_PROGRAM_DATA data;
    ProgramDataBuffers buffers;
    // No header: only the identifiers and strings are wanted back.
    PrepareProgramData(data, buffers);

    HandleGuard device(d2xx);
    FT_STATUS status = device.Open(index);
    if (status != FT_OK) {
        messages.ShowMessage(ProgramMessages::OpenForRead);
        return status;
    }
    status = d2xx.FT_EE_Read(device.Handle(), &data);
    if (status != FT_OK) {
        messages.ShowMessage(ProgramMessages::Read);
        return status;
    }
    identity.VendorId = data.VendorId;
    identity.ProductId = data.ProductId;
    identity.Manufacturer = BufferText(buffers.Manufacturer);
    identity.Description = BufferText(buffers.Description);
    identity.SerialNumber = BufferText(buffers.SerialNumber);
    return FT_OK;
}

} // namespace

const FT_PROGRAM_DATA DefaultProgramData = MakeDefaultProgramData();

std::uint16_t MaxPowerFor(std::uint16_t productId) {
    return productId == 0xE37C || productId == 0xE3B0 ? 250 : 100;
}

FT_STATUS ProgramDevice(D2xxApi& d2xx, MessageSink& messages, std::int32_t deviceIndex) {
    DeviceIdentity identity;
    FT_STATUS status = ReadIdentity(d2xx, messages, deviceIndex, identity);
    if (status != FT_OK)
        return status;

    // An index from a stale list can name another maker's device now;
    // writing the family's configuration into it would ruin it.
    if (!IsSupportedDevice(identity.VendorId, identity.ProductId)) {
        messages.ShowMessage(ProgramMessages::NotFamilyDevice);
        return StaleDeviceStatus;
    }

    FT_PROGRAM_DATA data = DefaultProgramData;
    ProgramDataBuffers buffers{};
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
    data.MaxPower = MaxPowerFor(identity.ProductId);
    data.PnP = 1;
    data.SelfPowered = 0;
    data.RemoteWakeup = 1;

    HandleGuard device(d2xx);
    status = device.Open(deviceIndex);
    if (status != FT_OK) {
        messages.ShowMessage(ProgramMessages::OpenForWrite);
        return status;
    }
    status = d2xx.FT_EE_Program(device.Handle(), &data);
    if (status != FT_OK)
        messages.ShowMessage(ProgramMessages::Write);
    return status;
}
