#include "device/station/StationMode.h"

#include "device/rewrite/OutcomeTexts.h"
#include "device/state/DeviceKind.h"
#include "device/texts/CoreTexts.h"

#include <algorithm>
#include <utility>

namespace {

// The same device, not unplugged in between: at the same place where the
// backend tells places, else by its ids and serial number alone.
bool SameDevice(const DeviceEntry& a, const DeviceEntry& b) {
    if (a.Id != 0 && b.Id != 0)
        return a.Id == b.Id;
    return SameIdentity(a, b) && a.Place == b.Place;
}

bool Listed(const std::vector<DeviceEntry>& entries, const DeviceEntry& device) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const DeviceEntry& e) { return SameDevice(e, device); });
}

} // namespace

void StationMode::TurnOn(const std::vector<DeviceEntry>& listed, std::uint32_t deviceCount,
                         const std::vector<DevicePlace>* attached) {
    on_ = true;
    seen_ = listed;
    placesTold_ = attached != nullptr;
    judged_ = placesTold_ ? *attached : std::vector<DevicePlace>{};
    late_.clear();
    lastCount_ = deviceCount;
    queue_.clear();
    rewritten_ = failed_ = inOrder_ = 0;
}

void StationMode::TurnOff() {
    on_ = false;
    queue_.clear();
}

template <class Devices>
void StationMode::RenewTwins(Devices& known, const std::vector<DeviceEntry>& entries) const {
    std::vector<DeviceId> taken;
    for (DeviceEntry& device : known) {
        if (device.Id == 0 || !device.Place.empty() || Listed(entries, device))
            continue;
        const auto renewed =
            std::find_if(entries.begin(), entries.end(), [&](const DeviceEntry& e) {
                return e.Place.empty() && SameIdentity(e, device) &&
                       std::find(taken.begin(), taken.end(), e.Id) == taken.end() &&
                       !Listed(seen_, e) && !IsQueued(e);
            });
        if (renewed != entries.end()) {
            taken.push_back(renewed->Id);
            device = *renewed;
        }
    }
}

bool StationMode::Known(const DeviceEntry& e) const {
    return Listed(seen_, e) || (underWay_ && SameDevice(*underWay_, e));
}

std::vector<StationMode::Event> StationMode::BusChanged(const std::vector<DeviceEntry>& entries,
                                                        std::uint32_t deviceCount,
                                                        const std::vector<DevicePlace>* attached) {
    std::vector<Event> events;
    if (!on_)
        return events;
    const bool byPlace = placesTold_ && attached != nullptr;
    // A place that left the bus may be taken by a device plugged in.
    if (byPlace)
        std::erase_if(judged_, [&](const DevicePlace& place) {
            return std::find(attached->begin(), attached->end(), place) == attached->end();
        });
    // Twins that nothing tells apart get new ids once one of them comes or
    // goes (DeviceAccount): a device known here under its old id is one of
    // those listed with its ids and serial number, one for one.
    RenewTwins(seen_, entries);
    RenewTwins(queue_, entries);
    // How many were plugged in since the last scan, as far as the count
    // tells: the count's change, and the listed devices that left.
    const auto left = static_cast<std::uint32_t>(std::count_if(
        seen_.begin(), seen_.end(), [&](const DeviceEntry& e) { return !Listed(entries, e); }));
    const std::int64_t plugged =
        static_cast<std::int64_t>(deviceCount) - lastCount_ + static_cast<std::int64_t>(left);
    lastCount_ = deviceCount;
    // A device that left may come back: then it is another arrival.
    std::erase_if(seen_, [&](const DeviceEntry& e) { return !Listed(entries, e); });
    for (auto it = queue_.begin(); it != queue_.end();) {
        const auto now = std::find_if(entries.begin(), entries.end(),
                                      [&](const DeviceEntry& e) { return SameDevice(e, *it); });
        if (now == entries.end()) {
            events.push_back({*it, StationTexts::LeftBeforeItsTurn, false});
            it = queue_.erase(it);
        } else {
            *it = *now; // its index as this scan found it
            ++it;
        }
    }
    // A late device's entry ends when another device takes its socket, or
    // when it is listed in another socket: plugged in anew, it is an arrival.
    // Only where places are told.
    std::erase_if(late_, [&](const Late& d) {
        return !d.Device.Place.empty() &&
               std::any_of(entries.begin(), entries.end(), [&](const DeviceEntry& e) {
                   const bool sameSocket = e.Place.SameSocket(d.Device.Place);
                   return !e.Place.empty() && sameSocket != SameIdentity(e, d.Device);
               });
    });
    std::vector<const DeviceEntry*> newcomers;
    for (const DeviceEntry& e : entries) {
        const bool queued = std::any_of(queue_.begin(), queue_.end(),
                                        [&](const DeviceEntry& q) { return SameDevice(q, e); });
        if (Known(e) || queued)
            continue;
        seen_.push_back(e);
        const auto late = std::find_if(late_.begin(), late_.end(), [&](const Late& d) {
            return SameIdentity(d.Device, e) && d.Device.Place.SameSocket(e.Place);
        });
        if (late != late_.end()) {
            events.push_back(BackLate(*late, e));
            late_.erase(late);
            continue;
        }
        if (byPlace) {
            // At a place on the bus when it was last looked at: attached
            // all along, and only listed now.
            if (std::find(judged_.begin(), judged_.end(), e.Place) != judged_.end())
                continue;
            judged_.push_back(e.Place);
        }
        newcomers.push_back(&e);
    }
    if (!byPlace) {
        // A newcomer with a twin attached: which of the two was plugged in
        // cannot be told, so neither may be written on a guess.
        std::int64_t twins = 0;
        std::erase_if(newcomers, [&](const DeviceEntry* newcomer) {
            const auto same =
                std::count_if(entries.begin(), entries.end(),
                              [&](const DeviceEntry& e) { return SameIdentity(e, *newcomer); });
            if (same < 2)
                return false;
            events.push_back({*newcomer, StationTexts::LeftAloneUnjudged, false});
            ++twins;
            return true;
        });
        // By the count: none plugged in, so every newcomer was attached all
        // along and only listed now; fewer than listed anew, so which ones
        // cannot be told: left alone, each with a line.
        const std::int64_t others = plugged - twins;
        if (others < static_cast<std::int64_t>(newcomers.size())) {
            if (others > 0)
                for (const DeviceEntry* newcomer : newcomers)
                    events.push_back({*newcomer, StationTexts::LeftAloneUnjudged, false});
            return events;
        }
    }
    for (const DeviceEntry* newcomer : newcomers) {
        const DeviceEntry& e = *newcomer;
        switch (KindOf(e.State)) {
        // Once per arrival, and left alone: freed where it is, it was
        // attached all along; plugged in again once freed, it is an arrival.
        case DeviceKind::HeldElsewhere:
            events.push_back({e, StationTexts::HeldElsewhere, false});
            break;
        case DeviceKind::NoAccess:
            events.push_back({e, StationTexts::NoAccess, false});
            break;
        // Which product it is, only the user can say.
        case DeviceKind::ProductErased:
            events.push_back({e, StationTexts::ProductErased, false});
            break;
        case DeviceKind::CannotBeRewritten:
            events.push_back({e, StationTexts::CannotBeRewritten, false});
            break;
        // Its identity had to come from the record of its write cut short:
        // written only by the user, who sees it first.
        case DeviceKind::WriteCutShort:
            events.push_back({e, StationTexts::WriteCutShort, false});
            break;
        case DeviceKind::NeedsRewrite:
            queue_.push_back(e);
            break;
        case DeviceKind::InOrder:
        case DeviceKind::NeedsReplug:
            ++inOrder_;
            events.push_back({e, StationTexts::AlreadyInOrder, false, false, false, true});
            break;
        }
    }
    return events;
}

void StationMode::Returned(const DeviceEntry& before, const DeviceEntry& back) {
    // In place of the entry of its old address.
    std::erase_if(seen_, [&](const DeviceEntry& e) {
        return SameDevice(e, before) || (SameIdentity(e, back) && e.Place.SameSocket(back.Place));
    });
    seen_.push_back(back);
    if (placesTold_)
        judged_.push_back(back.Place);
}

StationMode::Event StationMode::BackLate(const Late& late, const DeviceEntry& now) {
    Event event{now, StationTexts::BackLateInOrder, false, true};
    const DeviceKind kind = KindOf(now.State);
    if (kind == DeviceKind::NeedsRewrite) {
        // Some counterfeits keep written words only until they are reset.
        event.What = std::string(StationTexts::Error) + ReturnTexts::OldSettings;
        event.Failure = true;
        if (late.Counted && rewritten_ > 0) {
            --rewritten_;
            ++failed_;
        }
    } else if (kind == DeviceKind::NeedsReplug) {
        event.What = StationTexts::BackLateNotApplied;
    }
    return event;
}

std::optional<StationMode::Event> StationMode::FailedLate(const DeviceEntry& before,
                                                          const DeviceEntry& now, bool own) {
    if (!on_)
        return std::nullopt;
    Returned(before, now);
    if (own && rewritten_ > 0) {
        --rewritten_;
        ++failed_;
    }
    // Some counterfeits keep written words only until they are reset.
    const std::string what = std::string(StationTexts::Error) + ReturnTexts::OldSettings;
    return Event{now, own ? what : StationTexts::ByCommand + what, true, own, !own};
}

bool StationMode::Names(DeviceId id) const {
    const auto is = [id](const DeviceEntry& e) { return e.Id == id; };
    return (underWay_ && is(*underWay_)) || std::any_of(queue_.begin(), queue_.end(), is) ||
           std::any_of(late_.begin(), late_.end(), [&](const Late& d) { return is(d.Device); });
}

void StationMode::AwaitLate(Late late) {
    late_.push_back(std::move(late));
    if (late_.size() > MaxLate)
        late_.erase(late_.begin());
}

bool StationMode::IsQueued(const DeviceEntry& device) const {
    return std::any_of(queue_.begin(), queue_.end(),
                       [&](const DeviceEntry& q) { return SameDevice(q, device); });
}

std::optional<DeviceEntry> StationMode::Next() {
    if (!on_ || underWay_ || queue_.empty())
        return std::nullopt;
    underWay_ = queue_.front();
    queue_.pop_front();
    return underWay_;
}

StationMode::Event StationMode::Finished(const FlowResult& result) {
    Event event;
    event.Rewrite = true;
    event.Device = underWay_.value_or(result.Device);
    underWay_.reset();
    // Back from its port cycle at another address: the same arrival still.
    if (result.Back) {
        Returned(event.Device, *result.Back);
    } else if (result.Outcome.Cycle == Reenumeration::Started &&
               result.Verdict != ReturnVerdict::Replaced) {
        // Not back within the wait: when it comes back later, at its
        // socket, it is the same arrival.  Another device in its socket
        // means it was unplugged, and is an arrival when plugged in again.
        AwaitLate({event.Device, true});
    }
    const OutcomeTexts told = OutcomeTexts::Of(result);
    event.What = told.JournalLine;
    event.Failure = told.Failed;
    if (told.Failed)
        ++failed_;
    else
        ++rewritten_;
    return event;
}

std::optional<StationMode::Event> StationMode::CommandDone(const FlowResult& result) {
    if (!on_)
        return std::nullopt;
    // Written by the user's command: not again in the queue's turn.
    std::erase_if(queue_, [&](const DeviceEntry& q) { return SameDevice(q, result.Device); });
    if (!Known(result.Device))
        seen_.push_back(result.Device);
    if (result.Back)
        Returned(result.Device, *result.Back);
    else if (result.Outcome.Rewritten() && result.Verdict == ReturnVerdict::NotBack)
        AwaitLate({result.Device, false});
    const OutcomeTexts told = OutcomeTexts::Of(result);
    return Event{result.Device, StationTexts::ByCommand + told.JournalLine, told.Failed, false,
                 true};
}

StationMode::Verdict StationMode::Event::Told() const {
    if (Failure)
        return Verdict::Failed;
    return Rewrite || ByCommand || FoundInOrder ? Verdict::Passed : Verdict::LeftAlone;
}

std::string StationMode::CountsText() const {
    return StationCountsText(rewritten_, failed_, inOrder_);
}
