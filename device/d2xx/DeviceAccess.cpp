#include "device/d2xx/DeviceAccess.h"

DeviceAccess::DeviceAccess(D2xxApi& d2xx) : d2xx_(d2xx), insight_(BackendInsight::Of(d2xx)) {}

bool DeviceAccess::TellsPlaces() const {
    if (insight_ != nullptr)
        return true;
    if (!libraryPlaces_) {
        DWORD count = 0;
        libraryPlaces_ = d2xx_.FT_CreateDeviceInfoList(&count) == FT_OK;
    }
    return *libraryPlaces_;
}

DevicePlace DeviceAccess::PlaceOf(FT_HANDLE handle) const {
    if (insight_ != nullptr)
        return insight_->PlaceOf(handle);
    if (handle == nullptr || libraryPlaces_ == false)
        return {};
    // The list is built anew, so that it names the device on the handle now;
    // a library without it tells no places.
    DWORD count = 0;
    libraryPlaces_ = d2xx_.FT_CreateDeviceInfoList(&count) == FT_OK;
    if (!*libraryPlaces_)
        return {};
    for (DWORD i = 0; i < count; ++i) {
        DWORD flags = 0, type = 0, id = 0, location = 0;
        char serial[DeviceInfoSerialSize] = {};
        char description[DeviceInfoDescriptionSize] = {};
        FT_HANDLE open = nullptr;
        if (d2xx_.FT_GetDeviceInfoDetail(i, &flags, &type, &id, &location, serial, description,
                                         &open) != FT_OK)
            continue;
        if (open == handle)
            return DevicePlace::AtLocation(location);
    }
    return {};
}

std::string DeviceAccess::UsbPortOf(FT_HANDLE handle) const {
    return insight_ != nullptr ? insight_->UsbPortOf(handle) : std::string();
}

namespace {

std::string CarriedOn(const std::string& cut, const std::string& whole) {
    return whole.size() > cut.size() && whole.compare(0, cut.size(), cut) == 0 ? whole : cut;
}

} // namespace

DeviceIdentity DeviceAccess::IdentityRead(FT_HANDLE handle, const FT_PROGRAM_DATA& data,
                                          const ProgramDataBuffers& buffers) const {
    DeviceIdentity identity;
    identity.VendorId = data.VendorId;
    identity.ProductId = data.ProductId;
    identity.Manufacturer = BufferText(buffers.Manufacturer);
    identity.Description = BufferText(buffers.Description);
    identity.SerialNumber = BufferText(buffers.SerialNumber);
    DeviceIdentity whole;
    if (insight_ == nullptr || !insight_->IdentityRead(handle, whole) ||
        whole.VendorId != identity.VendorId || whole.ProductId != identity.ProductId)
        return identity;
    identity.Manufacturer = CarriedOn(identity.Manufacturer, whole.Manufacturer);
    identity.Description = CarriedOn(identity.Description, whole.Description);
    identity.SerialNumber = CarriedOn(identity.SerialNumber, whole.SerialNumber);
    return identity;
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
    char serial[DeviceInfoSerialSize] = {};
    char description[DeviceInfoDescriptionSize] = {};
    RunningConfig config;
    if (d2xx_.FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr) != FT_OK)
        return config;
    config.VendorId = static_cast<std::uint16_t>(id >> 16);
    config.ProductId = static_cast<std::uint16_t>(id & 0xFFFF);
    config.SerialNumber = BufferText(serial);
    config.Description = BufferText(description);
    return config;
}

std::optional<UnopenedDevice> DeviceAccess::OpenRefused(std::int32_t index) const {
    UnopenedDevice device;
    if (insight_ != nullptr) {
        if (!insight_->OpenRefused(index, device))
            return std::nullopt;
        return device;
    }
    if (index < 0 || libraryPlaces_ == false)
        return std::nullopt;
    DWORD count = 0;
    libraryPlaces_ = d2xx_.FT_CreateDeviceInfoList(&count) == FT_OK;
    if (!*libraryPlaces_ || static_cast<DWORD>(index) >= count)
        return std::nullopt;
    DWORD flags = 0, type = 0, id = 0, location = 0;
    char serial[DeviceInfoSerialSize] = {};
    char description[DeviceInfoDescriptionSize] = {};
    FT_HANDLE open = nullptr;
    if (d2xx_.FT_GetDeviceInfoDetail(static_cast<DWORD>(index), &flags, &type, &id, &location,
                                     serial, description, &open) != FT_OK ||
        (flags & FT_FLAGS_OPENED) == 0 || open != nullptr)
        return std::nullopt;
    // The library has no word on rights: a device it lists as opened is
    // held by a program, the only refusal it tells.
    device.Why = DeviceReach::HeldElsewhere;
    device.IdsKnown = id != 0;
    device.VendorId = static_cast<std::uint16_t>(id >> 16);
    device.ProductId = static_cast<std::uint16_t>(id & 0xFFFF);
    device.Place = DevicePlace::AtLocation(location);
    // The library leaves them empty for a device another program holds,
    // on most systems; where it gives them, they are what it enumerated.
    device.SerialNumber = BufferText(serial);
    device.Description = BufferText(description);
    return device;
}
