#include "device/family/SerNumUSB.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint16_t productId = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    const std::string_view raw(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string text = FormatSerialNumber(raw, GetSerialBase(productId));
    if (text.size() < 11 || text.size() > 15)
        __builtin_trap();
    return 0;
}
