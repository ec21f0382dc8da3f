#include "device/BatchRewrite.h"

#include "device/CoreTexts.h"
#include "device/DeviceAccess.h"
#include "device/DoProgDevice.h"
#include "device/MessageSink.h"

#include <algorithm>
#include <utility>

namespace {

// A batch shows no message per device: each outcome keeps its messages for
// the report.
class NoMessages : public MessageSink {
public:
    void ShowMessage(const std::string&) override {}
};

} // namespace

std::size_t BatchReport::Count(BatchOutcome::Result result) const {
    return static_cast<std::size_t>(
        std::count_if(Outcomes.begin(), Outcomes.end(),
                      [result](const BatchOutcome& o) { return o.Outcome == result; }));
}

BatchRewrite::BatchRewrite(D2xxApi& d2xx, std::vector<DeviceEntry> devices)
    : d2xx_(d2xx), devices_(std::move(devices)) {
    for (const DeviceEntry& device : devices_)
        indices_.push_back(device.DeviceIndex);
}

BatchReport BatchRewrite::Run(BatchSink& sink) {
    BatchReport report;
    const std::size_t count = devices_.size();
    for (std::size_t position = 0; position < count; ++position) {
        if (!report.Cancelled && sink.CancelRequested())
            report.Cancelled = true;
        if (report.Cancelled) {
            BatchOutcome skipped;
            skipped.Device = devices_[position];
            report.Outcomes.push_back(std::move(skipped));
            continue;
        }
        sink.DeviceStarting(position, count, devices_[position]);
        report.Outcomes.push_back(RewriteOne(position));
        sink.DeviceDone(position, count, report.Outcomes.back());
    }
    return report;
}

BatchOutcome BatchRewrite::RewriteOne(std::size_t position) {
    BatchOutcome outcome;
    outcome.Device = devices_[position];
    const auto attempt = [&] {
        DeviceEntry now = devices_[position];
        now.DeviceIndex = indices_[position];
        NoMessages messages;
        RewriteOutcome rewrite = RewriteDevice(d2xx_, messages, now);
        outcome.Status = rewrite.Status;
        outcome.Outcome =
            rewrite.Rewritten() ? BatchOutcome::Result::Rewritten : BatchOutcome::Result::Failed;
        outcome.Messages = rewrite.Messages;
        outcome.Cycle = rewrite.Cycle;
        if (rewrite.Cycle == Reenumeration::Started)
            cycled_ = true;
        return rewrite;
    };
    // A rewrite that stopped before anything reached the chip may only have
    // met a device plugged in or out: worth one more try where it is now.
    // Not one refused for an identity it cannot write back: that was its
    // own device, and the next try would refuse it again.
    const RewriteOutcome first = attempt();
    // With devices away after their cycle, the index may have named another
    // device and name this one again by now.  An identity that cannot be
    // written back whole stays so wherever the device is.
    if (!first.Rewritten() && !first.ReachedChip && first.FailedStep != RewriteStep::Unwritable) {
        const std::int32_t tried = indices_[position];
        const bool found = Relocate(position);
        if (indices_[position] != tried || (found && cycled_))
            attempt();
    }
    return outcome;
}

// One scan for every device still to come.  Devices at a place the batch
// knows are not read again: the rewrite reads and checks each one anyway.
bool BatchRewrite::Relocate(std::size_t from) {
    ScanResult known;
    known.Entries = devices_;
    const ScanResult now = ScanDevices(d2xx_, known);
    if (!now.Success)
        return false;
    // By place where the backend tells places, as the rewrite holds each
    // device to its place.
    const bool byPlace = DeviceAccess(d2xx_).TellsPlaces();
    bool found = false;
    for (std::size_t i = from; i < devices_.size(); ++i)
        if (const auto at = FindEntry(now.Entries, devices_[i], byPlace)) {
            indices_[i] = now.Entries[*at].DeviceIndex;
            found = found || i == from;
        }
    return found;
}

void BatchReport::SetVerdict(std::size_t position, ReturnVerdict verdict) {
    BatchOutcome& outcome = Outcomes.at(position);
    outcome.Verdict = verdict;
    if (DeviceReturn::Failed(verdict) && outcome.Outcome == BatchOutcome::Result::Rewritten) {
        outcome.Outcome = BatchOutcome::Result::Failed;
        outcome.Messages.push_back(ReturnTexts::OldSettings);
    }
}
