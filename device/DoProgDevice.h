#pragma once
#include "device/D2xxApi.h"
#include "device/DeviceScan.h"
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

    bool operator==(const DeviceIdentity&) const = default;
};

// Texts shown through the message sink, one per failing step.
namespace ProgramMessages {
constexpr const char* OpenForRead = "Ошибка открытия устройства для чтения!";
constexpr const char* Read = "Ошибка чтения данных из устройства!";
constexpr const char* OpenForWrite = "Ошибка открытия устройства для записи!";
constexpr const char* Write = "Ошибка записи новых данных в устройство!";
constexpr const char* StaleList =
    "Устройство с этим номером не то, что показано в списке: список устройств устарел. "
    "Обновите список (F5) и повторите перепрошивку.";
constexpr const char* VerifyRead =
    "Ошибка проверки записи: не удалось прочитать данные из устройства!";
constexpr const char* VerifyMismatch =
    "Ошибка проверки записи: данные в устройстве не совпадают с записанными! "
    "Возможно, устройство неисправно или поддельное.";
constexpr const char* Replug = "Устройство перепрошито, но его не удалось вернуть в обычный режим "
                               "работы. Отключите устройство и подключите его снова.";
} // namespace ProgramMessages

// Returned when the device now at the index is not the one the caller
// means: not a family device, not the device of the list row, or, at the
// write, not the device whose identity was read.
constexpr FT_STATUS StaleDeviceStatus = FT_DEVICE_NOT_FOUND;

// Returned when the library accepted the write but reading the device back
// did not show the new configuration, or could not be done.
constexpr FT_STATUS UnverifiedWriteStatus = FT_EEPROM_WRITE_FAILED;

// The power figure (mA) written for a product id.
std::uint16_t MaxPowerFor(std::uint16_t productId);

// Rewrites the EEPROM of the device at `deviceIndex` with the family's
// configuration, keeping its identity, then reads the device back.  A
// device that is not of the family is left alone, and so is one whose
// identity the record cannot carry whole or the chip cannot hold.  The
// write goes only to the device that was read: another one at the index
// by then is left alone, even one with the same identity where the
// backend tells places (D2xxApi::Places).
// Each failing step is shown through `messages` once; the result is FT_OK
// only when the device was read back holding what was written, else the
// failing step's status.  A write that the backend could not undo its
// preparation for is still FT_OK, with a message that asks for a replug.
FT_STATUS ProgramDevice(D2xxApi& d2xx, MessageSink& messages, std::int32_t deviceIndex);

// The same for the device a scan listed: the device now at its index must
// also have the ids and serial number the scan read, and be at the place
// where it was found when the scan and the backend tell places, so that a
// list gone stale cannot rewrite another family device.
FT_STATUS ProgramDevice(D2xxApi& d2xx, MessageSink& messages, const DeviceEntry& listed);
