#include "device/account/DeviceAccount.h"

#include "device/family/SerNumUSB.h"

#include <algorithm>
#include <utility>

namespace {

// The same device at the same place, where one of the two entries could
// not be opened and knows only what its enumeration told: its ids, and its
// serial number where the system kept it.
// A newcomer in the socket of a device held by another program is another
// device where anything known of both differs: a description too.
bool SameUnopened(const DeviceEntry& a, const DeviceEntry& b) {
    const auto agree = [](const std::string& x, const std::string& y) {
        return x.empty() || y.empty() || x == y;
    };
    return (a.State.NotOpened() || b.State.NotOpened()) && !a.Place.empty() && a.Place == b.Place &&
           a.VendorId == b.VendorId && a.ProductId == b.ProductId &&
           agree(a.SerialNumber, b.SerialNumber) && agree(a.Description, b.Description);
}

// Where no place is told, the serial port the system gave a device tells
// twins apart, where both entries know one.
bool PortsAgree(const DeviceEntry& a, const DeviceEntry& b) {
    return a.Port.empty() || b.Port.empty() || a.Port == b.Port;
}

std::size_t Twins(const std::vector<DeviceEntry>& entries, const DeviceEntry& device,
                  bool withoutPort) {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [&](const DeviceEntry& e) {
            return e.Place.empty() && SameIdentity(e, device) && (!withoutPort || e.Port.empty());
        }));
}

} // namespace

namespace {

// Whether a damaged device's words are those a cut-short write was sending
// as far as it got, and then stop being so before its identity's end: the
// header, the ids and more went in, the strings did not all.  A device
// whose words hold all that was being written needs nothing kept: its own
// identity is whole.
bool CutShortBy(const Ft232rImage& image, const Ft232rImage& words) {
    std::size_t end = Ft232rStringsOffset;
    for (const std::size_t at : {std::size_t{0x0E}, std::size_t{0x10}, std::size_t{0x12}})
        end = std::max(end, static_cast<std::size_t>(words[at] & 0x7F) + words[at + 1]);
    const std::size_t endWord = std::min((end + 1) / 2, Ft232rChecksumOffset / 2);
    std::size_t same = 0;
    while (same < endWord && image[2 * same] == words[2 * same] &&
           image[2 * same + 1] == words[2 * same + 1])
        ++same;
    return same >= 3 && same < endWord;
}

bool SameIdentityAs(const DeviceEntry& e, const DeviceIdentity& identity) {
    return e.VendorId == identity.VendorId && e.ProductId == identity.ProductId &&
           e.Manufacturer == identity.Manufacturer && e.Description == identity.Description &&
           e.SerialNumber == identity.SerialNumber;
}

} // namespace

void DeviceAccount::TieCutWrites(ScanResult& scan) const {
    for (const DamagedDevice& damaged : scan.Damaged) {
        const auto cut =
            std::find_if(cutWrites_.rbegin(), cutWrites_.rend(), [&](const CutWrite& c) {
                return c.Socket.SameSocket(damaged.Place) && CutShortBy(damaged.Image, c.Words);
            });
        if (cut == cutWrites_.rend())
            continue;
        const auto listed =
            std::find_if(scan.Entries.begin(), scan.Entries.end(), [&](const DeviceEntry& e) {
                return e.DeviceIndex == damaged.DeviceIndex;
            });
        if (damaged.Listed && listed != scan.Entries.end() &&
            SameIdentityAs(*listed, cut->Identity))
            continue;
        DeviceEntry kept;
        kept.VendorId = cut->Identity.VendorId;
        kept.ProductId = cut->Identity.ProductId;
        kept.Manufacturer = cut->Identity.Manufacturer;
        kept.Description = cut->Identity.Description;
        kept.SerialNumber = cut->Identity.SerialNumber;
        kept.SerialText = FormatSerialNumber(kept.SerialNumber, GetSerialBase(kept.ProductId));
        kept.DeviceIndex = damaged.DeviceIndex;
        kept.Place = damaged.Place;
        kept.Port = damaged.Port;
        kept.UsbPort = damaged.UsbPort;
        kept.State.ChecksumBad = true;
        kept.State.IdentityKept = true;
        kept.State.Identity = IdentityFit::Of(cut->Identity);
        if (damaged.Listed && listed != scan.Entries.end()) {
            *listed = std::move(kept);
            continue;
        }
        const auto at =
            std::find_if(scan.Entries.begin(), scan.Entries.end(),
                         [&](const DeviceEntry& e) { return e.DeviceIndex > damaged.DeviceIndex; });
        scan.Entries.insert(at, std::move(kept));
    }
}

std::vector<DeviceEntry> DeviceAccount::Listed(ScanResult scan, Clock::time_point now) {
    TieCutWrites(scan);
    descriptions_.Note(scan.Entries);
    std::vector<bool> taken(scan_.Entries.size(), false);
    std::vector<DeviceRecord> records;
    for (DeviceEntry& e : scan.Entries) {
        // Twins that neither a place nor a serial port tells apart are
        // known in their order on the bus only while none of them came or
        // went: once one did, which one is which cannot be told, and an id
        // must never move to another device.
        const bool untold = e.Place.empty() &&
                            (e.Port.empty() || Twins(scan_.Entries, e, true) > 0) &&
                            Twins(scan_.Entries, e, false) != Twins(scan.Entries, e, false);
        std::optional<std::size_t> known;
        for (std::size_t i = 0; i < scan_.Entries.size() && !known && !untold; ++i) {
            const DeviceEntry& old = scan_.Entries[i];
            // By place where it is told, else by the serial port where it
            // is known; twins without either in their order on the bus,
            // which a scan keeps.
            if (!taken[i] &&
                ((SameIdentity(old, e) && old.Place == e.Place && PortsAgree(old, e)) ||
                 SameUnopened(old, e)))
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
    const DevicePlace& place = scan_.Entries[*at].Place;
    if (result.Outcome.Rewritten() && !place.empty())
        std::erase_if(cutWrites_, [&](const CutWrite& c) { return c.Socket.SameSocket(place); });
    if (result.Outcome.CutIdentity && result.Outcome.CutWords && !result.Device.Place.empty()) {
        std::erase_if(cutWrites_,
                      [&](const CutWrite& c) { return c.Socket.SameSocket(result.Device.Place); });
        cutWrites_.push_back(
            {result.Device.Place, *result.Outcome.CutIdentity, *result.Outcome.CutWords});
        if (cutWrites_.size() > MostCutWrites)
            cutWrites_.erase(cutWrites_.begin());
    }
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

bool DeviceAccount::TiedToFamily(DeviceId id) const {
    const DeviceEntry* device = Find(id);
    return device != nullptr && RestoreChoice::TiedToFamily(*device, descriptions_);
}

std::vector<RestoreChoice> DeviceAccount::RestoreChoices(DeviceId id) const {
    const DeviceEntry* device = Find(id);
    if (device == nullptr || !device->State.ProductErased)
        return {};
    return RestoreChoice::For(*device, descriptions_);
}
