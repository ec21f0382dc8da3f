#include "device/BatchRewrite.h"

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

bool SameIdentity(const DeviceEntry& a, const DeviceEntry& b) {
    return a.VendorId == b.VendorId && a.ProductId == b.ProductId &&
           a.SerialNumber == b.SerialNumber;
}

// Where `device` is in `scan`: at its place, where both are known, else the
// one entry with its ids and serial number; none when that is ambiguous.
std::optional<std::int32_t> IndexIn(const ScanResult& scan, const DeviceEntry& device) {
    const auto& entries = scan.Entries;
    if (!device.Place.empty()) {
        const auto at = std::find_if(entries.begin(), entries.end(),
                                     [&](const DeviceEntry& e) { return e.Place == device.Place; });
        if (at != entries.end())
            return SameIdentity(*at, device) ? std::optional(at->DeviceIndex) : std::nullopt;
    }
    std::optional<std::int32_t> found;
    for (const DeviceEntry& e : entries) {
        if (!SameIdentity(e, device))
            continue;
        if (found)
            return std::nullopt;
        found = e.DeviceIndex;
    }
    return found;
}

} // namespace

std::size_t BatchReport::Count(BatchOutcome::Result result) const {
    return static_cast<std::size_t>(
        std::count_if(Outcomes.begin(), Outcomes.end(),
                      [result](const BatchOutcome& o) { return o.Outcome == result; }));
}

BatchRewrite::BatchRewrite(D2xxApi& d2xx, const DevicePlaces* places,
                           std::vector<DeviceEntry> devices)
    : d2xx_(d2xx), places_(places), devices_(std::move(devices)) {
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
    const ScanResult now =
        places_ != nullptr ? ScanDevices(d2xx_, *places_, known) : ScanDevices(d2xx_);
    if (!now.Success)
        return;
    for (std::size_t i = from; i < devices_.size(); ++i)
        if (const auto index = IndexIn(now, devices_[i]))
            indices_[i] = *index;
}
