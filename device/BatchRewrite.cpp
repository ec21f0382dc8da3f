#include "device/BatchRewrite.h"

#include "device/DevicePlaces.h"
#include "device/DoProgDevice.h"
#include "device/MessageSink.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

class CollectingSink : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    std::vector<std::string> Messages;
};

// The steps that fail before anything is sent to the device: the device
// at the index could not be opened or read, or was not the listed one.
bool FailedBeforeTheWrite(const std::vector<std::string>& messages) {
    static const std::string beforeWrite[] = {
        ProgramMessages::OpenForRead,
        ProgramMessages::Read,
        ProgramMessages::StaleList,
        ProgramMessages::OpenForWrite,
    };
    return messages.size() == 1 && std::find(std::begin(beforeWrite), std::end(beforeWrite),
                                             messages.front()) != std::end(beforeWrite);
}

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
        CollectingSink messages;
        outcome.Status = ProgramDevice(d2xx_, messages, now);
        outcome.Outcome = outcome.Status == FT_OK ? BatchOutcome::Result::Rewritten
                                                  : BatchOutcome::Result::Failed;
        outcome.Messages = std::move(messages.Messages);
    };
    attempt();
    if (outcome.Outcome == BatchOutcome::Result::Failed && FailedBeforeTheWrite(outcome.Messages)) {
        const std::int32_t tried = indices_[position];
        Relocate(position);
        if (indices_[position] != tried)
            attempt();
    }
    return outcome;
}

// One scan for every device still to come.  Devices at a place the batch
// knows are not read again: the rewrite reads and checks each one anyway.
void BatchRewrite::Relocate(std::size_t from) {
    ScanResult known;
    known.Entries = devices_;
    const DevicePlaces* places = d2xx_.Places();
    const ScanResult now =
        places != nullptr ? ScanDevices(d2xx_, *places, known) : ScanDevices(d2xx_);
    if (!now.Success)
        return;
    // By place where the backend tells places, as the rewrite holds each
    // device to its place.
    for (std::size_t i = from; i < devices_.size(); ++i)
        if (const auto found = FindEntry(now.Entries, devices_[i], places != nullptr))
            indices_[i] = now.Entries[*found].DeviceIndex;
}
