#pragma once
#include "device/FixedConfig.h"
#include "device/IdentityFit.h"
#include "device/RunningConfig.h"
#include "device/ftd2xx.h"

#include <string>
#include <vector>

// Whether a device's stored configuration is the one a rewrite would write
// for it: a bad checksum, or the settings that differ; whether a rewrite
// could put its identity back at all; and whether the device runs with what
// it stores, which an FT232R loads only when it is enumerated.
struct DeviceState {
    bool ChecksumBad = false;
    std::vector<SettingDifference> Differences;
    // Where the backend reads strings whole; the vendor's library cuts them
    // out of sight, and there the rewrite's read is what refuses.
    IdentityFit Identity;
    // What the device runs with where it differs from what it stores:
    // Current is the running value, Required the stored one.
    std::vector<SettingDifference> RunningDifferences;

    // A device whose identity a rewrite would refuse to write back needs
    // the rewrite all the same, but cannot have it: not counted here, so
    // that no command picks it for a rewrite bound to fail.
    bool NeedsRewrite() const {
        return !CannotBeRewritten() && (ChecksumBad || !Differences.empty());
    }
    bool CannotBeRewritten() const { return !Identity.Writable(); }
    // Stored as a rewrite leaves it, but running with another configuration
    // until it is enumerated again.
    bool NeedsReplug() const {
        return !NeedsRewrite() && !CannotBeRewritten() && !RunningDifferences.empty();
    }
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
DeviceState StateOf(const FT_PROGRAM_DATA& stored, bool checksumBad,
                    const IdentityFit& identity = {});
