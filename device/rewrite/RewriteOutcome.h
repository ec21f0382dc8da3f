#pragma once
#include "device/d2xx/ftd2xx.h"
#include "device/eeprom/Ft232rEeprom.h"
#include "device/family/DeviceIdentity.h"
#include "device/state/DeviceState.h"

#include <optional>

#include <string>
#include <vector>

// The step of a rewrite that failed.
enum class RewriteStep {
    None, // none: the device holds the new configuration
    // Refused as listed, before the device was opened: it could not be
    // opened at the scan, or its product id is erased (or, for a restore,
    // is not), or the product asked for is not the family's.
    Refused,
    OpenForRead,  // the device could not be opened to read its identity
    Read,         // its identity could not be read, or not whole
    CheckDevice,  // the device at the index is not the listed one
    Unwritable,   // its identity cannot be written back whole: nothing was written
    OpenForWrite, // it could not be had for writing: nothing was written
    Write,        // the write failed part-way
    Verify,       // the device read back did not show the write
};

// Whether the rewritten device was made to be enumerated again, which is
// when an FT232R loads what its EEPROM holds.
enum class Reenumeration {
    NotNeeded,    // it held the configuration before: left alone
    Started,      // the port was cycled: the device leaves and comes back
    NotSupported, // the backend cannot cycle the port (a library without FT_CyclePort)
    Failed,       // the cycle was refused
};

// What became of one rewrite, for a caller that decides by it (the batch's
// retry, the report's counts) rather than by the words shown.
struct RewriteOutcome {
    FT_STATUS Status = FT_OK; // FT_OK only for a write that was read back
    RewriteStep FailedStep = RewriteStep::None;
    // Whether anything may have reached the chip's EEPROM: false when the
    // rewrite stopped before its write was sent.
    bool ReachedChip = false;
    // What was shown to the user, in order (UTF-8): a failure's one
    // message, or a successful rewrite's request to replug the device.
    std::vector<std::string> Messages;
    // The device read back as written: its state then, stored as written
    // and running as before until it is enumerated again.  None when it
    // was not read back.
    std::optional<DeviceState> StateAfter;
    // A write that failed after its first words went in: the identity it
    // was writing, and the words it was sending as far as the write sets
    // them, so that the device may be told again by how far the write got.
    std::optional<DeviceIdentity> CutIdentity;
    std::optional<Ft232rImage> CutWords;
    // After a rewrite that was read back as written.
    Reenumeration Cycle = Reenumeration::NotNeeded;
    // With the cycle started: the backend saw it end, the device back at
    // its place and address (a reset that changed no descriptor), there to
    // be read at once.
    bool CycleOverInPlace = false;

    bool Rewritten() const { return Status == FT_OK; }
};
