#pragma once
#include "device/state/DeviceState.h"

// What a listed device is, as the scan read it, in the one order of
// precedence that every place telling it keeps: one that could not be
// opened (held by another program, or no rights to it), then one whose
// product id a driver erased, then one whose identity a rewrite could not
// write back, then one whose write was cut short in its identity's words
// (its identity kept from before), then one that needs the rewrite, then
// one that needs a replug, else in order.
enum class DeviceKind {
    InOrder,
    NeedsRewrite,
    NeedsReplug,
    CannotBeRewritten,
    HeldElsewhere,
    NoAccess,
    ProductErased,
    WriteCutShort,
};

DeviceKind KindOf(const DeviceState& state);
