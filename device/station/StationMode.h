#pragma once
#include "device/rewrite/DeviceReturn.h"
#include "device/rewrite/RewriteFlow.h"
#include "device/scan/DeviceScan.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// Station mode: every family device plugged in while it is on, and that
// needs the rewrite, is rewritten, one at a time, in the order the devices
// arrived.  It decides what to do with each arrival and keeps the counts;
// the caller scans, rewrites (as F9 does) and shows what it reports.
//
// The devices attached when the mode is turned on are left alone, and a
// device is handled once per arrival: it must leave and come back to be
// handled again.  A device comes back from its own rewrite's port cycle at
// a new address, which is not an arrival.
//
// Where the backend tells places, an arrival is a device listed at a place
// that was not on the bus when it was last looked at, judged from every
// device the backend counts, listed or not: one attached all along but not
// listed (another program held it, the user had no rights to it) and
// listed now, once freed, is left alone.  Where it does not, a device
// listed for the first time is an arrival only where the device count
// says that many were plugged in; a newcomer the count cannot tell about,
// and one with the ids and serial number of another device attached (which
// of the two is new cannot be told), is left alone with a line that says
// so (F9 still rewrites it).  Devices are known by the account's ids where
// their entries carry them, so a device back at a new address is the same.
//
// Some arrivals are never written, each told once: one that could not be
// opened (another program holds it, no rights), and one whose product id
// was erased, which only the user can give back.
class StationMode {
public:
    // What an event tells of its device at a glance, for a technician
    // across the bench: in order (rewritten, or found so), failed, or left
    // as it was (not written, whatever it needs).
    enum class Verdict { Passed, Failed, LeftAlone };

    // What happened to a device, for the journal.
    struct Event {
        DeviceEntry Device;
        std::string What; // UTF-8
        bool Failure = false;
        // What came of a rewrite of station mode's own (late returns
        // included), as against a device left unwritten or the user's
        // rewrite (ByCommand), which the caller hears of by its own road.
        bool Rewrite = false;
        bool ByCommand = false;
        // Arrived in order: nothing to write.
        bool FoundInOrder = false;

        Verdict Told() const;
    };

    bool On() const { return on_; }
    // `listed`: the devices listed now, left alone; `deviceCount`: every
    // device the backend counts now, listed or not; `attached`: where every
    // one of them is, where the backend tells places (null otherwise).
    void TurnOn(const std::vector<DeviceEntry>& listed, std::uint32_t deviceCount,
                const std::vector<DevicePlace>* attached = nullptr);
    // Queued devices are dropped, unwritten.
    void TurnOff();

    // A scan's entries and device count, after devices may have been
    // plugged in or out.  Arrivals that need the rewrite are queued; the
    // others, and queued devices that left, are reported.  Nothing while
    // the mode is off.
    std::vector<Event> BusChanged(const std::vector<DeviceEntry>& entries,
                                  std::uint32_t deviceCount,
                                  const std::vector<DevicePlace>* attached = nullptr);

    // The next device to rewrite, as the last scan found it; none when the
    // queue is empty.  It stays the device under way until Finished.
    std::optional<DeviceEntry> Next();
    const std::optional<DeviceEntry>& UnderWay() const { return underWay_; }
    // Devices waiting for their turn.
    std::size_t Queued() const { return queue_.size(); }
    bool IsQueued(const DeviceEntry& device) const;
    // Whether the mode still has a word for the device of that id to come:
    // queued, under way, or rewritten and awaited late.
    bool Names(DeviceId id) const;
    // The most devices not back within their wait that the mode awaits
    // still: beyond them the longest awaited is taken for gone for good.
    static constexpr std::size_t MaxLate = 64;
    std::size_t AwaitedLate() const { return late_.size(); }
    // The rewrite of the device under way ended, with its flow's result:
    // its journal line, counted.
    Event Finished(const FlowResult& result);

    // A rewrite the user gave (F9, a batch) while the mode is on: the device
    // leaves the queue, if it waited there (it is written once), and is
    // not an arrival when it comes back from its cycle, however late.  Its
    // journal line; the counts are station mode's own and stay.  None while
    // the mode is off.
    std::optional<Event> CommandDone(const FlowResult& result);

    // A rewritten device taken for back only because its cycle had had its
    // time, now read again with its old settings (its cycle took effect
    // late, and the chip lost its write): a failure of the rewrite that was
    // told in order, counted as such where it was station mode's own
    // (`own`), and the device is the same one, not an arrival.  `now`: as
    // it is listed now.  Its journal line; none while the mode is off.
    std::optional<Event> FailedLate(const DeviceEntry& before, const DeviceEntry& now, bool own);
    // The same device back in order under a new id: not an arrival.
    void BackInOrder(const DeviceEntry& before, const DeviceEntry& now) { Returned(before, now); }

    std::size_t Rewritten() const { return rewritten_; }
    std::size_t Failed() const { return failed_; }
    std::size_t InOrder() const { return inOrder_; }
    // "Авто: перепрошито K, ошибок F, в норме N"
    std::string CountsText() const;

private:
    bool Known(const DeviceEntry& e) const;
    // Devices of `known` listed anew under new ids, as twins nothing tells
    // apart are once one of them came or went, take their new entries.
    template <class Devices>
    void RenewTwins(Devices& known, const std::vector<DeviceEntry>& entries) const;
    // A device rewritten and back from its port cycle: the same arrival.
    void Returned(const DeviceEntry& before, const DeviceEntry& back);

    bool on_ = false;
    std::vector<DeviceEntry> seen_; // handled or left alone, while attached
    // Rewritten and cycled, but not back within the wait: when it comes
    // back later, at its socket, it is the same arrival still, and its
    // verdict is told then.  `Counted`: station mode's own rewrite, counted
    // as rewritten when it was not back.
    struct Late {
        DeviceEntry Device;
        bool Counted = false;
    };
    std::vector<Late> late_;
    void AwaitLate(Late late);
    // A late device back: its verdict, for the journal.
    Event BackLate(const Late& late, const DeviceEntry& now);
    std::uint32_t lastCount_ = 0;
    // Where places are told: the places on the bus that were judged (left
    // alone or handled), while they stay on the bus.
    bool placesTold_ = false;
    std::vector<DevicePlace> judged_;
    std::deque<DeviceEntry> queue_;
    std::optional<DeviceEntry> underWay_;
    std::size_t rewritten_ = 0;
    std::size_t failed_ = 0;
    std::size_t inOrder_ = 0;
};
