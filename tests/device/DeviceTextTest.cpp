#include "device/texts/DeviceText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct SerialCase {
    const char* Name;
    std::string Bytes;
    std::string Shown;
};

void PrintTo(const SerialCase& serial, std::ostream* out) {
    *out << serial.Name;
}

// A serial is text in the device's code page, unless a byte of it has no
// printable character there: then every byte shows in hex, marked, so
// that the list, the journal and a saved file tell the same bytes.
class DeviceTextSerialTest : public testing::TestWithParam<SerialCase> {};

TEST_P(DeviceTextSerialTest, ShowsTheBytesAsTheyAre) {
    EXPECT_EQ(DeviceText::SerialText(GetParam().Bytes), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Serials, DeviceTextSerialTest,
    testing::Values(SerialCase{"DisplayForm", "979-52-252627", "979-52-252627"},
                    // An erased device's raw serial, control bytes and a quote in it.
                    SerialCase{"ControlBytes",
                               std::string("KV\x01\x02"
                                           "A\"\x03\x04",
                                           8),
                               "hex: 4B 56 01 02 41 22 03 04"},
                    SerialCase{"ZeroByte", std::string("KV\0A", 4), "hex: 4B 56 00 41"},
                    SerialCase{"Delete", "AB\x7F", "hex: 41 42 7F"},
                    SerialCase{"UnassignedInTheCodePage", "A\x98", "hex: 41 98"},
                    // Windows-1251's letters and signs are shown as such.
                    SerialCase{"Cyrillic",
                               "\xCA\xC2-\xB9\xA0"
                               "1",
                               "КВ-№\u00A01"},
                    SerialCase{"HexDigitsAreText", "4B560102", "4B560102"},
                    SerialCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<SerialCase>& info) { return std::string(info.param.Name); });

// Every place that names a device takes the serial's one form.
TEST(DeviceTextTest, EveryNameTakesTheSerialsForm) {
    DeviceEntry device;
    device.Description = "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0";
    device.SerialText = std::string("KV\x12\x34", 4);
    device.Port = "ttyUSB3";
    EXPECT_EQ(DeviceText::Serial(device), "hex: 4B 56 12 34");
    EXPECT_EQ(DeviceText::Name(device), "Korvel Адаптер hex: 4B 56 12 34");
    EXPECT_EQ(DeviceText::Caption(device), "Korvel Адаптер (hex: 4B 56 12 34)");
    EXPECT_EQ(DeviceText::JournalName(device), "Korvel Адаптер, hex: 4B 56 12 34, ttyUSB3");
}

} // namespace
