#include "device/account/DeviceAccount.h"

#include <algorithm>
#include <utility>

namespace {

// The same device at the same place, where one of the two entries could
// not be opened and knows only what its enumeration told: its ids, and its
// serial number where the system kept it.
bool SameUnopened(const DeviceEntry& a, const DeviceEntry& b) {
    return (a.State.NotOpened() || b.State.NotOpened()) && !a.Place.empty() && a.Place == b.Place &&
           a.VendorId == b.VendorId && a.ProductId == b.ProductId &&
           (a.SerialNumber.empty() || b.SerialNumber.empty() || a.SerialNumber == b.SerialNumber);
}

} // namespace

std::vector<DeviceEntry> DeviceAccount::Listed(ScanResult scan, Clock::time_point now) {
    descriptions_.Note(scan.Entries);
    std::vector<bool> taken(scan_.Entries.size(), false);
    std::vector<DeviceRecord> records;
    for (DeviceEntry& e : scan.Entries) {
        std::optional<std::size_t> known;
        for (std::size_t i = 0; i < scan_.Entries.size() && !known; ++i) {
            const DeviceEntry& old = scan_.Entries[i];
            // By place where it is told; twins without places in their
            // order on the bus, which a scan keeps.
            if (!taken[i] &&
                ((SameIdentity(old, e) && old.Place == e.Place) || SameUnopened(old, e)))
                known = i;
        }
        if (known) {
            taken[*known] = true;
            e.Id = scan_.Entries[*known].Id;
            records.push_back(records_[*known]);
            if (!(e == scan_.Entries[*known]))
                records.back().Revision = ++revision_;
        } else {
            e.Id = next_++;
            records.emplace_back();
            records.back().Revision = ++revision_;
        }
    }
    for (std::size_t i = 0; i < scan_.Entries.size(); ++i)
        if (!taken[i])
            departed_[scan_.Entries[i].Id] = {scan_.Entries[i], now};
    while (departed_.size() > MaxDeparted)
        departed_.erase(
            std::min_element(departed_.begin(), departed_.end(), [](const auto& a, const auto& b) {
                return a.second.Left < b.second.Left;
            }));
    std::vector<DeviceEntry> before = std::move(scan_.Entries);
    scan_ = std::move(scan);
    records_ = std::move(records);
    return before;
}

std::optional<std::size_t> DeviceAccount::At(DeviceId id) const {
    for (std::size_t i = 0; i < scan_.Entries.size(); ++i)
        if (scan_.Entries[i].Id == id)
            return i;
    return std::nullopt;
}

const DeviceEntry* DeviceAccount::Find(DeviceId id) const {
    const auto at = At(id);
    return at ? &scan_.Entries[*at] : nullptr;
}

const DeviceRecord* DeviceAccount::Record(DeviceId id) const {
    const auto at = At(id);
    return at ? &records_[*at] : nullptr;
}

std::optional<DeviceEntry> DeviceAccount::LastKnown(DeviceId id) const {
    if (const DeviceEntry* now = Find(id))
        return *now;
    if (const auto gone = departed_.find(id); gone != departed_.end())
        return gone->second.Entry;
    return std::nullopt;
}

void DeviceAccount::ForgetDeparted(Clock::time_point now, Clock::duration keptFor,
                                   const std::function<bool(DeviceId)>& named) {
    std::erase_if(departed_, [&](const auto& gone) {
        return now - gone.second.Left >= keptFor && !named(gone.first);
    });
}

void DeviceAccount::SetActivity(DeviceId id, DeviceActivity activity) {
    if (const auto at = At(id); at && records_[*at].Activity != activity) {
        records_[*at].Activity = activity;
        Changed(*at);
    }
}

void DeviceAccount::Moved(DeviceId id, DeviceEntry now) {
    if (const auto at = At(id)) {
        now.Id = id;
        scan_.Entries[*at] = std::move(now);
        Changed(*at);
    }
}

void DeviceAccount::Rewrote(DeviceId id, const FlowResult& result, RewriteRoad road) {
    const auto at = At(id);
    if (!at)
        return;
    records_[*at].LastRewrite = result;
    records_[*at].LastRoad = road;
    // Back from its cycle, it was read as it came back; else what was read
    // back right after the write is what it holds now.
    if (result.Back && result.Outcome.Rewritten()) {
        DeviceEntry back = *result.Back;
        back.Id = id;
        scan_.Entries[*at] = std::move(back);
    } else if (!result.Back && result.Outcome.StateAfter) {
        scan_.Entries[*at].State = *result.Outcome.StateAfter;
    }
    Changed(*at);
}

std::vector<RestoreChoice> DeviceAccount::RestoreChoices(DeviceId id) const {
    const DeviceEntry* device = Find(id);
    if (device == nullptr || !device->State.ProductErased)
        return {};
    return RestoreChoice::For(*device, descriptions_);
}
