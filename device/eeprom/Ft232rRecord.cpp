#include "device/eeprom/Ft232rRecord.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr std::size_t ManufacturerSize = sizeof(ProgramDataBuffers::Manufacturer);
constexpr std::size_t ManufacturerIdSize = sizeof(ProgramDataBuffers::ManufacturerId);
constexpr std::size_t DescriptionSize = sizeof(ProgramDataBuffers::Description);
constexpr std::size_t SerialNumberSize = sizeof(ProgramDataBuffers::SerialNumber);

void PutString(char* target, std::size_t size, const std::string& text) {
    if (target == nullptr)
        return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

// The text up to its NUL, or nothing when no NUL comes within `size` bytes.
std::optional<std::string> TerminatedString(const char* source, std::size_t size) {
    if (source == nullptr)
        return std::string();
    const std::size_t n = ::strnlen(source, size);
    if (n == size)
        return std::nullopt;
    return std::string(source, n);
}

std::string CutString(const char* source, std::size_t size) {
    if (source == nullptr)
        return {};
    return std::string(source, ::strnlen(source, size - 1));
}

// Copies the fields a library owns in the record: those before the
// extensions always, the extensions only for a version-2 header.
void CopyOwnedFields(const FT_PROGRAM_DATA& from, FT_PROGRAM_DATA& to, bool withExtensions) {
    to.VendorId = from.VendorId;
    to.ProductId = from.ProductId;
    to.MaxPower = from.MaxPower;
    to.PnP = from.PnP;
    to.SelfPowered = from.SelfPowered;
    to.RemoteWakeup = from.RemoteWakeup;
    if (withExtensions)
        std::memcpy(reinterpret_cast<unsigned char*>(&to) + ProgramDataExtensionsOffset,
                    reinterpret_cast<const unsigned char*>(&from) + ProgramDataExtensionsOffset,
                    ProgramDataExtensionsEnd - ProgramDataExtensionsOffset);
}

} // namespace

FT_STATUS ReadProgramData(const Ft232rImage& image, FT_PROGRAM_DATA& data) {
    DeviceConfig stored;
    // A bad checksum alone does not stop the read: a device whose rewrite
    // stopped half-way must still be listed so that it can be rewritten.
    const bool damaged = !Ft232rChecksumHolds(image);
    switch (DecodeFt232rImage(image, stored, Ft232rChecksumRule::Ignore)) {
    case Ft232rEepromError::None:
        break;
    case Ft232rEepromError::Blank:
        return FT_EEPROM_NOT_PROGRAMMED;
    default:
        return FT_EEPROM_READ_FAILED;
    }
    // Of a damaged image only the identity is handed out: its options cannot
    // be trusted, and the chip does not use them either.  So the read-back
    // of a write that left a bad checksum never passes for the
    // configuration written.
    if (damaged) {
        data.VendorId = stored.Data.VendorId;
        data.ProductId = stored.Data.ProductId;
    } else {
        CopyOwnedFields(stored.Data, data, HasVersion2Header(data));
    }
    PutString(data.Manufacturer, ManufacturerSize, stored.Manufacturer);
    PutString(data.ManufacturerId, ManufacturerIdSize, stored.ManufacturerId);
    PutString(data.Description, DescriptionSize, stored.Description);
    PutString(data.SerialNumber, SerialNumberSize, stored.SerialNumber);
    return FT_OK;
}

FT_STATUS ReadDeviceInfo(const Ft232rImage& image, FT_DEVICE* type, DWORD* id, char* serialNumber,
                         char* description) {
    static_assert(SerialNumberSize == DeviceInfoSerialSize);
    static_assert(DescriptionSize == DeviceInfoDescriptionSize);
    FT_PROGRAM_DATA data;
    ProgramDataBuffers buffers;
    PrepareProgramData(data, buffers);
    const FT_STATUS status = ReadProgramData(image, data);
    if (status != FT_OK)
        return status;
    if (type != nullptr)
        *type = FT_DEVICE_232R;
    if (id != nullptr)
        *id = static_cast<DWORD>(data.VendorId) << 16 | data.ProductId;
    if (serialNumber != nullptr)
        std::memcpy(serialNumber, buffers.SerialNumber, SerialNumberSize);
    if (description != nullptr)
        std::memcpy(description, buffers.Description, DescriptionSize);
    return FT_OK;
}

FT_STATUS ProgramImage(const FT_PROGRAM_DATA& data, Ft232rImage& image) {
    const auto manufacturer = TerminatedString(data.Manufacturer, ManufacturerSize);
    const auto description = TerminatedString(data.Description, DescriptionSize);
    const auto serialNumber = TerminatedString(data.SerialNumber, SerialNumberSize);
    if (!manufacturer || !description || !serialNumber)
        return FT_INVALID_PARAMETER;

    DeviceConfig config;
    const bool version2 = HasVersion2Header(data);
    CopyOwnedFields(data, config.Data, version2);
    config.Manufacturer = *manufacturer;
    config.Description = *description;
    config.SerialNumber = *serialNumber;
    const Ft232rEepromError error =
        EncodeFt232rImage(config, image, version2 ? Ft232rFields::All : Ft232rFields::CommonOnly);
    return error == Ft232rEepromError::None ? FT_OK : FT_INVALID_PARAMETER;
}

DeviceConfig ConfigFromProgramData(const FT_PROGRAM_DATA& data) {
    DeviceConfig config;
    config.Data = data;
    config.Data.Manufacturer = config.Data.ManufacturerId = nullptr;
    config.Data.Description = config.Data.SerialNumber = nullptr;
    config.Manufacturer = CutString(data.Manufacturer, ManufacturerSize);
    config.ManufacturerId = CutString(data.ManufacturerId, ManufacturerIdSize);
    config.Description = CutString(data.Description, DescriptionSize);
    config.SerialNumber = CutString(data.SerialNumber, SerialNumberSize);
    return config;
}
