#pragma once
#include "device/d2xx/D2xxApi.h"
#include "device/family/FixedConfig.h"
#include "device/rewrite/RewriteOutcome.h"
#include "device/scan/DeviceScan.h"
#include "device/texts/CoreTexts.h"
#include "device/texts/MessageSink.h"

#include <cstdint>
#include <optional>

// Returned when the device now at the index is not the one the caller
// means: not a family device, not the device of the list row, or, at the
// write, not the device whose identity was read.
constexpr FT_STATUS StaleDeviceStatus = FT_DEVICE_NOT_FOUND;

// Returned when the device's identity cannot be written back whole
// (IdentityFit): nothing was written.
constexpr FT_STATUS UnwritableIdentityStatus = FT_EEPROM_READ_FAILED;

// Returned when the library accepted the write but reading the device back
// did not show the new configuration, or could not be done.
constexpr FT_STATUS UnverifiedWriteStatus = FT_EEPROM_WRITE_FAILED;

// Rewrites the EEPROM of the device a scan listed with the family's
// configuration (FixedConfig.h), keeping its identity, then reads it back.
//
// The device now at the entry's index must be a family device with the ids
// and serial number the scan read, and, where the backend tells places, at
// the place where the scan found it: a list gone stale cannot rewrite
// another device.  One whose identity the record cannot carry whole or the
// chip cannot hold is left alone.  The write goes only to the device that
// was read: another one at the index by then is left alone, even one with
// the same identity where the backend tells places.
//
// Each failing step is shown through `messages` once, at once.  The status
// is FT_OK only when the device was read back holding what was written, else
// the failing step's.  A write that the backend could not undo its
// preparation for is still FT_OK, with a message that asks for a replug.
FT_STATUS ProgramDevice(D2xxApi& d2xx, MessageSink& messages, const DeviceEntry& listed);

// The same rewrite, with all it has to tell beyond the status.
//
// A device listed as not opened, or with its product id erased, is refused
// as listed, before any open (RewriteStep::Refused): the one has nothing
// read to write back, the other no product to write.
//
// `listedJustRead`: the entry is the read of moments ago (the refresh that
// found the device plugged in).  Where the backend reads strings whole and
// tells each device's address, that read stands for the rewrite's own
// first one: the device is not read for its identity again, and the write
// goes to it only at the place and address it was read at, once the
// write's handle shows the identity read (from the backend's image of that
// read, or, where it keeps none any more, from the device read there).
RewriteOutcome RewriteDevice(D2xxApi& d2xx, MessageSink& messages, const DeviceEntry& listed,
                             bool listedJustRead = false);

// The same rewrite for a device listed with its product id erased
// (DeviceState::ProductErased), with `productId`, one of the family's, in
// place of 0: the identity otherwise kept, read back and cycled as any.
// Refused before any open for a device listed otherwise or a product id
// outside the family.
RewriteOutcome RestoreDevice(D2xxApi& d2xx, MessageSink& messages, const DeviceEntry& listed,
                             std::uint16_t productId);

// A rewrite refused before the device is touched, with `message` shown:
// the device may not be the one listed (RewriteStep::Refused).
RewriteOutcome RefuseDevice(MessageSink& messages, const char* message);

// The same rewrite of a device whose write was cut short in its identity's
// words (DeviceState::IdentityKept), with the identity listed, which the
// program kept from before that write: the device is found at its listed
// place alone, its words holding no identity to compare.  Only the user's
// F9, the identity shown to them first, asks for it.
RewriteOutcome FinishCutWrite(D2xxApi& d2xx, MessageSink& messages, const DeviceEntry& listed);

// The message a rewrite (`restoreTo`: a restore to that product id; `kept`:
// a write cut short finished with the identity kept) of the device as
// listed is refused with before it is opened; null when it may be tried.
const char* RefusalOf(const DeviceEntry& listed, std::optional<std::uint16_t> restoreTo,
                      bool kept = false);
