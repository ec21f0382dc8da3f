#pragma once
#include <string>
#include <vector>

// One setting in which a device's stored configuration differs from the one
// a rewrite writes for that device.  Texts are UTF-8, for the row's details.
struct SettingDifference {
    std::string Setting;
    std::string Current;
    std::string Required;
};

// Whether a device's stored configuration is the one a rewrite would write
// for it: a bad checksum, or the settings that differ.
struct DeviceState {
    bool ChecksumBad = false;
    std::vector<SettingDifference> Differences;

    bool NeedsRewrite() const { return ChecksumBad || !Differences.empty(); }
};
