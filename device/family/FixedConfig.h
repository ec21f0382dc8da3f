#pragma once
#include "device/d2xx/ftd2xx.h"
#include "device/family/DeviceIdentity.h"

#include <cstdint>
#include <string>
#include <vector>

// The one FT232R configuration a rewrite writes, with the device's identity
// put back: what the list's state compares a device against, and what the
// rewrite writes and checks its read-back against, so the two never
// disagree.

// Supplies every extension field of a rewritten device's configuration.
extern const FT_PROGRAM_DATA DefaultProgramData;

// Written into every rewritten device in place of what it held.
constexpr const char* ManufacturerIdCode = "KV";

// The power figure (mA) written for a product id.
std::uint16_t MaxPowerFor(std::uint16_t productId);

// The settings a rewrite writes for a product id: power, wake-up and the
// FT232R options.  The identity and the strings are left empty.
FT_PROGRAM_DATA RequiredSettings(std::uint16_t productId);

// One setting in which a device's stored configuration differs from the one
// a rewrite writes for that device.  Texts are UTF-8, for the row's details.
struct SettingDifference {
    std::string Setting;
    std::string Current;
    std::string Required;

    bool operator==(const SettingDifference&) const = default;
};

// The settings a rewrite fixes in which `stored` differs from `required`,
// as far as an FT232R keeps them: the FT232B and FT2232 extensions belong
// to other chips and the plug-and-play switch has no place in its EEPROM,
// so they never differ.
std::vector<SettingDifference> SettingDifferences(const FT_PROGRAM_DATA& stored,
                                                  const FT_PROGRAM_DATA& required);

// The record a rewrite writes: the required settings, with the identity put
// back into `buffers`, which the record's string fields point at.
void BuildProgramData(const DeviceIdentity& identity, FT_PROGRAM_DATA& data,
                      ProgramDataBuffers& buffers);

// Whether the device read back holds what was written, as far as an FT232R
// keeps it: the identity, the three strings, and every setting above.  The
// manufacturer ID code has no place in its EEPROM either.
bool StoredAsWritten(const FT_PROGRAM_DATA& written, const ProgramDataBuffers& writtenBuffers,
                     const FT_PROGRAM_DATA& read, const ProgramDataBuffers& readBuffers);
