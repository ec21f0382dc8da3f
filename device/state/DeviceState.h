#pragma once
#include "device/d2xx/RunningConfig.h"
#include "device/d2xx/ftd2xx.h"
#include "device/family/FixedConfig.h"
#include "device/family/IdentityFit.h"

#include <string>
#include <vector>

// Why a device that may be the family's could not be opened, so that its
// row tells the user what to do rather than leave it out.
enum class DeviceReach {
    Opened,
    HeldElsewhere, // another program has it open, or its interface claimed
    NoAccess,      // the user has no rights to its device node
};

// Whether a device's stored configuration is the one a rewrite would write
// for it: a bad checksum, or the settings that differ; whether a rewrite
// could put its identity back at all; and whether the device runs with what
// it stores, which an FT232R loads only when it is enumerated.
//
// Two states stand apart from all of that, and no command picks them for a
// rewrite: a device that could not be opened (nothing of its EEPROM is
// known), and one whose EEPROM holds product id 0 (a driver erased it):
// which of the family's products it is, only the user can say.
struct DeviceState {
    DeviceReach Reach = DeviceReach::Opened;
    bool ProductErased = false;
    bool ChecksumBad = false;
    std::vector<SettingDifference> Differences;
    // Where the backend reads strings whole; the vendor's library cuts them
    // out of sight, and there the rewrite's read is what refuses.
    IdentityFit Identity;
    // A write to the device was cut short and left its identity's words
    // damaged: the identity listed is the one the program kept from before
    // that write (DeviceAccount), not what its EEPROM holds.  Only the
    // user's F9, having seen it, writes it back.
    bool IdentityKept = false;
    // What the device runs with where it differs from what it stores:
    // Current is the running value, Required the stored one.
    std::vector<SettingDifference> RunningDifferences;

    // A device whose identity a rewrite would refuse to write back needs
    // the rewrite all the same, but cannot have it: not counted here, so
    // that no command picks it for a rewrite bound to fail.
    bool NeedsRewrite() const {
        return !StandsApart() && !CannotBeRewritten() && (ChecksumBad || !Differences.empty());
    }
    bool CannotBeRewritten() const { return !StandsApart() && !Identity.Writable(); }
    // Stored as a rewrite leaves it, but running with another configuration
    // until it is enumerated again.
    bool NeedsReplug() const {
        return !StandsApart() && !NeedsRewrite() && !CannotBeRewritten() &&
               !RunningDifferences.empty();
    }
    // Listed though it could not be opened: only where it is, and its ids
    // where the backend tells them without opening it.
    bool NotOpened() const { return Reach != DeviceReach::Opened; }
    // Neither a rewrite's nor in order: not opened, or its product id erased.
    bool StandsApart() const { return NotOpened() || ProductErased; }

    bool operator==(const DeviceState&) const = default;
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
