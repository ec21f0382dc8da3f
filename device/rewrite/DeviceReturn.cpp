#include "device/rewrite/DeviceReturn.h"

#include "device/d2xx/DeviceAccess.h"

#include <algorithm>
#include <utility>

DeviceReturn::DeviceReturn(D2xxApi& d2xx, std::vector<DeviceEntry> devices,
                           const ScanResult& listed, std::int64_t settleMs)
    : d2xx_(d2xx), back_(devices.size()), byPlace_(DeviceAccess(d2xx).TellsPlaces()),
      // Time, not a count of looks: every word of a change on the bus brings
      // a look sooner, and a burst of them would make any count in no time.
      settledAt_(std::chrono::steady_clock::now() + std::chrono::milliseconds(settleMs)) {
    known_.ForeignPlaces = listed.ForeignPlaces;
    for (const DeviceEntry& e : listed.Entries)
        if (std::none_of(devices.begin(), devices.end(),
                         [&](const DeviceEntry& d) { return d.Place == e.Place; }))
            known_.Entries.push_back(e);
    for (DeviceEntry& device : devices) {
        Awaited awaited;
        awaited.Twins = std::max<std::size_t>(
            1, static_cast<std::size_t>(
                   std::count_if(listed.Entries.begin(), listed.Entries.end(),
                                 [&](const DeviceEntry& e) { return SameIdentity(e, device); })));
        awaited.Device = std::move(device);
        awaited_.push_back(std::move(awaited));
    }
}

ReturnVerdict DeviceReturn::Verdict(Reenumeration cycle, const std::optional<DeviceEntry>& back) {
    switch (cycle) {
    case Reenumeration::NotNeeded:
        return ReturnVerdict::InOrder;
    case Reenumeration::NotSupported:
    case Reenumeration::Failed:
        return ReturnVerdict::NotApplied;
    case Reenumeration::Started:
        break;
    }
    if (!back)
        return ReturnVerdict::NotBack;
    if (back->State.ProductErased)
        return ReturnVerdict::ErasedAgain;
    // Some counterfeits keep written words only until they are reset.
    if (back->State.NeedsRewrite())
        return ReturnVerdict::OldSettings;
    return back->State.NeedsReplug() ? ReturnVerdict::NotApplied : ReturnVerdict::InOrder;
}

bool DeviceReturn::AllBack() const {
    return std::all_of(awaited_.begin(), awaited_.end(),
                       [](const Awaited& a) { return a.State != Found::Not; });
}

ReturnVerdict DeviceReturn::VerdictOf(std::size_t i, Reenumeration cycle) const {
    if (cycle == Reenumeration::Started) {
        if (awaited_.at(i).State == Found::Replaced)
            return ReturnVerdict::Replaced;
        if (awaited_.at(i).State == Found::Indistinct)
            return ReturnVerdict::Indistinct;
    }
    return Verdict(cycle, back_.at(i));
}

void DeviceReturn::Conclude() {
    for (std::size_t i = 0; i < awaited_.size(); ++i)
        if (awaited_[i].State == Found::Not && awaited_[i].Candidate) {
            awaited_[i].State = Found::Back;
            back_[i] = awaited_[i].Candidate;
        }
}

namespace {

// The awaited device as it may come back: with its ids and serial number,
// or with the same serial number and its product id erased again.
bool AsItMayComeBack(const DeviceEntry& e, const DeviceEntry& device) {
    return SameIdentity(e, device) || (e.State.ProductErased && e.VendorId == device.VendorId &&
                                       e.SerialNumber == device.SerialNumber);
}

} // namespace

bool DeviceReturn::Settled() const {
    return std::chrono::steady_clock::now() >= settledAt_;
}

const std::vector<std::optional<DeviceEntry>>& DeviceReturn::Look() {
    const ScanResult now = ScanDevices(d2xx_, known_);
    if (!now.Success)
        return back_;
    for (std::size_t i = 0; i < awaited_.size(); ++i)
        if (awaited_[i].State == Found::Not)
            back_[i] = Find(awaited_[i], now);
    return back_;
}

std::optional<DeviceEntry> DeviceReturn::Find(Awaited& awaited, const ScanResult& now) const {
    const DeviceEntry& device = awaited.Device;
    if (byPlace_) {
        for (const DeviceEntry& e : now.Entries) {
            // One that would not open tells nothing of what it holds: it is
            // not back until it can be read.
            if (e.Place.empty() || !e.Place.SameSocket(device.Place) || e.State.NotOpened())
                continue;
            // Another device in its socket: it was unplugged meanwhile, and
            // the newcomer is an ordinary device, nothing of the rewrite's.
            if (!AsItMayComeBack(e, device)) {
                awaited.State = Found::Replaced;
                return std::nullopt;
            }
            // At a new address it was enumerated again, and is back.  At its
            // old one, or at a place with no address (the library's location
            // id), it may not have left yet: back once seen away, or once
            // the cycle has had its time (a reset that changed nothing the
            // bus sees), unless the backend saw the reset end there.
            const bool moved = device.Place.TellsReplug() && e.Place != device.Place;
            if (moved || awaited.SeenAway || awaited.OverInPlace || Settled()) {
                awaited.State = Found::Back;
                awaited.BySettle = !moved && !awaited.SeenAway;
                return e;
            }
            return std::nullopt;
        }
        awaited.SeenAway = true;
        return std::nullopt;
    }
    std::vector<const DeviceEntry*> same;
    for (const DeviceEntry& e : now.Entries)
        if (AsItMayComeBack(e, device) && !e.State.NotOpened())
            same.push_back(&e);
    if (same.size() < awaited.Twins) {
        awaited.SeenAway = true;
        return std::nullopt;
    }
    if (!awaited.SeenAway && !awaited.OverInPlace && !Settled())
        return std::nullopt;
    // A twin attached before the cycle may be what is listed: no verdict
    // may come from it.
    if (awaited.Twins > 1) {
        awaited.State = Found::Indistinct;
        return std::nullopt;
    }
    // Alone, as written, it is back.  Beside a twin plugged in since, the
    // one as written is it, and the other the newcomer, which holds the old
    // settings a rewrite fixes; two of either cannot be told apart.
    const auto inOrder = std::count_if(same.begin(), same.end(), [](const DeviceEntry* e) {
        return !e->State.NeedsRewrite() && !e->State.ProductErased;
    });
    if (inOrder == 1) {
        const auto back = std::find_if(same.begin(), same.end(), [](const DeviceEntry* e) {
            return !e->State.NeedsRewrite() && !e->State.ProductErased;
        });
        awaited.State = Found::Back;
        awaited.BySettle = !awaited.SeenAway;
        awaited.Candidate.reset();
        return **back;
    }
    if (same.size() > 1) {
        awaited.State = Found::Indistinct;
        return std::nullopt;
    }
    // Alone, with its old settings: a counterfeit that lost its write, or a
    // twin plugged in while it is away.  Only the end of the waiting tells.
    awaited.Candidate = *same.front();
    return std::nullopt;
}
