#include "device/state/DeviceKind.h"

DeviceKind KindOf(const DeviceState& state) {
    if (state.Reach == DeviceReach::HeldElsewhere)
        return DeviceKind::HeldElsewhere;
    if (state.Reach == DeviceReach::NoAccess)
        return DeviceKind::NoAccess;
    if (state.ProductErased)
        return DeviceKind::ProductErased;
    if (state.CannotBeRewritten())
        return DeviceKind::CannotBeRewritten;
    if (state.IdentityKept)
        return DeviceKind::WriteCutShort;
    if (state.NeedsRewrite())
        return DeviceKind::NeedsRewrite;
    if (state.NeedsReplug())
        return DeviceKind::NeedsReplug;
    return DeviceKind::InOrder;
}
