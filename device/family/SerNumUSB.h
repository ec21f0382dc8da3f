#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Which USB devices belong to the Korvel family, and how a family device's
// stored serial number is shown to the user.

constexpr std::uint16_t SupportedVendorId = 0x0403;

constexpr std::array<std::uint16_t, 9> SupportedProductIds = {
    0xE37C, 0xE3B1, 0xE37D, 0xE3B0, 0xE378, 0xE37E, 0xE37F, 0xE3B2, 0xE3B3,
};

struct SerialBaseEntry {
    std::uint16_t ProductId;
    std::uint16_t SerialBase;
};

constexpr std::array<SerialBaseEntry, 9> SerialBaseTable = {{
    {0xE378, 928},
    {0xE37C, 872},
    {0xE37D, 60},
    {0xE37E, 830},
    {0xE37F, 850},
    {0xE3B0, 918},
    {0xE3B1, 46},
    {0xE3B2, 860},
    {0xE3B3, 840},
}};

bool IsSupportedDevice(std::uint16_t vendorId, std::uint16_t productId);

// The length of every serial number of the family.
constexpr std::size_t FamilySerialLength = 8;

// An FT232R's ids when its EEPROM does not check out (and a fresh chip's),
// and the product id a driver of 2014 wrote into counterfeit chips.
constexpr std::uint16_t Ft232rDefaultProductId = 0x6001;
// The strings such a chip enumerates with; it has no serial number then.
constexpr const char* Ft232rDefaultManufacturer = "FTDI";
constexpr const char* Ft232rDefaultDescription = "FT232R USB UART";
constexpr std::uint16_t ErasedProductId = 0x0000;

// Whether a device answering with these ids may be one of the family's: its
// own ids, or an FT232R's default ones, or a product id erased.
bool MayBeFamilyDevice(std::uint16_t vendorId, std::uint16_t productId);

// 0 for a product id outside the family.
std::uint16_t GetSerialBase(std::uint16_t productId);

// Puts "0"s in front until the text is at least `width` long; never cuts.
std::string PadWithZeros(std::string text, int width);

// The display form "BBB-DD-NNNNNN" of an 8-character raw serial; any other
// length gives "000-00-0000".  The raw serial is bytes of the device's code
// page, taken as unsigned codes.
std::string FormatSerialNumber(std::string_view rawSerial, int base);
