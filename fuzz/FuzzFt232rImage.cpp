#include "device/eeprom/Ft232rEeprom.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// Input: a 128-byte image, optionally followed by one byte whose low bit
// asks for the checksum to be made right first, so that the fuzzer gets
// past the checksum to the string descriptors, and whose next bit decodes
// as a damaged device is read: whatever the checksum says.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < Ft232rEepromSize)
        return 0;
    // On the heap and exactly as large as an image, so that any read past
    // it is caught.
    auto image = std::make_unique<Ft232rImage>();
    std::memcpy(image->data(), data, Ft232rEepromSize);
    if (size > Ft232rEepromSize && (data[Ft232rEepromSize] & 1) != 0) {
        const std::uint16_t sum = Ft232rChecksum(*image);
        (*image)[Ft232rChecksumOffset] = static_cast<std::uint8_t>(sum & 0xFF);
        (*image)[Ft232rChecksumOffset + 1] = static_cast<std::uint8_t>(sum >> 8);
    }

    const bool damaged = size > Ft232rEepromSize && (data[Ft232rEepromSize] & 2) != 0;
    DeviceConfig config;
    if (DecodeFt232rImage(*image, config,
                          damaged ? Ft232rChecksumRule::Ignore : Ft232rChecksumRule::Require) !=
        Ft232rEepromError::None)
        return 0;
    // What decodes and can be written back must read back the same, with
    // a checksum that holds.
    auto again = std::make_unique<Ft232rImage>(*image);
    if (EncodeFt232rImage(config, *again) != Ft232rEepromError::None)
        return 0;
    DeviceConfig back;
    if (DecodeFt232rImage(*again, back) != Ft232rEepromError::None || !(back == config))
        __builtin_trap();
    return 0;
}
