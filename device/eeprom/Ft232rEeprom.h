#pragma once
#include "device/eeprom/DeviceConfig.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The FT232R's internal EEPROM, 128 bytes, and what a version-2 record
// means in it.  Pure data conversion: no I/O.
//
// Layout (byte offsets; words are little-endian):
//   0x00  bit 0 chip type (set: FT245R), bit 1 external oscillator,
//         bit 2 high-drive I/O, bit 3 driver (set: D2XX, clear: VCP)
//   0x01  endpoint size
//   0x02  vendor id            0x04  product id      0x06  device release
//   0x08  USB attributes: bit 7 always set, bit 6 self-powered, bit 5 remote wake-up
//   0x09  maximum power in units of 2 mA
//   0x0A  bit 2 suspend pull-downs, bit 3 serial number enabled
//   0x0B  inversions: TXD RXD RTS CTS DTR DSR DCD RI, bit 0 to bit 7
//   0x0E/0x0F, 0x10/0x11, 0x12/0x13  manufacturer, product, serial:
//         descriptor offset (with bit 7 set) and descriptor length in bytes
//   0x14  CBUS0 (low nibble), CBUS1 (high)   0x15  CBUS2, CBUS3   0x16  CBUS4
//   0x18… string descriptors (length, 0x03, UTF-16LE), then the user area
//   0x7E  checksum over the words 0x00…0x7C
// Every other byte and bit belongs to the chip or to the user area, and an
// encoding keeps it as it found it.

constexpr std::size_t Ft232rEepromSize = 128;
using Ft232rImage = std::array<std::uint8_t, Ft232rEepromSize>;

// Where the string descriptors begin, and the chip's limits on them.
constexpr std::size_t Ft232rStringsOffset = 0x18;
constexpr std::size_t Ft232rChecksumOffset = 0x7E;
constexpr std::size_t Ft232rMaxStringChars = 46; // manufacturer, product and serial together
constexpr std::size_t Ft232rMaxSerialChars = 15;
constexpr unsigned Ft232rMaxPower = 500; // mA, the most USB allows
constexpr unsigned Ft232rMaxCbus = FT_232R_CBUS_BITBANG_RD;

enum class Ft232rEepromError {
    None,
    Blank,          // every byte 0xFF: never programmed
    BadChecksum,    // the checksum word does not match the contents
    BadString,      // a string pointer or descriptor that does not fit the image
    StringsTooLong, // more than Ft232rMaxStringChars together
    SerialTooLong,  // more than Ft232rMaxSerialChars
    BadMaxPower,    // more than Ft232rMaxPower
    BadCbus,        // a CBUS selector the chip does not have
};

// A short English text for logs and test output.
const char* DescribeFt232rEepromError(Ft232rEepromError error);

// What an encoding may change.  A record without the version-2 header does
// not carry the FT232R options, so only the common fields are written then.
enum class Ft232rFields { All, CommonOnly };

// The checksum the image should hold at Ft232rChecksumOffset.
std::uint16_t Ft232rChecksum(const Ft232rImage& image);

// Whether the image holds the checksum its contents call for.
bool Ft232rChecksumHolds(const Ft232rImage& image);

// Whether a decoding insists on the checksum.  A write that stops half-way
// leaves an image whose checksum fails although its identity is whole;
// reading such an image is what lets the device be rewritten again.
enum class Ft232rChecksumRule { Require, Ignore };

// Reads the image into `config`: identifiers, strings, power and wake-up,
// and every FT232R option of the record; the other fields of the record
// are zero.  The FT232R stores no manufacturer ID code, so that string is
// empty, and no plug-and-play switch, so PnP reads as 1.  String
// characters are UTF-16 code units; each becomes one 8-bit character, and
// one above 0xFF becomes '?'.  With Ft232rChecksumRule::Ignore a checksum
// that does not match is no failure; the string descriptors must still be
// whole.  On failure `config` is left alone.
Ft232rEepromError DecodeFt232rImage(const Ft232rImage& image, DeviceConfig& config,
                                    Ft232rChecksumRule rule = Ft232rChecksumRule::Require);

// Whether strings of these lengths (8-bit characters, each stored as one
// UTF-16 unit) fit the chip's string area: None, SerialTooLong or
// StringsTooLong.
Ft232rEepromError CheckFt232rStrings(std::size_t manufacturer, std::size_t description,
                                     std::size_t serialNumber);

// Writes `config` into `image`, the device's current contents, and sets the
// checksum.  The strings go one after another from Ft232rStringsOffset,
// each 8-bit character as one UTF-16 code unit, except that a string equal
// to what the image's own descriptor for it decodes to keeps that
// descriptor's units (so a unit above 0xFF, decoded as '?', is never
// replaced by a '?'); the manufacturer ID code and PnP are not stored.  Bytes and bits not listed
// above keep their values, and so does every byte after the strings.  On failure the image is left
// alone.
Ft232rEepromError EncodeFt232rImage(const DeviceConfig& config, Ft232rImage& image,
                                    Ft232rFields fields = Ft232rFields::All);

// An image as a new chip carries it: the given configuration on top of the
// FT232R's fixed bytes (device release 0x0600, everything else zero).
// Throws std::invalid_argument when the configuration does not fit.
Ft232rImage MakeFt232rImage(const DeviceConfig& config);
