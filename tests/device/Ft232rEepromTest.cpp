/*
 * Checks the translation between a 128-byte FT232R EEPROM image and a DeviceConfig in both
 * directions, and then a rewrite that runs over a simulated bus. Helpers build images that are
 * valid, blank or damaged in one chosen way; the tests decode them, or encode a changed
 * configuration onto a copy and look at single bytes. Encoding works onto an existing image, so
 * what was there before matters: bytes that no setting owns have to survive. A test that edits
 * image bytes by hand calls FixChecksum afterwards, unless the bad checksum is what it is after.
 * Comparisons by ChangedBytes leave the checksum out, and a decode through Decoded covers it
 * instead.
 */
#include "device/eeprom/Ft232rEeprom.h"
#include "device/backends/DemoBus.h"
#include "device/rewrite/DoProgDevice.h"
#include "tests/device/ImageEdits.h"
#include "tests/device/LibraryView.h"
#include "tests/device/RecordingSink.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// An FT232R with factory contents, as read from a chip and published with
// libftdi's mailing-list discussion of the FT232R EEPROM.
const Ft232rImage FactoryImage = {
    0x00, 0x40, 0x03, 0x04, 0x01, 0x60, 0x00, 0x06, 0xa0, 0x2d, 0x08, 0x00, 0x00, 0x00, 0x98, 0x0a,
    0xa2, 0x20, 0xc2, 0x12, 0x23, 0x10, 0x05, 0x00, 0x0a, 0x03, 0x46, 0x00, 0x54, 0x00, 0x44, 0x00,
    0x49, 0x00, 0x20, 0x03, 0x46, 0x00, 0x54, 0x00, 0x32, 0x00, 0x33, 0x00, 0x32, 0x00, 0x52, 0x00,
    0x20, 0x00, 0x55, 0x00, 0x53, 0x00, 0x42, 0x00, 0x20, 0x00, 0x55, 0x00, 0x41, 0x00, 0x52, 0x00,
    0x54, 0x00, 0x12, 0x03, 0x41, 0x00, 0x36, 0x00, 0x30, 0x00, 0x30, 0x00, 0x64, 0x00, 0x4f, 0x00,
    0x67, 0x00, 0x71, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x94,
};

// The serial number is binary, so its length of 8 is given outright. The literal is split before
// the "A" because a hex escape takes every hex digit that follows: unsplit, \x34A would be read as
// one character.
Ft232rImage FamilyImage() {
    return MakeFt232rImage(MakeDeviceConfig(0x0403, 0xE378, "Korvel", "Korvel K-Link USB",
                                            std::string("KV\x12\x34"
                                                        "A\x23\x45\x67",
                                                        8)));
}

// The factory image with bit 0 of byte 0x00 set, the chip-type bit. The checksum is redone, as
// otherwise the decode would stop at BadChecksum and never get to the bit.
Ft232rImage Ft245rImage() {
    Ft232rImage image = FactoryImage;
    image[0x00] |= 0x01;
    FixChecksum(image);
    return image;
}

// All bytes 0xFF, which decoding reports as Blank rather than as a bad checksum, even when told to
// ignore the checksum.
Ft232rImage BlankImage() {
    Ft232rImage image;
    image.fill(0xFF);
    return image;
}

// The offsets before the checksum word where the two images differ.
std::set<std::size_t> ChangedBytes(const Ft232rImage& a, const Ft232rImage& b) {
    std::set<std::size_t> offsets;
    // Stops short of the checksum word, which follows from the other bytes and would otherwise
    // turn up in nearly every expected set.
    for (std::size_t i = 0; i < Ft232rChecksumOffset; ++i)
        if (a[i] != b[i])
            offsets.insert(i);
    return offsets;
}

// The default checksum rule applies, so a successful decode also proves the stored checksum. The
// expectation is not fatal: after a failure the caller goes on with whatever the configuration
// holds.
DeviceConfig Decoded(const Ft232rImage& image) {
    DeviceConfig config;
    EXPECT_EQ(DecodeFt232rImage(image, config), Ft232rEepromError::None);
    return config;
}

TEST(Ft232rEepromTest, ChecksumOfAFactoryChip) {
    // The image ends in 0x10, 0x94, and the word is stored low byte first, hence 0x9410.
    EXPECT_EQ(Ft232rChecksum(FactoryImage), 0x9410);
}

TEST(Ft232rEepromTest, DecodesAFactoryChip) {
    const DeviceConfig c = Decoded(FactoryImage);
    EXPECT_EQ(c.Data.VendorId, 0x0403);
    EXPECT_EQ(c.Data.ProductId, 0x6001);
    EXPECT_EQ(c.Manufacturer, "FTDI");
    EXPECT_EQ(c.Description, "FT232R USB UART");
    EXPECT_EQ(c.SerialNumber, "A600dOgq");
    EXPECT_EQ(c.ManufacturerId, "") << "the FT232R image has no manufacturer ID code";
    // Byte 0x09 counts in steps of 2 mA: 0x2D is 45, so 90 mA.
    EXPECT_EQ(c.Data.MaxPower, 90);
    EXPECT_EQ(c.Data.PnP, 1);
    // Byte 0x08 is 0xA0: bit 0x40, self-powered, is clear and bit 0x20, remote wake-up, is set.
    EXPECT_EQ(c.Data.SelfPowered, 0);
    EXPECT_EQ(c.Data.RemoteWakeup, 1);
    EXPECT_EQ(c.Data.UseExtOsc, 0);
    EXPECT_EQ(c.Data.HighDriveIOs, 0);
    EXPECT_EQ(c.Data.EndpointSize, 64);
    EXPECT_EQ(c.Data.PullDownEnableR, 0);
    // Byte 0x0A is 0x08, the serial number bit alone; the pull-down bit beside it, 0x04, is clear.
    EXPECT_EQ(c.Data.SerNumEnableR, 1);
    EXPECT_EQ(c.Data.InvertTXD + c.Data.InvertRXD + c.Data.InvertRTS + c.Data.InvertCTS +
                  c.Data.InvertDTR + c.Data.InvertDSR + c.Data.InvertDCD + c.Data.InvertRI,
              0);
    // Two CBUS settings share a byte, the lower-numbered one in the low nibble: 0x23 at 0x14 gives
    // 3 for CBUS0 and 2 for CBUS1, and 0x10 at 0x15 gives 0 for CBUS2 and 1 for CBUS3. CBUS4 has
    // the low nibble of 0x16.
    EXPECT_EQ(c.Data.Cbus0, FT_232R_CBUS_TXLED);
    EXPECT_EQ(c.Data.Cbus1, FT_232R_CBUS_RXLED);
    EXPECT_EQ(c.Data.Cbus2, FT_232R_CBUS_TXDEN);
    EXPECT_EQ(c.Data.Cbus3, FT_232R_CBUS_PWRON);
    EXPECT_EQ(c.Data.Cbus4, FT_232R_CBUS_SLEEP);
    EXPECT_EQ(c.Data.RIsD2XX, 0);
    // Fields of other chips and the header stay zero.
    EXPECT_EQ(c.Data.Signature2, 0u);
    EXPECT_EQ(c.Data.USBVersion, 0);
    EXPECT_EQ(c.Data.Manufacturer, nullptr);
}

// The name becomes part of the generated test's name, so it has to be unique and made of letters,
// digits and underscores only.
struct ImageCase {
    const char* name;
    Ft232rImage image;
    Ft232rEepromError decoded;
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as a dump of the structure's bytes.
void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.name;
}

class Ft232rImageTableTest : public ::testing::TestWithParam<ImageCase> {};

// Each image decodes as expected; a decodable one encodes back onto itself
// unchanged, and anything encoded onto it decodes to what was encoded.
TEST_P(Ft232rImageTableTest, DecodesAndReencodes) {
    const ImageCase& c = GetParam();
    DeviceConfig config;
    ASSERT_EQ(DecodeFt232rImage(c.image, config), c.decoded)
        << DescribeFt232rEepromError(c.decoded);
    // The copy starts as the very image that was decoded, so equality of all bytes shows that the
    // encoder loses no setting, moves no string and leaves alone what it does not own.
    if (c.decoded == Ft232rEepromError::None) {
        Ft232rImage again = c.image;
        ASSERT_EQ(EncodeFt232rImage(config, again), Ft232rEepromError::None);
        EXPECT_EQ(again, c.image);
    }

    const DeviceConfig family = Decoded(FamilyImage());
    // This half runs for the blank and the bad-checksum image too: encoding does not ask that the
    // image it writes onto be valid. On the blank one the kept bits are simply those of 0xFF.
    Ft232rImage written = c.image;
    ASSERT_EQ(EncodeFt232rImage(family, written), Ft232rEepromError::None);
    EXPECT_EQ(Decoded(written), family);
    // The chip-type bit and the device release number are the chip's.
    EXPECT_EQ(written[0x00] & 0x01, c.image[0x00] & 0x01);
    EXPECT_EQ(written[0x06], c.image[0x06]);
    EXPECT_EQ(written[0x07], c.image[0x07]);
}

// Flips a bit of the stored checksum itself, so the contents stay whole and only the comparison
// can fail.
Ft232rImage BadChecksumImage() {
    Ft232rImage image = FamilyImage();
    image[0x7E] ^= 0x01;
    return image;
}

// 10 + 21 + 15 characters make 46, the most the three strings may have together, and 15 is also
// the longest serial number accepted. One character more in either respect is refused.
Ft232rImage StringsAtTheLimit() {
    return MakeFt232rImage(
        MakeDeviceConfig(0x0403, 0xE3B0, "Korvel Ltd", std::string(21, 'd'), "123456789012345"));
}

INSTANTIATE_TEST_SUITE_P(
    Images, Ft232rImageTableTest,
    ::testing::Values(ImageCase{"FactoryFt232r", FactoryImage, Ft232rEepromError::None},
                      ImageCase{"FamilyDevice", FamilyImage(), Ft232rEepromError::None},
                      ImageCase{"Ft245r", Ft245rImage(), Ft232rEepromError::None},
                      ImageCase{"StringsAtTheLimit", StringsAtTheLimit(), Ft232rEepromError::None},
                      ImageCase{"Blank", BlankImage(), Ft232rEepromError::Blank},
                      ImageCase{"BadChecksum", BadChecksumImage(), Ft232rEepromError::BadChecksum}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ft232rEepromTest, Ft245rKeepsItsChipTypeBit) {
    const DeviceConfig c = Decoded(Ft245rImage());
    EXPECT_EQ(c.Description, "FT232R USB UART");
    Ft232rImage image = Ft245rImage();
    DeviceConfig changed = c;
    changed.Data.HighDriveIOs = 1;
    changed.Data.RIsD2XX = 1;
    ASSERT_EQ(EncodeFt232rImage(changed, image), Ft232rEepromError::None);
    // Bit 0x01 comes from the image, 0x04 from the high-drive option and 0x08 from the D2XX
    // option, 0x0D in all.
    EXPECT_EQ(image[0x00], 0x01 | 0x04 | 0x08);
}

TEST(Ft232rEepromTest, StringsOneOverTheLimitAreRefused) {
    const Ft232rImage base = StringsAtTheLimit();
    DeviceConfig c = Decoded(base);
    // Guards the premise of the steps below: only if the total is exactly at the limit does one
    // added character go over it.
    ASSERT_EQ(c.Manufacturer.size() + c.Description.size() + c.SerialNumber.size(),
              Ft232rMaxStringChars);

    DeviceConfig longer = c;
    longer.Description += 'x';
    Ft232rImage image = base;
    EXPECT_EQ(EncodeFt232rImage(longer, image), Ft232rEepromError::StringsTooLong);
    EXPECT_EQ(image, base) << "nothing is written on failure";

    DeviceConfig longSerial = c;
    // Dropping a description character keeps the total at 46, so the 16-character serial number is
    // the only thing left to refuse.
    longSerial.Description.pop_back();
    longSerial.SerialNumber += 'x';
    EXPECT_EQ(EncodeFt232rImage(longSerial, image), Ft232rEepromError::SerialTooLong);
    EXPECT_EQ(image, base);
}

TEST(Ft232rEepromTest, OutOfRangeValuesAreRefused) {
    const Ft232rImage base = FamilyImage();
    DeviceConfig c = Decoded(base);
    Ft232rImage image = base;

    c.Data.MaxPower = 501;
    EXPECT_EQ(EncodeFt232rImage(c, image), Ft232rEepromError::BadMaxPower);
    // 500 is the highest power accepted, so putting it back leaves the CBUS value as the only
    // fault. 0x0D is one above the highest CBUS value that these tests store, 0xC.
    c.Data.MaxPower = 500;
    c.Data.Cbus4 = 0x0D;
    EXPECT_EQ(EncodeFt232rImage(c, image), Ft232rEepromError::BadCbus);
    EXPECT_EQ(image, base);
    // Without the FT232R options the CBUS fields are not looked at.
    EXPECT_EQ(EncodeFt232rImage(c, image, Ft232rFields::CommonOnly), Ft232rEepromError::None);
    // The rejected 0x0D is still in the configuration; the image keeps its own CBUS4 while the
    // power, a common field, is written.
    EXPECT_EQ(Decoded(image).Data.Cbus4, Decoded(base).Data.Cbus4);
    EXPECT_EQ(Decoded(image).Data.MaxPower, 500);
}

TEST(Ft232rEepromTest, OddPowerRoundsUp) {
    DeviceConfig c = Decoded(FamilyImage());
    c.Data.MaxPower = 91;
    Ft232rImage image = FamilyImage();
    ASSERT_EQ(EncodeFt232rImage(c, image), Ft232rEepromError::None);
    // 91 mA falls between two steps of 2 mA. Rounding up stores 46, read back as 92; rounding down
    // would store 45 and declare less than was asked for.
    EXPECT_EQ(image[0x09], 46);
    EXPECT_EQ(Decoded(image).Data.MaxPower, 92);
}

TEST(Ft232rEepromTest, EachInversionHasItsBit) {
    // The order is the bit order in byte 0x0B, from TXD at 0x01 to RI at 0x80, so the index
    // doubles as the bit number. Reordering the list breaks the test.
    UCHAR FT_PROGRAM_DATA::*const fields[] = {
        &FT_PROGRAM_DATA::InvertTXD, &FT_PROGRAM_DATA::InvertRXD, &FT_PROGRAM_DATA::InvertRTS,
        &FT_PROGRAM_DATA::InvertCTS, &FT_PROGRAM_DATA::InvertDTR, &FT_PROGRAM_DATA::InvertDSR,
        &FT_PROGRAM_DATA::InvertDCD, &FT_PROGRAM_DATA::InvertRI};
    for (unsigned bit = 0; bit < 8; ++bit) {
        // Configuration and image are made afresh in each round; a bit left from the round before
        // would spoil the comparison with a single bit.
        DeviceConfig c = Decoded(FamilyImage());
        c.Data.*fields[bit] = 1;
        Ft232rImage image = FamilyImage();
        ASSERT_EQ(EncodeFt232rImage(c, image), Ft232rEepromError::None);
        EXPECT_EQ(image[0x0B], 1u << bit) << bit;
        EXPECT_EQ(Decoded(image).Data.*fields[bit], 1) << bit;
    }
}

TEST(Ft232rEepromTest, OptionBitsAndCbusNibbles) {
    DeviceConfig c = Decoded(FamilyImage());
    c.Data.UseExtOsc = 1;
    c.Data.HighDriveIOs = 1;
    c.Data.RIsD2XX = 0;
    c.Data.PullDownEnableR = 1;
    c.Data.SerNumEnableR = 0;
    c.Data.SelfPowered = 1;
    c.Data.RemoteWakeup = 0;
    c.Data.EndpointSize = 0x40;
    c.Data.Cbus0 = 0x1;
    c.Data.Cbus1 = 0x2;
    c.Data.Cbus2 = 0x3;
    c.Data.Cbus3 = 0x4;
    c.Data.Cbus4 = 0xC;
    // The image is given bits that no setting here owns, to show that the encoder merges its own
    // bits in instead of storing whole bytes.
    Ft232rImage image = FamilyImage();
    image[0x16] = 0xA0; // a high nibble that is not CBUS4's
    image[0x0A] = 0xF3; // reserved and other chips' bits
    FixChecksum(image);
    ASSERT_EQ(EncodeFt232rImage(c, image), Ft232rEepromError::None);
    EXPECT_EQ(image[0x00], 0x02 | 0x04);
    EXPECT_EQ(image[0x08], 0x80 | 0x40);
    // 0x04 is the pull-down option. Bit 0x08 stays clear because the serial number is switched
    // off, and the rest of 0xF3 is carried over, giving 0xF7.
    EXPECT_EQ(image[0x0A], 0xF3 | 0x04);
    EXPECT_EQ(image[0x14], 0x21);
    EXPECT_EQ(image[0x15], 0x43);
    EXPECT_EQ(image[0x16], 0xAC);
    EXPECT_EQ(Decoded(image), c);
}

TEST(Ft232rEepromTest, StringDescriptorsAndUserArea) {
    Ft232rImage image = FamilyImage();
    // Manufacturer "Korvel" at 0x18, 14 bytes long.
    EXPECT_EQ(image[0x0E], 0x98);
    // A descriptor has two leading bytes, length and type, then two bytes for each character: 2 +
    // 2 * 6 = 14 for "Korvel".
    EXPECT_EQ(image[0x0F], 14);
    EXPECT_EQ(image[0x18], 14);
    EXPECT_EQ(image[0x19], 0x03);
    EXPECT_EQ(image[0x1A], 'K');
    EXPECT_EQ(image[0x1B], 0);
    EXPECT_EQ(image[0x10], 0x80 | (0x18 + 14));
    // The three descriptors lie back to back: 14 bytes, then 36 for the 17-character description,
    // then 18 for the serial number, ending at 0x5C. The last one therefore starts at 0x4A, and
    // its pointer byte is 0xCA.
    const std::size_t end = 0x18 + 14 + 2 + 2 * 17 + 2 + 2 * 8;
    EXPECT_EQ(image[0x12], 0x80 | (end - 18));

    // The user area after the strings keeps its bytes through a rewrite.
    for (std::size_t i = end; i < 0x7E; ++i)
        image[i] = static_cast<std::uint8_t>(i);
    FixChecksum(image);
    // Each byte of the user area now holds its own offset, so clearing or shifting any part of it
    // would show up in the comparison with this copy.
    const Ft232rImage before = image;
    DeviceConfig c = Decoded(image);
    c.Data.Cbus0 = FT_232R_CBUS_SLEEP;
    ASSERT_EQ(EncodeFt232rImage(c, image), Ft232rEepromError::None);
    EXPECT_EQ(ChangedBytes(before, image), (std::set<std::size_t>{0x14}));
    EXPECT_EQ(Decoded(image).Data.Cbus0, FT_232R_CBUS_SLEEP) << "and the checksum is right";
}

TEST(Ft232rEepromTest, EightBitCharactersAndWideOnes) {
    DeviceConfig c = Decoded(FamilyImage());
    c.Description = "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0";
    Ft232rImage image = FamilyImage();
    ASSERT_EQ(EncodeFt232rImage(c, image), Ft232rEepromError::None);
    // The pointer byte carries 0x80 on top of the offset, which the mask removes. The character
    // looked at is number 7, the first after "Korvel ", at the descriptor's start + 2 + 2 * 7.
    const std::size_t product = image[0x10] & 0x7F;
    EXPECT_EQ(image[product + 2 + 2 * 7], 0xC0);
    EXPECT_EQ(image[product + 2 + 2 * 7 + 1], 0x00);
    EXPECT_EQ(Decoded(image).Description, c.Description);

    // A code unit above 0xFF, as another tool may have written it.
    image[product + 2 + 2 * 7 + 1] = 0x04;
    FixChecksum(image);
    const DeviceConfig wide = Decoded(image);
    // The unit is now 0x04C0, which has no 8-bit form, so it alone decodes as '?'.
    EXPECT_EQ(wide.Description, "Korvel ?\xE4\xE0\xEF\xF2\xE5\xF0");

    // Written back as read, the device keeps its own unit, not the '?';
    // also when the strings before it move.
    DeviceConfig moved = wide;
    moved.Manufacturer = "Korvel Ltd";
    Ft232rImage rewritten = image;
    ASSERT_EQ(EncodeFt232rImage(moved, rewritten), Ft232rEepromError::None);
    const std::size_t movedProduct = rewritten[0x10] & 0x7F;
    // "Korvel Ltd" is four characters longer than "Korvel", and at two bytes each the description
    // moves up by 8.
    EXPECT_EQ(movedProduct, product + 8);
    EXPECT_EQ(rewritten[movedProduct + 2 + 2 * 7], 0xC0);
    EXPECT_EQ(rewritten[movedProduct + 2 + 2 * 7 + 1], 0x04);
    // A text of the caller's own is written as its 8-bit characters.
    DeviceConfig other = wide;
    // This text agrees with the decoded one as far as the '?', yet it is a different description,
    // so its '?' is meant literally and the wide unit still in the image is not reused.
    other.Description = "Korvel ?";
    ASSERT_EQ(EncodeFt232rImage(other, rewritten), Ft232rEepromError::None);
    const std::size_t otherProduct = rewritten[0x10] & 0x7F;
    EXPECT_EQ(rewritten[otherProduct + 2 + 2 * 7], '?');
    EXPECT_EQ(rewritten[otherProduct + 2 + 2 * 7 + 1], 0x00);
}

// What a rewrite stopped half-way leaves: the checksum fails, the strings
// may or may not be whole.  Ignoring the checksum reads the first kind only.
TEST(Ft232rEepromTest, DamagedImageDecodesWhenItsStringsAreWhole) {
    Ft232rImage damaged = FamilyImage();
    damaged[0x09] ^= 0x10; // a power byte the checksum no longer covers
    DeviceConfig config;
    EXPECT_EQ(DecodeFt232rImage(damaged, config), Ft232rEepromError::BadChecksum);
    ASSERT_EQ(DecodeFt232rImage(damaged, config, Ft232rChecksumRule::Ignore),
              Ft232rEepromError::None);
    EXPECT_EQ(config.Description, "Korvel K-Link USB");
    EXPECT_EQ(config.Data.ProductId, 0xE378);

    // 126 bytes counted from the description's start at 0x26 go well past 0x7E. Ignoring the
    // checksum does not relax the checks on the strings.
    damaged[0x11] = 0x7E; // the description runs into the checksum
    DeviceConfig untouched;
    EXPECT_EQ(DecodeFt232rImage(damaged, untouched, Ft232rChecksumRule::Ignore),
              Ft232rEepromError::BadString);
    // A failed decode leaves the caller's configuration as it was.
    EXPECT_EQ(untouched, DeviceConfig());
    EXPECT_EQ(DecodeFt232rImage(BlankImage(), untouched, Ft232rChecksumRule::Ignore),
              Ft232rEepromError::Blank);
}

TEST(Ft232rEepromTest, MalformedStringPointersAreRefused) {
    struct Damage {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    };
    // In the undamaged image the manufacturer's descriptor is at 0x18 and 14 bytes long, and each
    // row breaks one rule. An offset of 0x10 lies below the string area; 13 and 1 cannot be two
    // leading bytes plus whole two-byte characters; 12 contradicts the length beside the pointer;
    // and the type must be 0x03.
    const Damage damages[] = {
        {"PointsIntoTheHeader", 0x0E, 0x80 | 0x10},
        {"RunsIntoTheChecksum", 0x13, 0x7E},
        {"OddLength", 0x0F, 13},
        {"LengthOfOne", 0x0F, 1},
        {"DescriptorLengthDisagrees", 0x18, 12},
        {"NotAStringDescriptor", 0x19, 0x02},
    };
    for (const Damage& d : damages) {
        Ft232rImage image = FamilyImage();
        image[d.offset] = d.value;
        // With the checksum valid again, BadString can only come from the damaged pointer or
        // descriptor; otherwise BadChecksum would be reported.
        FixChecksum(image);
        DeviceConfig c;
        EXPECT_EQ(DecodeFt232rImage(image, c), Ft232rEepromError::BadString) << d.name;
    }
    // A length of zero is no string at all.
    Ft232rImage image = FamilyImage();
    image[0x13] = 0;
    FixChecksum(image);
    EXPECT_EQ(Decoded(image).SerialNumber, "");
}

// 40 + 11 + 1 characters exceed the limit of 46. Where the encoder returns an error code, the
// image maker throws.
TEST(Ft232rEepromTest, MakeImageRefusesWhatDoesNotFit) {
    EXPECT_THROW(
        MakeFt232rImage(MakeDeviceConfig(0x0403, 0xE378, std::string(40, 'M'), "Description", "1")),
        std::invalid_argument);
}

// The rewrite's template, written onto a family device as it leaves
// production, changes exactly the bytes whose settings differ, and the
// checksum with them.
TEST(Ft232rEepromTest, RewriteTemplateChangesExactlyItsBytes) {
    SimulatedBus bus;
    bus.Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB",
                                std::string("KV\x12\x34"
                                            "A\x23\x45\x67",
                                            8)));
    // A copy, taken before the rewrite changes the device's EEPROM in place.
    const Ft232rImage before = bus.Device(0).Eeprom;
    RecordingSink sink;
    ASSERT_EQ(ProgramDevice(bus, sink, ListedAt(bus, 0)), FT_OK);
    const Ft232rImage after = bus.Device(0).Eeprom;

    EXPECT_EQ(ChangedBytes(before, after),
              (std::set<std::size_t>{0x00, 0x08, 0x09, 0x14, 0x15, 0x16}));
    EXPECT_EQ(after[0x00], 0x00); // VCP driver instead of D2XX
    EXPECT_EQ(after[0x08], 0xA0); // remote wake-up
    EXPECT_EQ(after[0x09], 50);   // 100 mA
    EXPECT_EQ(after[0x14], 0x23); // TXLED, RXLED
    EXPECT_EQ(after[0x15], 0x10); // TXDEN, PWRON
    EXPECT_EQ(after[0x16], 0x05); // SLEEP
    EXPECT_EQ(Decoded(after).Data.Cbus4, FT_232R_CBUS_SLEEP) << "and the checksum is right";

    // On a factory chip with the same identity only the power differs.
    const DeviceConfig factory = Decoded(FactoryImage);
    // Takes the settings the rewrite sent and puts the factory chip's identity in their place, so
    // that differing ids and strings do not hide the comparison of the settings. What remains is
    // byte 0x09, going from 45 to 50.
    DeviceConfig sent = bus.Programmed()[0];
    sent.Data.VendorId = factory.Data.VendorId;
    sent.Data.ProductId = factory.Data.ProductId;
    sent.Manufacturer = factory.Manufacturer;
    sent.Description = factory.Description;
    sent.SerialNumber = factory.SerialNumber;
    Ft232rImage image = FactoryImage;
    ASSERT_EQ(EncodeFt232rImage(sent, image), Ft232rEepromError::None);
    EXPECT_EQ(ChangedBytes(FactoryImage, image), (std::set<std::size_t>{0x09}));
    EXPECT_EQ(Decoded(image).Data.MaxPower, 100);
}

} // namespace
