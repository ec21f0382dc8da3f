#include "device/station/StationMode.h"

#include "device/CoreTexts.h"

#include <algorithm>
#include <utility>

namespace {

// The same device, not unplugged in between: at the same place where the
// backend tells places, else by its ids and serial number alone.
bool SameDevice(const DeviceEntry& a, const DeviceEntry& b) {
    return SameIdentity(a, b) && a.Place == b.Place;
}

bool Listed(const std::vector<DeviceEntry>& entries, const DeviceEntry& device) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const DeviceEntry& e) { return SameDevice(e, device); });
}

std::string Joined(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& m : messages)
        text += (text.empty() ? "" : " ") + m;
    return text;
}

} // namespace

void StationMode::TurnOn(const std::vector<DeviceEntry>& listed, std::uint32_t deviceCount,
                         const std::vector<std::string>* attached) {
    on_ = true;
    seen_ = listed;
    placesTold_ = attached != nullptr;
    judged_ = placesTold_ ? *attached : std::vector<std::string>{};
    late_.clear();
    lastCount_ = deviceCount;
    queue_.clear();
    rewritten_ = failed_ = inOrder_ = 0;
}

void StationMode::TurnOff() {
    on_ = false;
    queue_.clear();
}

bool StationMode::Known(const DeviceEntry& e) const {
    return Listed(seen_, e) || (underWay_ && SameDevice(*underWay_, e));
}

std::vector<StationMode::Event> StationMode::BusChanged(const std::vector<DeviceEntry>& entries,
                                                        std::uint32_t deviceCount,
                                                        const std::vector<std::string>* attached) {
    std::vector<Event> events;
    if (!on_)
        return events;
    const bool byPlace = placesTold_ && attached != nullptr;
    // A place that left the bus may be taken by a device plugged in.
    if (byPlace)
        std::erase_if(judged_, [&](const std::string& place) {
            return std::find(attached->begin(), attached->end(), place) == attached->end();
        });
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
                   const bool sameSocket =
                       DeviceReturn::SocketOf(e.Place) == DeviceReturn::SocketOf(d.Device.Place);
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
            return SameIdentity(d.Device, e) &&
                   DeviceReturn::SocketOf(d.Device.Place) == DeviceReturn::SocketOf(e.Place);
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
    // By the count: none plugged in, so every newcomer was attached all
    // along and only listed now; fewer than listed anew, so which ones
    // cannot be told: left alone, each with a line.
    if (!byPlace && plugged < static_cast<std::int64_t>(newcomers.size())) {
        if (plugged > 0)
            for (const DeviceEntry* newcomer : newcomers)
                events.push_back({*newcomer, StationTexts::LeftAloneUnjudged, false});
        return events;
    }
    for (const DeviceEntry* newcomer : newcomers) {
        const DeviceEntry& e = *newcomer;
        if (e.State.CannotBeRewritten()) {
            events.push_back({e, StationTexts::CannotBeRewritten, false});
        } else if (e.State.NeedsRewrite()) {
            queue_.push_back(e);
        } else {
            ++inOrder_;
            events.push_back({e, StationTexts::AlreadyInOrder, false});
        }
    }
    return events;
}

void StationMode::Returned(const DeviceEntry& device) {
    if (!on_ || Known(device))
        return;
    // In place of the entry of its old address.
    std::erase_if(seen_, [&](const DeviceEntry& e) {
        return SameIdentity(e, device) &&
               DeviceReturn::SocketOf(e.Place) == DeviceReturn::SocketOf(device.Place);
    });
    seen_.push_back(device);
    if (placesTold_)
        judged_.push_back(device.Place);
}

void StationMode::NotBack(const DeviceEntry& device) {
    if (on_)
        late_.push_back({device, false});
}

StationMode::Event StationMode::BackLate(const Late& late, const DeviceEntry& now) {
    Event event{now, StationTexts::BackLateInOrder, false, true};
    if (now.State.NeedsRewrite()) {
        // Some counterfeits keep written words only until they are reset.
        event.What = std::string(StationTexts::Error) + ReturnTexts::OldSettings;
        event.Failure = true;
        if (late.Counted && rewritten_ > 0) {
            --rewritten_;
            ++failed_;
        }
    } else if (now.State.NeedsReplug()) {
        event.What = StationTexts::BackLateNotApplied;
    }
    return event;
}

std::optional<DeviceEntry> StationMode::Next() {
    if (!on_ || underWay_ || queue_.empty())
        return std::nullopt;
    underWay_ = queue_.front();
    queue_.pop_front();
    return underWay_;
}

namespace {

// What became of a rewrite, as the journal words it.
struct Told {
    std::string What;
    bool Failure = false;
    bool Rewritten = false;
};

Told Describe(const RewriteOutcome& outcome, const std::optional<DeviceEntry>& back,
              std::optional<ReturnVerdict> verdict) {
    if (!outcome.Rewritten())
        return {std::string(StationTexts::Error) + Joined(outcome.Messages), true, false};
    switch (verdict.value_or(DeviceReturn::Verdict(outcome.Cycle, back))) {
    case ReturnVerdict::InOrder:
        return {StationTexts::RewrittenInOrder, false, true};
    case ReturnVerdict::OldSettings:
        return {std::string(StationTexts::Error) + ReturnTexts::OldSettings, true, false};
    case ReturnVerdict::NotBack:
        return {ReturnTexts::NotBackLine, false, true};
    case ReturnVerdict::NotApplied:
        return {ReturnTexts::NotAppliedLine, false, true};
    case ReturnVerdict::Replaced:
        return {ReturnTexts::ReplacedLine, false, true};
    case ReturnVerdict::Indistinct:
        return {ReturnTexts::IndistinctLine, false, true};
    }
    return {};
}

} // namespace

StationMode::Event StationMode::Finished(const RewriteOutcome& outcome,
                                         const std::optional<DeviceEntry>& back,
                                         std::optional<ReturnVerdict> verdict) {
    Event event;
    event.Rewrite = true;
    event.Device = underWay_.value_or(DeviceEntry{});
    underWay_.reset();
    // Back from its port cycle at another address: the same arrival still.
    if (back) {
        std::erase_if(seen_, [&](const DeviceEntry& e) { return SameDevice(e, event.Device); });
        seen_.push_back(*back);
        if (placesTold_)
            judged_.push_back(back->Place);
    } else if (outcome.Cycle == Reenumeration::Started && verdict != ReturnVerdict::Replaced) {
        // Another device took its socket: it was unplugged, and is an
        // arrival when it is plugged in again.
        late_.push_back({event.Device, true});
    }
    const Told told = Describe(outcome, back, verdict);
    event.What = told.What;
    event.Failure = told.Failure;
    if (told.Rewritten)
        ++rewritten_;
    else
        ++failed_;
    return event;
}

std::optional<StationMode::Event>
StationMode::CommandDone(const DeviceEntry& device, const RewriteOutcome& outcome,
                         const std::optional<DeviceEntry>& back,
                         std::optional<ReturnVerdict> verdict) const {
    if (!on_)
        return std::nullopt;
    const Told told = Describe(outcome, back, verdict);
    return Event{device, StationTexts::ByCommand + told.What, told.Failure, false, true};
}

std::string StationMode::CountsText() const {
    return StationCountsText(rewritten_, failed_, inOrder_);
}
