#pragma once
#include "device/ftd2xx.h"

#include <cstdint>
#include <string>
#include <vector>

// One setting in which a device's stored configuration differs from the one
// a rewrite writes for that device.  Texts are UTF-8, for the row's details.
struct SettingDifference {
    std::string Setting;
    std::string Current;
    std::string Required;

    bool operator==(const SettingDifference&) const = default;
};

// Whether a device's stored configuration is the one a rewrite would write
// for it: a bad checksum, or the settings that differ.
struct DeviceState {
    bool ChecksumBad = false;
    std::vector<SettingDifference> Differences;

    bool NeedsRewrite() const { return ChecksumBad || !Differences.empty(); }
};

// The settings a rewrite writes for a product id: power, wake-up and the
// FT232R options.  The identity and the strings are left empty.
FT_PROGRAM_DATA RequiredSettings(std::uint16_t productId);

// The settings a rewrite fixes in which `stored` differs from `required`,
// as far as an FT232R keeps them: the FT232B and FT2232 extensions belong
// to other chips and the plug-and-play switch has no place in its EEPROM,
// so they never differ.
std::vector<SettingDifference> SettingDifferences(const FT_PROGRAM_DATA& stored,
                                                  const FT_PROGRAM_DATA& required);

// The state of a device from what a read with the version-2 header gave.
// A stored configuration whose checksum is wrong needs the rewrite whatever
// its fields say: the chip does not use them then.
DeviceState StateOf(const FT_PROGRAM_DATA& stored, bool checksumBad);

// Whether the device read back holds what was written, as far as an FT232R
// keeps it: the identity, the three strings, and every setting above.  The
// manufacturer ID code has no place in its EEPROM either.
bool StoredAsWritten(const FT_PROGRAM_DATA& written, const ProgramDataBuffers& writtenBuffers,
                     const FT_PROGRAM_DATA& read, const ProgramDataBuffers& readBuffers);
