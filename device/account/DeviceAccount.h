#pragma once
#include "device/account/ProductDescriptions.h"
#include "device/account/RestoreChoice.h"
#include "device/rewrite/RewriteFlow.h"
#include "device/rewrite/RewritePolicy.h"
#include "device/scan/DeviceEntry.h"
#include "device/scan/DeviceScan.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// What is under way for a listed device.
enum class DeviceActivity {
    None,
    Queued,       // waits for station mode's turn
    Rewriting,    // written and read back
    Reconnecting, // its port cycled, it is awaited
};

// What the account knows of a device beyond what the scan read.
struct DeviceRecord {
    DeviceActivity Activity = DeviceActivity::None;
    // Its last rewrite in this run, whatever road it came by, for as long
    // as the device stays attached: rewritten and in order, failed and how,
    // not back, replaced in its port, not told apart from a twin.
    std::optional<FlowResult> LastRewrite;
    RewriteRoad LastRoad = RewriteRoad::Single;
    // Changes whenever what is known of the device does (its entry, what
    // is under way, its last rewrite), so that a view redraws only the
    // devices that changed.
    std::uint64_t Revision = 0;

    // Whether its last rewrite in this run failed.
    bool Failed() const { return LastRewrite && LastRewrite->Failed(); }
};

// One account of every device the scans found, kept by the core and asked
// by every command, station mode and the window, so that none of them
// keeps a place or an index of its own that could go stale.
//
// Each device gets an id (DeviceEntry::Id) when it is first listed and
// keeps it for as long as it stays attached: from scan to scan it is known
// by its place and identity where the backend tells places, else by its
// identity (twins in their order on the bus), and a device back from its
// port cycle at a new address is moved to it (Moved).  A device no longer
// listed leaves the account, and what was known of it with it; only its
// last entry is kept, so that a command that waited for its turn still
// names it, and fails as a stale list does, until nothing names it any more
// (ForgetDeparted).
//
// A device listed though it could not be opened is known by its place
// alone, with its ids where they were told: once it opens there, it is the
// same device, its serial number known at last.
class DeviceAccount {
public:
    using Clock = std::chrono::steady_clock;

    // The most devices that left that the account keeps the last entry of,
    // whatever still names them: the longest gone are forgotten first.
    static constexpr std::size_t MaxDeparted = 256;

    // A scan's list, which becomes the account's: each entry gets its id.
    // Returns the list as it stood before, with its ids.  `now`: when the
    // scan was taken, when the devices it no longer lists left, as far as
    // the account can tell.
    std::vector<DeviceEntry> Listed(ScanResult scan, Clock::time_point now = Clock::now());
    // The list as the last scan found it, with devices back from their
    // cycles at their new addresses.
    const ScanResult& Scan() const { return scan_; }

    // The device now, as listed; none once it has left.
    const DeviceEntry* Find(DeviceId id) const;
    const DeviceRecord* Record(DeviceId id) const;
    // The device as the account knows it now, or as it was last listed
    // before it left; none for an id it never gave, or a device forgotten.
    std::optional<DeviceEntry> LastKnown(DeviceId id) const;
    // Forgets each device that left at least `keptFor` before `now` and that
    // `named` says nothing names any more (a command waiting for its turn,
    // a late return awaited): its id names no device from then on.
    void ForgetDeparted(Clock::time_point now, Clock::duration keptFor,
                        const std::function<bool(DeviceId)>& named);
    // How many devices that left the account still keeps.
    std::size_t Departed() const { return departed_.size(); }

    void SetActivity(DeviceId id, DeviceActivity activity);
    // A rewritten device back from its port cycle, at a new address.
    void Moved(DeviceId id, DeviceEntry now);
    // A rewrite that ran on the device ended: its record, and what the
    // device is now as far as the rewrite read it (back from its cycle at
    // a new address, or read back as written where it stayed).
    void Rewrote(DeviceId id, const FlowResult& result, RewriteRoad road);

    // The descriptions of the family devices listed in this run, by product.
    const ProductDescriptions& Descriptions() const { return descriptions_; }
    // Which product a listed device whose product id was erased may be
    // given back; empty for any other device.
    std::vector<RestoreChoice> RestoreChoices(DeviceId id) const;
    // Whether anything of this run ties that device to the family
    // (RestoreChoice::TiedToFamily).
    bool TiedToFamily(DeviceId id) const;

    // Writes cut short after their first words went in, kept until a
    // rewrite in their socket succeeds, the last few only.  A damaged device
    // a scan finds in such a socket, whose words are those the write was
    // sending as far as it got and then stop, is listed with the identity
    // the write was putting back (DeviceState::IdentityKept), where its own
    // words no longer hold it whole.
    std::size_t CutWrites() const { return cutWrites_.size(); }
    static constexpr std::size_t MostCutWrites = 16;

private:
    // Where `id` stands in the list; none when it is not listed.
    std::optional<std::size_t> At(DeviceId id) const;

    void Changed(std::size_t at) { records_[at].Revision = ++revision_; }
    // The scan's damaged devices that a write cut short ties to its
    // identity: listed with it.
    void TieCutWrites(ScanResult& scan) const;

    struct CutWrite {
        DevicePlace Socket;
        DeviceIdentity Identity;
        Ft232rImage Words{};
    };
    std::vector<CutWrite> cutWrites_;

    ScanResult scan_;
    std::vector<DeviceRecord> records_; // row for row with scan_.Entries
    std::uint64_t revision_ = 0;
    struct Gone {
        DeviceEntry Entry;
        Clock::time_point Left;
    };
    std::map<DeviceId, Gone> departed_;
    DeviceId next_ = 1;
    ProductDescriptions descriptions_;
};
