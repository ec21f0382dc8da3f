#include "device/d2xx/DeviceAccess.h"

#include "device/eeprom/Ft232rRecord.h"
#include "device/family/SerNumUSB.h"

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

std::optional<std::vector<DeviceAccess::Listed>> DeviceAccess::BuildInfoList() const {
    DWORD count = 0;
    libraryPlaces_ = d2xx_.FT_CreateDeviceInfoList(&count) == FT_OK;
    if (!*libraryPlaces_)
        return std::nullopt;
    std::vector<Listed> list(count);
    for (DWORD i = 0; i < count; ++i) {
        DWORD type = 0;
        char serial[DeviceInfoSerialSize] = {};
        char description[DeviceInfoDescriptionSize] = {};
        Listed& device = list[i];
        // An entry the library does not give stays empty: no place, and
        // no identity that any device on a handle would match.
        if (d2xx_.FT_GetDeviceInfoDetail(i, &device.Flags, &type, &device.Id, &device.Location,
                                         serial, description, &device.Handle) != FT_OK) {
            device = Listed{};
            continue;
        }
        device.SerialNumber = BufferText(serial);
        device.Description = BufferText(description);
    }
    return list;
}

DevicePlace DeviceAccess::PlaceOf(FT_HANDLE handle) const {
    if (insight_ != nullptr)
        return insight_->PlaceOf(handle);
    if (handle == nullptr || libraryPlaces_ == false)
        return {};
    // The list is built anew, so that it names the device on the handle now,
    // as far as the device; a library without it tells no places.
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

void DeviceAccess::TakeInfoList() const {
    if (insight_ == nullptr && libraryPlaces_ != false)
        infoList_ = BuildInfoList();
}

// A list built whole, where it names the handle: taken for the opens after
// this one.
DevicePlace DeviceAccess::PlaceInListAnew(FT_HANDLE handle) const {
    infoList_ = BuildInfoList();
    if (!infoList_)
        return {};
    for (const Listed& device : *infoList_)
        if (device.Handle == handle)
            return DevicePlace::AtLocation(device.Location);
    return {};
}

DevicePlace DeviceAccess::PlaceOf(FT_HANDLE handle, std::int32_t index) const {
    if (insight_ != nullptr || handle == nullptr || !infoList_)
        return PlaceOf(handle);
    if (index < 0 || static_cast<std::size_t>(index) >= infoList_->size())
        return PlaceInListAnew(handle);
    // The library opens by the index of its list, so the entry there is the
    // device on the handle while the bus stays as it was listed.  A device
    // plugged in or out since moves the others to other indexes, where
    // another device's ids and serial number show it.
    const Listed& listed = (*infoList_)[static_cast<std::size_t>(index)];
    FT_DEVICE type = FT_DEVICE_UNKNOWN;
    DWORD id = 0;
    char serial[DeviceInfoSerialSize] = {};
    char description[DeviceInfoDescriptionSize] = {};
    if (listed.Location == 0 ||
        d2xx_.FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr) != FT_OK ||
        id != listed.Id || BufferText(serial) != listed.SerialNumber ||
        BufferText(description) != listed.Description)
        return PlaceInListAnew(handle);
    return DevicePlace::AtLocation(listed.Location);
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

std::optional<Ft232rImage> DeviceAccess::ImageRead(FT_HANDLE handle) const {
    Ft232rImage image{};
    if (insight_ != nullptr)
        return insight_->ImageRead(handle, image) ? std::optional(image) : std::nullopt;
    for (std::size_t word = 0; word < Ft232rEepromSize / 2; ++word) {
        WORD value = 0;
        if (d2xx_.FT_ReadEE(handle, static_cast<DWORD>(word), &value) != FT_OK)
            return std::nullopt;
        image[2 * word] = static_cast<std::uint8_t>(value & 0xFF);
        image[2 * word + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return image;
}

std::optional<DeviceIdentity> DeviceAccess::ReadCutShortWrite(FT_HANDLE handle,
                                                              FT_PROGRAM_DATA& data,
                                                              ProgramDataBuffers& buffers,
                                                              Ft232rImage* words) const {
    if (insight_ != nullptr || data.VendorId != SupportedVendorId ||
        data.ProductId != Ft232rDefaultProductId ||
        BufferText(buffers.Manufacturer) != Ft232rDefaultManufacturer ||
        BufferText(buffers.Description) != Ft232rDefaultDescription ||
        !BufferText(buffers.SerialNumber).empty())
        return std::nullopt;
    const std::optional<Ft232rImage> read = ImageRead(handle);
    if (!read)
        return std::nullopt;
    const Ft232rImage& image = *read;
    if (words != nullptr)
        *words = image;
    // A chip whose EEPROM checks out holds the defaults it answered with:
    // another maker's.
    DeviceConfig stored;
    if (Ft232rChecksumHolds(image) ||
        DecodeFt232rImage(image, stored, Ft232rChecksumRule::Ignore) != Ft232rEepromError::None)
        return std::nullopt;
    const std::uint16_t vendor = stored.Data.VendorId, product = stored.Data.ProductId;
    const bool erased = vendor == SupportedVendorId && product == ErasedProductId &&
                        stored.SerialNumber.size() == FamilySerialLength;
    if (!IsSupportedDevice(vendor, product) && !erased)
        return std::nullopt;
    // Nothing of the defaults' options stays in the record: of an EEPROM
    // that does not check out only the identity is known.
    const bool header = HasVersion2Header(data);
    PrepareProgramData(data, buffers);
    if (header)
        SetProgramDataHeader(data);
    if (ReadProgramData(image, data) != FT_OK)
        return std::nullopt;
    return DeviceIdentity{vendor, product, stored.Manufacturer, stored.Description,
                          stored.SerialNumber};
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
    const auto heldAt = [&] {
        return infoList_ && static_cast<std::size_t>(index) < infoList_->size() &&
               ((*infoList_)[static_cast<std::size_t>(index)].Flags & FT_FLAGS_OPENED) != 0 &&
               (*infoList_)[static_cast<std::size_t>(index)].Handle == nullptr;
    };
    // A list taken before the open may be from before a program took the
    // device: built anew then.
    if (!heldAt())
        infoList_ = BuildInfoList();
    if (!heldAt())
        return std::nullopt;
    const Listed& listed = (*infoList_)[static_cast<std::size_t>(index)];
    // The library has no word on rights: a device it lists as opened is
    // held by a program, the only refusal it tells.
    device.Why = DeviceReach::HeldElsewhere;
    device.IdsKnown = listed.Id != 0;
    device.VendorId = static_cast<std::uint16_t>(listed.Id >> 16);
    device.ProductId = static_cast<std::uint16_t>(listed.Id & 0xFFFF);
    device.Place = DevicePlace::AtLocation(listed.Location);
    // The library leaves them empty for a device another program holds,
    // on most systems; where it gives them, they are what it enumerated.
    device.SerialNumber = listed.SerialNumber;
    device.Description = listed.Description;
    return device;
}
