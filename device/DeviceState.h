#pragma once
#include "device/FixedConfig.h"
#include "device/ftd2xx.h"

#include <vector>

// Whether a device's stored configuration is the one a rewrite would write
// for it: a bad checksum, or the settings that differ.
struct DeviceState {
    bool ChecksumBad = false;
    std::vector<SettingDifference> Differences;

    bool NeedsRewrite() const { return ChecksumBad || !Differences.empty(); }
};

// The state of a device from what a read with the version-2 header gave.
// A stored configuration whose checksum is wrong needs the rewrite whatever
// its fields say: the chip does not use them then.
DeviceState StateOf(const FT_PROGRAM_DATA& stored, bool checksumBad);
