#include "device/rewrite/BatchRewrite.h"

#include "device/d2xx/DeviceAccess.h"
#include "device/rewrite/DoProgDevice.h"
#include "device/scan/KnownList.h"
#include "device/texts/MessageSink.h"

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

BatchRewrite::BatchRewrite(D2xxApi& d2xx, std::vector<DeviceEntry> devices, ReturnWait* wait,
                           std::int64_t returnWaitMs, const ScanResult* known,
                           MessageSink* messages, RewriteFlow::Options options)
    : d2xx_(d2xx), flow_(d2xx, wait, returnWaitMs), messages_(messages), options_(options),
      devices_(std::move(devices)), awaits_(wait != nullptr) {
    for (const DeviceEntry& device : devices_)
        indices_.push_back(device.DeviceIndex);
    if (known != nullptr) {
        known_ = *known;
    } else {
        known_.Success = true;
        known_.Entries = devices_;
    }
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
            skipped.Flow.Device = devices_[position];
            report.Outcomes.push_back(std::move(skipped));
            continue;
        }
        sink.DeviceStarting(position, count, devices_[position]);
        report.Outcomes.push_back(RewriteOne(position, sink));
        sink.DeviceDone(position, count, report.Outcomes.back());
    }
    return report;
}

namespace {

class BatchSteps : public FlowSteps {
public:
    BatchSteps(BatchSink& sink, std::size_t position, std::size_t count)
        : sink_(sink), position_(position), count_(count) {}
    void Rewriting(const DeviceEntry& device) override {
        sink_.DeviceRewriting(position_, count_, device);
    }
    void Reconnecting(const DeviceEntry& device) override {
        sink_.DeviceReconnecting(position_, count_, device);
    }

private:
    BatchSink& sink_;
    std::size_t position_;
    std::size_t count_;
};

} // namespace

BatchOutcome BatchRewrite::RewriteOne(std::size_t position, BatchSink& sink) {
    // A device back from its cycle at a new address may have moved the
    // others' indexes for good: every later device is found again first.
    if (awaits_ && cycled_)
        Relocate(position);
    NoMessages none;
    BatchSteps steps(sink, position, devices_.size());
    DeviceEntry now = devices_[position];
    now.DeviceIndex = indices_[position];
    // With devices away after their cycle, the index may have named
    // another device and name this one again by now.
    RewriteFlow::Options options = options_;
    options.RetryAtSameIndex = options.RetryWhereItIs && awaits_ && cycled_;
    if (position < refusals_.size())
        options.Refuse = refusals_[position];
    const FlowResult flow =
        flow_.Run(now, known_, messages_ != nullptr ? *messages_ : none, steps, options);
    indices_[position] = flow.Device.DeviceIndex;
    // The look that found this device again tells where the later ones are.
    if (flow.Looked)
        Relocate(position + 1, *flow.Looked);
    if (flow.Outcome.Cycle == Reenumeration::Started)
        cycled_ = true;

    BatchOutcome outcome;
    outcome.Device = devices_[position];
    outcome.Outcome =
        flow.Outcome.Rewritten() ? BatchOutcome::Result::Rewritten : BatchOutcome::Result::Failed;
    outcome.Flow = flow;
    // Not awaited here, the cycle's verdict is the caller's to give.
    if (!awaits_ && flow.Outcome.Cycle == Reenumeration::Started)
        outcome.Flow.Verdict = ReturnVerdict::InOrder;
    ApplyVerdict(outcome, outcome.Flow.Verdict);
    // The list the next device is looked for in: this one where it is now.
    if (flow.Back)
        KnownList::Replace(known_, flow.Device, *flow.Back);
    return outcome;
}

// One scan for every device still to come.  Devices at a place the batch
// knows are not read again: the rewrite reads and checks each one anyway.
bool BatchRewrite::Relocate(std::size_t from) {
    return Relocate(from, ScanDevices(d2xx_, known_));
}

bool BatchRewrite::Relocate(std::size_t from, const ScanResult& now) {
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
    ApplyVerdict(Outcomes.at(position), verdict);
}

void ApplyVerdict(BatchOutcome& outcome, ReturnVerdict verdict) {
    outcome.Flow.Verdict = verdict;
    if (DeviceReturn::Failed(verdict) && outcome.Outcome == BatchOutcome::Result::Rewritten)
        outcome.Outcome = BatchOutcome::Result::Failed;
}
