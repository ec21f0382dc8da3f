/*
 * Answers questions about an open device from the backend's insight when there is one, and
 * otherwise from plain D2XX calls or a fixed default.
 */
#include "device/DeviceAccess.h"

std::string DeviceAccess::PlaceOf(FT_HANDLE handle) const {
    return insight_ != nullptr ? insight_->PlaceOf(handle) : std::string();
}

std::string DeviceAccess::UsbPortOf(FT_HANDLE handle) const {
    return insight_ != nullptr ? insight_->UsbPortOf(handle) : std::string();
}

bool DeviceAccess::ReadStringsWhole(FT_HANDLE handle) const {
    // Without insight, true means only that nothing reported a cut string.
    return insight_ == nullptr || insight_->ReadStringsWhole(handle);
}

bool DeviceAccess::ReadChecksumBad(FT_HANDLE handle) const {
    return insight_ != nullptr && insight_->ReadChecksumBad(handle);
}

std::string DeviceAccess::SerialPortOf(FT_HANDLE handle) const {
    if (insight_ != nullptr)
        return insight_->SerialPortOf(handle);
    // -1 is the library's word for a device without a COM port.
    LONG number = -1;
    if (d2xx_.FT_GetComPortNumber(handle, &number) != FT_OK || number <= 0)
        return {};
    return "COM" + std::to_string(number);
}

RunningConfig DeviceAccess::RunningConfigOf(FT_HANDLE handle) const {
    if (insight_ != nullptr)
        return insight_->RunningConfigOf(handle);
    FT_DEVICE type = 0;
    DWORD id = 0;
    // The call takes no buffer lengths, so these must hold the 16 and 64 bytes the library may
    // write.
    char serial[DeviceInfoSerialSize] = {};
    char description[DeviceInfoDescriptionSize] = {};
    RunningConfig config;
    // On failure the caller gets the record as constructed, with nothing from the device.
    if (d2xx_.FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr) != FT_OK)
        return config;
    // The vendor sits in the high half: 0x0403E378 gives 0x0403 here and 0xE378 below.
    config.VendorId = static_cast<std::uint16_t>(id >> 16);
    config.ProductId = static_cast<std::uint16_t>(id & 0xFFFF);
    config.SerialNumber = BufferText(serial);
    config.Description = BufferText(description);
    return config;
}
