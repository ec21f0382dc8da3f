#pragma once
#include "device/DeviceReturn.h"
#include "device/DeviceScan.h"
#include "device/RewriteOutcome.h"

#include <cstddef>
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
class StationMode {
public:
    // What happened to a device, for the journal.
    struct Event {
        DeviceEntry Device;
        std::string What; // UTF-8
        bool Failure = false;
    };

    bool On() const { return on_; }
    // `listed`: the devices attached now, left alone.
    void TurnOn(const std::vector<DeviceEntry>& listed);
    // Queued devices are dropped, unwritten.
    void TurnOff();

    // A scan's entries, after devices may have been plugged in or out.
    // Arrivals that need the rewrite are queued; the others, and queued
    // devices that left, are reported.  Nothing while the mode is off.
    std::vector<Event> BusChanged(const std::vector<DeviceEntry>& entries);

    // The next device to rewrite, as the last scan found it; none when the
    // queue is empty.  It stays the device under way until Finished.
    std::optional<DeviceEntry> Next();
    const std::optional<DeviceEntry>& UnderWay() const { return underWay_; }
    // The rewrite of the device under way ended: `outcome` as the rewrite
    // left it, `back` the device as it came back from its port cycle.
    Event Finished(const RewriteOutcome& outcome, const std::optional<DeviceEntry>& back);

    // A device a command rewrote, back from its port cycle at another
    // address: not an arrival.
    void Returned(const DeviceEntry& device);

    std::size_t Rewritten() const { return rewritten_; }
    std::size_t Failed() const { return failed_; }
    std::size_t InOrder() const { return inOrder_; }
    // "Авто: перепрошито K, ошибок F, в норме N"
    std::string CountsText() const;

private:
    bool Known(const DeviceEntry& e) const;

    bool on_ = false;
    std::vector<DeviceEntry> seen_; // handled or left alone, while attached
    std::deque<DeviceEntry> queue_;
    std::optional<DeviceEntry> underWay_;
    std::size_t rewritten_ = 0;
    std::size_t failed_ = 0;
    std::size_t inOrder_ = 0;
};
