#include "device/family/SerNumUSB.h"
#include "device/texts/DeviceText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The serial's two forms, from bytes a device chose: the family's display
// form of fixed length, and the text every window shows, bounded by the
// bytes given and with no control character left in it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint16_t productId = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    const std::string_view raw(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string text = FormatSerialNumber(raw, GetSerialBase(productId));
    if (text.size() < 11 || text.size() > 15)
        __builtin_trap();
    const std::string shown = DeviceText::SerialText(raw);
    if (shown.size() > 5 + 3 * raw.size())
        __builtin_trap();
    for (const char c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            __builtin_trap();
    return 0;
}
