#include "device/account/RowState.h"

#include "device/texts/CoreTexts.h"

namespace {

RowState Shown(RowState::Kind kind, DeviceKind read) {
    using Kind = RowState::Kind;
    using Image = RowState::Image;
    RowState row;
    row.State = kind;
    row.Read = read;
    switch (kind) {
    case Kind::InOrder:
        row.Text = StateTexts::InOrder;
        row.Picture = Image::InOrder;
        break;
    case Kind::NeedsRewrite:
        row.Text = StateTexts::NeedsRewrite;
        row.Picture = Image::Warning;
        break;
    case Kind::NeedsReplug:
        row.Text = StateTexts::NeedsReplug;
        row.Picture = Image::Replug;
        break;
    case Kind::CannotBeRewritten:
        row.Text = StateTexts::CannotBeRewritten;
        row.Picture = Image::Blocked;
        break;
    case Kind::HeldElsewhere:
        row.Text = StateTexts::HeldElsewhere;
        row.Picture = Image::Held;
        break;
    case Kind::NoAccess:
        row.Text = StateTexts::NoAccess;
        row.Picture = Image::Held;
        break;
    case Kind::ProductErased:
        row.Text = StateTexts::ProductErased;
        row.Picture = Image::Erased;
        break;
    case Kind::WriteCutShort:
        row.Text = StateTexts::WriteCutShort;
        row.Picture = Image::Warning;
        break;
    case Kind::Failed:
        row.Text = StateTexts::RewriteFailed;
        row.Picture = Image::Failed;
        row.FailureMark = true;
        break;
    case Kind::Rewriting:
        row.Text = StateTexts::Rewriting;
        row.Picture = Image::Busy;
        break;
    case Kind::Reconnecting:
        row.Text = StateTexts::Reconnecting;
        row.Picture = Image::Busy;
        break;
    }
    return row;
}

RowState::Kind KindShown(DeviceKind read) {
    using Kind = RowState::Kind;
    switch (read) {
    case DeviceKind::InOrder:
        return Kind::InOrder;
    case DeviceKind::NeedsRewrite:
        return Kind::NeedsRewrite;
    case DeviceKind::NeedsReplug:
        return Kind::NeedsReplug;
    case DeviceKind::CannotBeRewritten:
        return Kind::CannotBeRewritten;
    case DeviceKind::HeldElsewhere:
        return Kind::HeldElsewhere;
    case DeviceKind::NoAccess:
        return Kind::NoAccess;
    case DeviceKind::ProductErased:
        return Kind::ProductErased;
    case DeviceKind::WriteCutShort:
        return Kind::WriteCutShort;
    }
    return Kind::InOrder;
}

} // namespace

RowState RowState::Of(const DeviceEntry& device, const DeviceRecord* record) {
    const DeviceKind read = KindOf(device.State);
    const DeviceActivity activity = record != nullptr ? record->Activity : DeviceActivity::None;
    if (activity == DeviceActivity::Rewriting)
        return Shown(Kind::Rewriting, read);
    if (activity == DeviceActivity::Reconnecting)
        return Shown(Kind::Reconnecting, read);
    // Why any rewrite refuses it is said before a failed one.
    const bool apart = read == DeviceKind::HeldElsewhere || read == DeviceKind::NoAccess ||
                       read == DeviceKind::ProductErased || read == DeviceKind::CannotBeRewritten;
    // Until the device leaves, its failure is not passed over as if it had
    // never been tried.
    const bool failed = record != nullptr && record->Failed();
    if (!apart && failed)
        return Shown(Kind::Failed, read);
    RowState row = Shown(KindShown(read), read);
    // A write that went in and did not hold (a restore whose product id is
    // erased again) is a failure as well as what the device reads as now.
    if (apart && failed && record->LastRewrite->Outcome.Rewritten()) {
        row.FailureMark = true;
        row.Picture = Image::Failed;
    }
    return row;
}

std::vector<RowState> RowState::All() {
    std::vector<RowState> all;
    for (const Kind kind :
         {Kind::InOrder, Kind::NeedsRewrite, Kind::NeedsReplug, Kind::CannotBeRewritten,
          Kind::HeldElsewhere, Kind::NoAccess, Kind::ProductErased, Kind::WriteCutShort,
          Kind::Failed, Kind::Rewriting, Kind::Reconnecting})
        all.push_back(Shown(kind, DeviceKind::InOrder));
    return all;
}
