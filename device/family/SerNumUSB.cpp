#include "device/family/SerNumUSB.h"

#include <algorithm>

bool IsSupportedDevice(std::uint16_t vendorId, std::uint16_t productId) {
    return vendorId == SupportedVendorId &&
           std::find(SupportedProductIds.begin(), SupportedProductIds.end(), productId) !=
               SupportedProductIds.end();
}

bool MayBeFamilyDevice(std::uint16_t vendorId, std::uint16_t productId) {
    return IsSupportedDevice(vendorId, productId) ||
           (vendorId == SupportedVendorId &&
            (productId == Ft232rDefaultProductId || productId == ErasedProductId));
}

std::uint16_t GetSerialBase(std::uint16_t productId) {
    for (const auto& entry : SerialBaseTable)
        if (entry.ProductId == productId)
            return entry.SerialBase;
    return 0;
}

std::string PadWithZeros(std::string text, int width) {
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

std::string FormatSerialNumber(std::string_view rawSerial, int base) {
    if (rawSerial.size() != 8)
        return "000-00-0000";
    // c(i) numbers the characters from 1, as the family's format does.
    auto c = [&](int i) {
        return static_cast<unsigned>(static_cast<unsigned char>(rawSerial[i - 1]));
    };
    std::string result = PadWithZeros(std::to_string(base + static_cast<int>(c(3))), 3);
    result += '-';
    result += PadWithZeros(std::to_string(c(4) & 0x7Fu), 2);
    result += '-';
    // Each nibble n stores the digit n - 1, hence the offset 47 rather than '0'.
    for (int i = 6; i <= 8; ++i) {
        result += static_cast<char>(47 + (c(i) >> 4));
        result += static_cast<char>(47 + (c(i) & 0x0Fu));
    }
    return result;
}
