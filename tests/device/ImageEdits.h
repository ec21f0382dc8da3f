#pragma once
#include "device/eeprom/Ft232rEeprom.h"

#include <cstddef>
#include <cstdint>

// Stores the checksum that the image's contents call for.
inline void FixChecksum(Ft232rImage& image) {
    const std::uint16_t sum = Ft232rChecksum(image);
    image[Ft232rChecksumOffset] = static_cast<std::uint8_t>(sum);
    image[Ft232rChecksumOffset + 1] = static_cast<std::uint8_t>(sum >> 8);
}

// Changes one byte of an FT232R image and keeps its checksum valid, as a
// chip that stored a write wrong but whole would hold it.
inline void SetImageByte(Ft232rImage& image, std::size_t offset, std::uint8_t value) {
    image[offset] = value;
    FixChecksum(image);
}
