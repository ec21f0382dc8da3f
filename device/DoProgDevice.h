#pragma once
#include "device/D2xxApi.h"
#include "device/MessageSink.h"

#include <cstdint>
#include <string>

// Supplies every extension field of a rewritten device's configuration.
extern const FT_PROGRAM_DATA DefaultProgramData;

// Written into every rewritten device in place of what it held.
constexpr const char* ManufacturerIdCode = "KV";

// What a rewrite keeps of the device between its read and its write.
struct DeviceIdentity {
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    std::string Manufacturer;
    std::string Description;
    std::string SerialNumber;
};

// Texts shown through the message sink, one per failing step.
namespace ProgramMessages {
constexpr const char* OpenForRead = "Ошибка открытия устройства для чтения!";
constexpr const char* Read = "Ошибка чтения данных из устройства!";
constexpr const char* OpenForWrite = "Ошибка открытия устройства для записи!";
constexpr const char* Write = "Ошибка записи новых данных в устройство!";
constexpr const char* NotFamilyDevice =
    "Устройство с этим номером не относится к семейству Korvel: список устройств устарел. "
    "Обновите список (F5) и повторите перепрошивку.";
} // namespace ProgramMessages

// Returned when the device now at the index is not a family device.
constexpr FT_STATUS StaleDeviceStatus = FT_DEVICE_NOT_FOUND;

// The power figure (mA) written for a product id.
std::uint16_t MaxPowerFor(std::uint16_t productId);

// Rewrites the EEPROM of the device at `deviceIndex` with the family's
// configuration, keeping its identity.  Each failing step is shown through
// `messages` once; the result is FT_OK or the failing step's status.
FT_STATUS ProgramDevice(D2xxApi& d2xx, MessageSink& messages, std::int32_t deviceIndex);
