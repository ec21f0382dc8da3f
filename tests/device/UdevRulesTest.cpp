#include "device/SerNumUSB.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadRules() {
    std::ifstream file(KORVEL_UDEV_RULES);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every product id of the family has its own line that grants the user access.
TEST(UdevRulesTest, CoverEveryFamilyProductId) {
    const std::string rules = ReadRules();
    ASSERT_FALSE(rules.empty()) << KORVEL_UDEV_RULES;
    for (std::uint16_t pid : SupportedProductIds) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "ATTR{idVendor}==\"%04x\", ATTR{idProduct}==\"%04x\", TAG+=\"uaccess\"",
                      SupportedVendorId, pid);
        EXPECT_NE(rules.find(line), std::string::npos) << line;
    }
}

} // namespace
