#pragma once
#include "device/FixedConfig.h"
#include "device/RunningConfig.h"
#include "device/ftd2xx.h"

#include <string>
#include <vector>

// Whether a device's stored configuration is the one a rewrite would write
// for it: a bad checksum, or the settings that differ; and whether the
// device runs with what it stores, which an FT232R loads only when it is
// enumerated.
struct DeviceState {
    bool ChecksumBad = false;
    std::vector<SettingDifference> Differences;
    // What the device runs with where it differs from what it stores:
    // Current is the running value, Required the stored one.
    std::vector<SettingDifference> RunningDifferences;

    bool NeedsRewrite() const { return ChecksumBad || !Differences.empty(); }
    // Stored as a rewrite leaves it, but running with another configuration
    // until it is enumerated again.
    bool NeedsReplug() const { return !NeedsRewrite() && !RunningDifferences.empty(); }
};

// Where `running` differs from what the device stores (`stored`, read with
// the version-2 header, and its strings), as far as `running` is known.
std::vector<SettingDifference> RunningDifferencesOf(const FT_PROGRAM_DATA& stored,
                                                    const std::string& description,
                                                    const std::string& serialNumber,
                                                    const RunningConfig& running);

// The state of a device from what a read with the version-2 header gave.
// A stored configuration whose checksum is wrong needs the rewrite whatever
// its fields say: the chip does not use them then.
DeviceState StateOf(const FT_PROGRAM_DATA& stored, bool checksumBad);
