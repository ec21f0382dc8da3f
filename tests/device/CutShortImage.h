#pragma once
#include "device/backends/DemoBus.h"
#include "device/eeprom/Ft232rEeprom.h"

#include <algorithm>
#include <cstring>
#include <string>

// A family device as an older programmer left it: the same identity, its
// strings laid out four bytes further on than a rewrite puts them, so that
// a write cut short in the strings leaves them a mix of both layouts.  Its
// write is cut short after `cutAtWord` words.
inline SimulatedDevice CutShortDevice(const std::string& serial, int cutAtWord) {
    const DeviceConfig config =
        MakeDeviceConfig(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", serial);
    SimulatedDevice device = MakeSimulatedDevice(config);
    Ft232rImage& image = device.Eeprom;
    std::size_t end = Ft232rStringsOffset;
    for (const std::size_t at : {std::size_t{0x0E}, std::size_t{0x10}, std::size_t{0x12}})
        end = std::max(end, static_cast<std::size_t>(image[at] & 0x7F) + image[at + 1]);
    std::memmove(&image[Ft232rStringsOffset + 4], &image[Ft232rStringsOffset],
                 end - Ft232rStringsOffset);
    std::fill(image.begin() + Ft232rStringsOffset, image.begin() + Ft232rStringsOffset + 4, 0);
    for (const std::size_t at : {std::size_t{0x0E}, std::size_t{0x10}, std::size_t{0x12}})
        image[at] = static_cast<std::uint8_t>(image[at] + 4);
    const std::uint16_t checksum = Ft232rChecksum(image);
    image[Ft232rChecksumOffset] = static_cast<std::uint8_t>(checksum & 0xFF);
    image[Ft232rChecksumOffset + 1] = static_cast<std::uint8_t>(checksum >> 8);
    device.Running = image;
    device.CutsWriteAtWord = cutAtWord;
    return device;
}
