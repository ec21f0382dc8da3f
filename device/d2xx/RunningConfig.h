#pragma once
#include <cstdint>
#include <optional>
#include <string>

// What a device runs with: the configuration it was enumerated with, which
// an FT232R loaded from its EEPROM then and keeps until it is enumerated
// again.  Each field is known or not, as the backend can tell it without
// sending the device anything.
struct RunningConfig {
    std::optional<std::uint16_t> VendorId;
    std::optional<std::uint16_t> ProductId;
    std::optional<std::string> Description;
    // Empty when the device reports no serial number.
    std::optional<std::string> SerialNumber;
    std::optional<std::uint16_t> MaxPower; // mA
    std::optional<bool> SelfPowered;
    std::optional<bool> RemoteWakeup;
};
