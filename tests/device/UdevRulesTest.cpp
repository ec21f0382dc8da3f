#include "device/family/SerNumUSB.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string ReadRules() {
    std::ifstream file(KORVEL_UDEV_RULES);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The rules grant the user access to the family's nine ids, to an FT232R's
// default 0403:6001 (what a family device whose EEPROM no longer checks out
// answers with) and to 0403:0000 (one whose product id a driver erased),
// each on a line of its own, and to nothing else.
TEST(UdevRulesTest, GrantExactlyTheFamilyAndTheFt232rDefault) {
    const std::string rules = ReadRules();
    ASSERT_FALSE(rules.empty()) << KORVEL_UDEV_RULES;
    std::set<std::string> expected;
    for (std::uint16_t pid : SupportedProductIds) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "ATTR{idVendor}==\"%04x\", ATTR{idProduct}==\"%04x\", TAG+=\"uaccess\"",
                      SupportedVendorId, pid);
        expected.insert(line);
    }
    expected.insert("ATTR{idVendor}==\"0403\", ATTR{idProduct}==\"6001\", TAG+=\"uaccess\"");
    expected.insert("ATTR{idVendor}==\"0403\", ATTR{idProduct}==\"0000\", TAG+=\"uaccess\"");

    std::set<std::string> granting;
    std::istringstream lines(rules);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // Every line that grants anything names a vendor and a product.
        if (line.find("uaccess") != std::string::npos || line.find("MODE") != std::string::npos) {
            const std::size_t cut = line.find(", TAG");
            ASSERT_NE(cut, std::string::npos) << line;
            granting.insert(line.substr(0, line.find(", ", cut + 1)));
        }
    }
    EXPECT_EQ(granting, expected);
}

} // namespace
