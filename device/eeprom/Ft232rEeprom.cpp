/*
 * Converts between a version-2 record with its strings and the byte image of an FT232R's EEPROM.
 * Decoding turns away a blank image, then by rule a failing checksum, then bad strings, and fills
 * a local record that reaches the caller once nothing can fail any more. Encoding checks the
 * record first, then lays its fields over a copy of the current image, which stays intact
 * meanwhile because the old descriptors are still read from it. The checksum comes last, since it
 * covers what the earlier steps wrote.
 */
#include "device/eeprom/Ft232rEeprom.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// Byte offsets.
constexpr std::size_t ChipOptions = 0x00;
constexpr std::size_t EndpointSize = 0x01;
constexpr std::size_t VendorId = 0x02;
constexpr std::size_t ProductId = 0x04;
constexpr std::size_t DeviceRelease = 0x06;
constexpr std::size_t Attributes = 0x08;
constexpr std::size_t MaxPowerUnits = 0x09;
constexpr std::size_t ChipConfig = 0x0A;
constexpr std::size_t Inversions = 0x0B;
// Each of the three pointers is the first byte of a pair: the descriptor's offset, then its length
// at the next byte.
constexpr std::size_t ManufacturerPointer = 0x0E;
constexpr std::size_t ProductPointer = 0x10;
constexpr std::size_t SerialPointer = 0x12;
constexpr std::size_t Cbus01 = 0x14;
constexpr std::size_t Cbus23 = 0x15;
constexpr std::size_t Cbus4 = 0x16;

// Bits of ChipOptions (bit 0, the chip type, is not the record's).
constexpr std::uint8_t ExternalOscillatorBit = 0x02;
constexpr std::uint8_t HighDriveBit = 0x04;
constexpr std::uint8_t D2xxDriverBit = 0x08;
// Bits of Attributes.
constexpr std::uint8_t SelfPoweredBit = 0x40;
constexpr std::uint8_t RemoteWakeupBit = 0x20;
// Bits of ChipConfig.
constexpr std::uint8_t PullDownBit = 0x04;
constexpr std::uint8_t SerialNumberBit = 0x08;
// A string pointer holds the descriptor's offset with this bit set.
constexpr std::uint8_t PointerFlag = 0x80;
constexpr std::uint8_t StringDescriptorType = 0x03;
constexpr unsigned MilliampsPerUnit = 2;

// Low byte first: bytes 0x34, 0x12 read as 0x1234. The offset may be at most 0x7E, as the byte
// after it is read too.
std::uint16_t Word(const Ft232rImage& image, std::size_t offset) {
    return static_cast<std::uint16_t>(image[offset] | image[offset + 1] << 8);
}

void PutWord(Ft232rImage& image, std::size_t offset, unsigned value) {
    image[offset] = static_cast<std::uint8_t>(value & 0xFF);
    image[offset + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

// `bit` is a mask, not a bit number. The byte's other bits pass through, which is how an encoding
// keeps those that are not the record's.
void PutBit(std::uint8_t& byte, std::uint8_t bit, bool on) {
    byte = static_cast<std::uint8_t>(on ? byte | bit : byte & ~bit);
}

UCHAR Flag(std::uint8_t byte, std::uint8_t bit) {
    return (byte & bit) != 0 ? 1 : 0;
}

// The UTF-16 code units of the descriptor whose pointer and length stand at
// `pointer`, or false when they do not describe a string descriptor inside
// the string area.
bool ReadUnits(const Ft232rImage& image, std::size_t pointer, std::u16string& units) {
    // Takes the length from the pointer pair and compares it with the descriptor's own length
    // byte. `units` stays as it was when the result is false.
    const std::size_t length = image[pointer + 1];
    if (length == 0) { // no descriptor at all
        units.clear();
        return true;
    }
    // The flag is stripped without being required: 0x98 and 0x18 both lead to offset 0x18.
    const std::size_t offset = image[pointer] & ~PointerFlag & 0xFF;
    // The order matters: the range tests come before the descriptor's bytes are looked at, so a
    // wild pointer never indexes outside the image. A descriptor may end right where the checksum
    // begins, and one of length 2 is a valid empty string.
    if (length < 2 || length % 2 != 0 || offset < Ft232rStringsOffset ||
        offset + length > Ft232rChecksumOffset || image[offset] != length ||
        image[offset + 1] != StringDescriptorType)
        return false;
    units.clear();
    for (std::size_t i = offset + 2; i < offset + length; i += 2)
        units += static_cast<char16_t>(Word(image, i));
    return true;
}

// The record's 8-bit view of a descriptor: a unit above 0xFF has no 8-bit
// character and reads as '?'.
std::string Narrow(const std::u16string& units) {
    // One character comes out for each unit, so the text's length equals the unit count: 0x00E9
    // becomes the byte 0xE9, 0x20AC becomes '?'. The length limits checked on the text therefore
    // hold for the units too.
    std::string text;
    for (char16_t unit : units)
        text += unit <= 0xFF ? static_cast<char>(unit) : '?';
    return text;
}

bool ReadString(const Ft232rImage& image, std::size_t pointer, std::string& text) {
    std::u16string units;
    if (!ReadUnits(image, pointer, units))
        return false;
    text = Narrow(units);
    return true;
}

// What a string is stored as.  When the text is the one the device's own
// descriptor reads as, the descriptor's units go back unchanged: a unit
// above 0xFF came back as '?', and writing the '?' would change the
// device's identity.
std::u16string UnitsToWrite(const Ft232rImage& current, std::size_t pointer,
                            const std::string& text) {
    std::u16string units;
    if (ReadUnits(current, pointer, units) && Narrow(units) == text)
        return units;
    // ReadUnits may have filled `units` with the old, different string. The cast through unsigned
    // char below keeps a byte such as 0xE9 from being sign-extended to 0xFFE9 where char is
    // signed.
    units.clear();
    for (char c : text)
        units += static_cast<char16_t>(static_cast<unsigned char>(c));
    return units;
}

// Writes one descriptor at `offset` and points `pointer` at it; returns the
// offset after it.  The caller has checked that every string fits.
std::size_t WriteString(Ft232rImage& image, std::size_t pointer, std::size_t offset,
                        const std::u16string& units) {
    // Four characters at offset 0x18 give length 10, pointer 0x98 and a returned offset of 0x22.
    // An empty string still gets its two-byte header.
    const std::size_t length = 2 + 2 * units.size();
    image[pointer] = static_cast<std::uint8_t>(PointerFlag | offset);
    image[pointer + 1] = static_cast<std::uint8_t>(length);
    image[offset] = static_cast<std::uint8_t>(length);
    image[offset + 1] = StringDescriptorType;
    for (std::size_t i = 0; i < units.size(); ++i)
        PutWord(image, offset + 2 + 2 * i, units[i]);
    return offset + length;
}

bool IsBlank(const Ft232rImage& image) {
    return std::all_of(image.begin(), image.end(), [](std::uint8_t b) { return b == 0xFF; });
}

} // namespace

// The returned texts are literals, so the caller frees nothing. They spell out the limits 46, 15
// and 500, and must be changed along with the constants.
const char* DescribeFt232rEepromError(Ft232rEepromError error) {
    switch (error) {
    case Ft232rEepromError::None:
        return "no error";
    case Ft232rEepromError::Blank:
        return "the EEPROM is blank";
    case Ft232rEepromError::BadChecksum:
        return "the EEPROM checksum does not match its contents";
    case Ft232rEepromError::BadString:
        return "a string descriptor does not fit the EEPROM";
    case Ft232rEepromError::StringsTooLong:
        return "manufacturer, description and serial number exceed 46 characters together";
    case Ft232rEepromError::SerialTooLong:
        return "the serial number exceeds 15 characters";
    case Ft232rEepromError::BadMaxPower:
        return "the power figure exceeds 500 mA";
    case Ft232rEepromError::BadCbus:
        return "a CBUS selector is not one the FT232R has";
    }
    return "unknown error";
}

std::uint16_t Ft232rChecksum(const Ft232rImage& image) {
    // Each of the 63 words is XORed in, then the sum is rotated left by one bit, so the order of
    // words counts as well as their values. With a first word of 0, 0xAAAA becomes 0x5555. The
    // user area is summed too: a change there also calls for a new checksum.
    std::uint16_t checksum = 0xAAAA;
    for (std::size_t offset = 0; offset < Ft232rChecksumOffset; offset += 2) {
        checksum ^= Word(image, offset);
        checksum = static_cast<std::uint16_t>(checksum << 1 | checksum >> 15);
    }
    return checksum;
}

bool Ft232rChecksumHolds(const Ft232rImage& image) {
    return Word(image, Ft232rChecksumOffset) == Ft232rChecksum(image);
}

Ft232rEepromError DecodeFt232rImage(const Ft232rImage& image, DeviceConfig& config,
                                    Ft232rChecksumRule rule) {
    // Tested before the checksum and whatever the rule, so that a blank chip is reported as Blank
    // even when the checksum is ignored.
    if (IsBlank(image))
        return Ft232rEepromError::Blank;
    if (rule == Ft232rChecksumRule::Require && !Ft232rChecksumHolds(image))
        return Ft232rEepromError::BadChecksum;

    DeviceConfig c;
    if (!ReadString(image, ManufacturerPointer, c.Manufacturer) ||
        !ReadString(image, ProductPointer, c.Description) ||
        !ReadString(image, SerialPointer, c.SerialNumber))
        return Ft232rEepromError::BadString;

    FT_PROGRAM_DATA& d = c.Data;
    d.VendorId = Word(image, VendorId);
    d.ProductId = Word(image, ProductId);
    // A stored 45 reads as 90 mA.
    d.MaxPower = static_cast<WORD>(image[MaxPowerUnits] * MilliampsPerUnit);
    d.PnP = 1;
    d.SelfPowered = Flag(image[Attributes], SelfPoweredBit);
    d.RemoteWakeup = Flag(image[Attributes], RemoteWakeupBit);

    d.UseExtOsc = Flag(image[ChipOptions], ExternalOscillatorBit);
    d.HighDriveIOs = Flag(image[ChipOptions], HighDriveBit);
    d.RIsD2XX = Flag(image[ChipOptions], D2xxDriverBit);
    d.EndpointSize = image[EndpointSize];
    d.PullDownEnableR = Flag(image[ChipConfig], PullDownBit);
    d.SerNumEnableR = Flag(image[ChipConfig], SerialNumberBit);
    // The array's order is the bit order, and must match the one in EncodeFt232rImage. A byte of
    // 0x05 sets InvertTXD and InvertRTS.
    UCHAR* const inversions[] = {&d.InvertTXD, &d.InvertRXD, &d.InvertRTS, &d.InvertCTS,
                                 &d.InvertDTR, &d.InvertDSR, &d.InvertDCD, &d.InvertRI};
    for (unsigned bit = 0; bit < 8; ++bit)
        *inversions[bit] = Flag(image[Inversions], static_cast<std::uint8_t>(1u << bit));
    // The selectors are taken as stored, without a range check; encoding is where they are
    // checked.
    d.Cbus0 = image[Cbus01] & 0x0F;
    d.Cbus1 = image[Cbus01] >> 4;
    d.Cbus2 = image[Cbus23] & 0x0F;
    d.Cbus3 = image[Cbus23] >> 4;
    d.Cbus4 = image[Cbus4] & 0x0F;

    config = std::move(c);
    return Ft232rEepromError::None;
}

Ft232rEepromError CheckFt232rStrings(std::size_t manufacturer, std::size_t description,
                                     std::size_t serialNumber) {
    // The serial number goes first, so one that breaks both limits is reported as SerialTooLong.
    if (serialNumber > Ft232rMaxSerialChars)
        return Ft232rEepromError::SerialTooLong;
    if (manufacturer + description + serialNumber > Ft232rMaxStringChars)
        return Ft232rEepromError::StringsTooLong;
    return Ft232rEepromError::None;
}

Ft232rEepromError EncodeFt232rImage(const DeviceConfig& config, Ft232rImage& image,
                                    Ft232rFields fields) {
    // Every check that can fail stands before the first write.
    const FT_PROGRAM_DATA& d = config.Data;
    const bool options = fields == Ft232rFields::All;
    if (const Ft232rEepromError strings = CheckFt232rStrings(
            config.Manufacturer.size(), config.Description.size(), config.SerialNumber.size());
        strings != Ft232rEepromError::None)
        return strings;
    // Checked for either choice of fields, since power is a common one. The limit also keeps the
    // stored figure within a byte: 500 is stored as 250, and 95 as 48, which reads back as 96.
    if (d.MaxPower > Ft232rMaxPower)
        return Ft232rEepromError::BadMaxPower;
    // Skipped for CommonOnly, where the selectors are not written and may hold anything.
    if (options && std::max({d.Cbus0, d.Cbus1, d.Cbus2, d.Cbus3, d.Cbus4}) > Ft232rMaxCbus)
        return Ft232rEepromError::BadCbus;

    Ft232rImage out = image;
    PutWord(out, VendorId, d.VendorId);
    PutWord(out, ProductId, d.ProductId);
    PutBit(out[Attributes], SelfPoweredBit, d.SelfPowered != 0);
    PutBit(out[Attributes], RemoteWakeupBit, d.RemoteWakeup != 0);
    // Rounded up, so the device never claims less than it was given.
    out[MaxPowerUnits] = static_cast<std::uint8_t>((d.MaxPower + 1) / MilliampsPerUnit);

    if (options) {
        PutBit(out[ChipOptions], ExternalOscillatorBit, d.UseExtOsc != 0);
        PutBit(out[ChipOptions], HighDriveBit, d.HighDriveIOs != 0);
        PutBit(out[ChipOptions], D2xxDriverBit, d.RIsD2XX != 0);
        out[EndpointSize] = d.EndpointSize;
        PutBit(out[ChipConfig], PullDownBit, d.PullDownEnableR != 0);
        PutBit(out[ChipConfig], SerialNumberBit, d.SerNumEnableR != 0);
        const UCHAR inversions[] = {d.InvertTXD, d.InvertRXD, d.InvertRTS, d.InvertCTS,
                                    d.InvertDTR, d.InvertDSR, d.InvertDCD, d.InvertRI};
        for (unsigned bit = 0; bit < 8; ++bit)
            PutBit(out[Inversions], static_cast<std::uint8_t>(1u << bit), inversions[bit] != 0);
        // Cbus0 = 3 and Cbus1 = 2 give 0x23. The check above keeps a selector from spilling into
        // its neighbour's nibble.
        out[Cbus01] = static_cast<std::uint8_t>(d.Cbus0 | d.Cbus1 << 4);
        out[Cbus23] = static_cast<std::uint8_t>(d.Cbus2 | d.Cbus3 << 4);
        // The high nibble is not the record's, so it is kept: 0xA5 with selector 3 becomes 0xA3.
        out[Cbus4] = static_cast<std::uint8_t>((out[Cbus4] & 0xF0) | d.Cbus4);
    }

    // The units are taken from `image` before `out` is rewritten over them.
    const std::u16string manufacturer =
        UnitsToWrite(image, ManufacturerPointer, config.Manufacturer);
    const std::u16string description = UnitsToWrite(image, ProductPointer, config.Description);
    const std::u16string serialNumber = UnitsToWrite(image, SerialPointer, config.SerialNumber);
    // At the limit of 46 characters the three descriptors take 3 * 2 + 92 = 98 bytes and end at
    // 0x7A, short of the checksum at 0x7E.
    std::size_t offset = Ft232rStringsOffset;
    offset = WriteString(out, ManufacturerPointer, offset, manufacturer);
    offset = WriteString(out, ProductPointer, offset, description);
    WriteString(out, SerialPointer, offset, serialNumber);

    // The checksum word lies outside the range it sums, so its old value does not matter here.
    PutWord(out, Ft232rChecksumOffset, Ft232rChecksum(out));
    image = out;
    return Ft232rEepromError::None;
}

Ft232rImage MakeFt232rImage(const DeviceConfig& config) {
    // Zero length bytes read as absent descriptors, so encoding takes the strings from `config`.
    Ft232rImage image{};
    PutWord(image, DeviceRelease, 0x0600);
    // Encoding changes just bits 5 and 6 of this byte, so bit 7 has to be set here, before the
    // checksum is taken.
    image[Attributes] = 0x80;
    const Ft232rEepromError error = EncodeFt232rImage(config, image);
    if (error != Ft232rEepromError::None)
        throw std::invalid_argument(DescribeFt232rEepromError(error));
    return image;
}
