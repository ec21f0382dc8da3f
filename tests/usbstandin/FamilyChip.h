#pragma once
#include "device/backends/DemoBus.h"
#include "tests/usbstandin/StandInUsb.h"

#include <cstdint>
#include <string>

// An FT232R on the stand-in bus at port `port` of bus 1, its EEPROM holding
// `config`, enumerated with it.
inline StandInUsb::Device ChipHolding(std::uint8_t port, const DeviceConfig& config) {
    StandInUsb::Device d;
    d.ProductId = config.Data.ProductId;
    d.Ports = {port};
    d.Address = static_cast<std::uint8_t>(10 + port);
    const Ft232rImage image = MakeFt232rImage(config);
    for (std::size_t w = 0; w < d.Words.size(); ++w)
        d.Words[w] = static_cast<std::uint16_t>(image[2 * w] | image[2 * w + 1] << 8);
    StandInUsb::Enumerate(d);
    return d;
}

// An FT232R on the stand-in bus at port `port` of bus 1, its EEPROM holding
// a configuration as the family's production leaves it, enumerated with it.
inline StandInUsb::Device FamilyChip(std::uint8_t port, std::uint16_t productId,
                                     const std::string& description,
                                     const std::string& serial = "KV000123") {
    return ChipHolding(port, MakeDeviceConfig(0x0403, productId, "Korvel", description, serial));
}

// A family FT232R that holds the rewrite's configuration but for its CBUS
// pins, which no descriptor shows: its rewrite changes nothing it is
// enumerated with, so the reset after it leaves it at its address.
inline StandInUsb::Device SameDescriptorsChip(std::uint8_t port, std::uint16_t productId,
                                              const std::string& description,
                                              const std::string& serial = "KV000123") {
    DeviceConfig config = MakeRewrittenConfig(0x0403, productId, "Korvel", description, serial);
    config.Data.Cbus0 = FT_232R_CBUS_TXDEN;
    config.Data.Cbus1 = FT_232R_CBUS_PWRON;
    return ChipHolding(port, config);
}

// A family FT232R whose product id a driver erased: its EEPROM holds
// product id 0, its strings and serial number intact, with a checksum that
// holds, so that it enumerates as 0403:0000.
inline StandInUsb::Device ErasedFamilyChip(std::uint8_t port, const std::string& description,
                                           const std::string& serial = "KV000123") {
    return FamilyChip(port, 0x0000, description, serial);
}
