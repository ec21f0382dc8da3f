#include "device/controller/DeviceController.h"

#include "device/CoreTexts.h"
#include "device/rewrite/DeviceReturn.h"
#include "device/backends/AccessAudit.h"

#include <algorithm>
#include <utility>

namespace {

// The message after a single rewrite's wait for its device, if any.
const char* ReturnMessage(ReturnVerdict verdict) {
    switch (verdict) {
    case ReturnVerdict::InOrder:
        return nullptr;
    case ReturnVerdict::OldSettings:
        return ReturnTexts::OldSettings;
    case ReturnVerdict::NotBack:
        return ReturnTexts::NotBack;
    case ReturnVerdict::NotApplied:
        return ReturnTexts::NotApplied;
    case ReturnVerdict::Replaced:
        return ReturnTexts::Replaced;
    case ReturnVerdict::Indistinct:
        return ReturnTexts::Indistinct;
    }
    return nullptr;
}

class NoMessages : public MessageSink {
public:
    void ShowMessage(const std::string&) override {}
};

} // namespace

// The flows' waits, on the worker: cut short by a watcher's word or a stop.
class DeviceController::WorkerWait : public ReturnWait {
public:
    explicit WorkerWait(DeviceWorker& worker) : worker_(worker) {}
    bool Wait(std::int64_t ms) override { return worker_.Wait(ms); }

private:
    DeviceWorker& worker_;
};

// A single rewrite's messages: each shown on the owner's thread while the
// worker waits for its OK, so that it keeps its moment in the rewrite.
class DeviceController::WorkerMessages : public MessageSink {
public:
    explicit WorkerMessages(DeviceController& controller) : controller_(controller) {}
    void ShowMessage(const std::string& text) override {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        DeviceWorker& worker = *controller_.worker_;
        controller_.ToOwner([this, text, answered, &worker] {
            controller_.view_.ShowMessage(text, [answered, &worker] {
                *answered = true;
                worker.Notify();
            });
        });
        worker.WaitUntil([&] { return answered->load(); });
    }

private:
    DeviceController& controller_;
};

// Where a rewrite is, told to the owner for the device's row.
class DeviceController::WorkerSteps : public FlowSteps {
public:
    explicit WorkerSteps(DeviceController& controller) : controller_(controller) {}
    void Rewriting(const DeviceEntry& device) override {
        controller_.ToOwner([c = &controller_, device] {
            c->view_.DeviceActive(device, DeviceActivity::Rewriting);
        });
    }
    void Reconnecting(const DeviceEntry& device) override {
        controller_.ToOwner([c = &controller_, device] {
            if (c->state_ == ControllerState::Rewriting)
                c->SetState(ControllerState::AwaitingReturn);
            c->view_.DeviceActive(device, DeviceActivity::Reconnecting);
        });
    }

private:
    DeviceController& controller_;
};

// A batch's steps, told to the owner as they come; its cancel asked on the
// worker, between devices.
class DeviceController::WorkerBatchSink : public BatchSink {
public:
    explicit WorkerBatchSink(DeviceController& controller) : controller_(controller) {}
    bool CancelRequested() override { return controller_.cancel_; }
    void DeviceStarting(std::size_t position, std::size_t count,
                        const DeviceEntry& device) override {
        controller_.ToOwner([c = &controller_, position, count, device] {
            c->view_.BatchDeviceStarting(position, count, device);
            c->view_.DeviceActive(device, DeviceActivity::Rewriting);
        });
    }
    void DeviceReconnecting(std::size_t, std::size_t, const DeviceEntry& device) override {
        controller_.ToOwner([c = &controller_, device] {
            c->view_.DeviceActive(device, DeviceActivity::Reconnecting);
        });
    }
    void DeviceDone(std::size_t position, std::size_t count, const BatchOutcome& outcome) override {
        controller_.ToOwner([c = &controller_, position, count, outcome] {
            if (outcome.Outcome != BatchOutcome::Result::NotRun) {
                c->NoteReturn(outcome.Device, outcome.Verdict, outcome.Back, true);
                RewriteOutcome rewrite;
                rewrite.Status = outcome.Status;
                rewrite.Messages = outcome.Messages;
                rewrite.Cycle = outcome.Cycle;
                if (const auto line =
                        c->station_.CommandDone(outcome.Device, rewrite, outcome.Back))
                    c->view_.StationEvents({*line}, c->station_.CountsText());
            }
            c->view_.BatchDeviceDone(position, count, outcome);
        });
    }

private:
    DeviceController& controller_;
};

DeviceController::DeviceController(D2xxApi& d2xx, ControllerView& view, Poster toOwner)
    : d2xx_(d2xx), view_(view), toOwner_(std::move(toOwner)),
      worker_(std::make_unique<DeviceWorker>()), wait_(std::make_unique<WorkerWait>(*worker_)) {}

DeviceController::~DeviceController() {
    cancel_ = true;
    // The job under way ends here, its waits cut short; what it posts to
    // the owner is dropped with `alive_`.
    worker_.reset();
    alive_.reset();
}

void DeviceController::ToOwner(Job job) {
    toOwner_([alive = std::weak_ptr<bool>(alive_), job = std::move(job)] {
        if (!alive.expired())
            job();
    });
}

bool DeviceController::Writing() const {
    return state_ == ControllerState::Rewriting || state_ == ControllerState::AwaitingReturn ||
           state_ == ControllerState::Batch;
}

void DeviceController::SetState(ControllerState state) {
    if (state_ == state)
        return;
    state_ = state;
    view_.StateChanged(state);
}

void DeviceController::Refresh() {
    Submit(RefreshCommand{true});
}

void DeviceController::BusChanged() {
    Submit(RefreshCommand{false});
}

void DeviceController::DevicesMayHaveChanged() {
    if (worker_)
        worker_->Nudge();
}

void DeviceController::Rewrite(const DeviceEntry& device) {
    Submit(RewriteCommand{device});
}

void DeviceController::RewriteBatch(std::vector<DeviceEntry> devices) {
    if (!devices.empty())
        Submit(BatchCommand{std::move(devices)});
}

void DeviceController::RunOnWorker(Job job) {
    Submit(JobCommand{std::move(job)});
}

void DeviceController::TurnStationOn() {
    station_.TurnOn(listed_.Entries, listed_.DeviceCount,
                    listed_.PlacesTold ? &listed_.AttachedPlaces : nullptr);
    view_.StationEvents({}, station_.CountsText());
}

void DeviceController::TurnStationOff() {
    station_.TurnOff();
}

void DeviceController::Close() {
    if (stopping_)
        return;
    stopping_ = true;
    queue_.clear();
    if (state_ == ControllerState::Idle) {
        SetState(ControllerState::Stopped);
        view_.Stopped();
        return;
    }
    cancel_ = true;
    SetState(ControllerState::Stopping);
    worker_->Stop();
}

void DeviceController::Submit(Command command) {
    if (stopping_)
        return;
    if (state_ != ControllerState::Idle) {
        // A refresh waiting already reads the bus for this one too; a full
        // one takes in one that would keep what did not change.
        if (const auto* refresh = std::get_if<RefreshCommand>(&command))
            for (Command& waiting : queue_)
                if (auto* queued = std::get_if<RefreshCommand>(&waiting)) {
                    queued->Full = queued->Full || refresh->Full;
                    return;
                }
        queue_.push_back(std::move(command));
        return;
    }
    Start(std::move(command));
}

DeviceEntry DeviceController::AsListedNow(const DeviceEntry& device) const {
    // A command that waited its turn names the device as the list showed it
    // then: the work before it may have moved it to another index.
    const auto at = FindEntry(listed_.Entries, device, true);
    return at ? listed_.Entries[*at] : device;
}

void DeviceController::Start(Command command) {
    if (auto* refresh = std::get_if<RefreshCommand>(&command)) {
        StartScan(refresh->Full, refresh->Full ? ListChange::Command : ListChange::Bus);
    } else if (auto* rewrite = std::get_if<RewriteCommand>(&command)) {
        StartRewrite(AsListedNow(rewrite->Device));
    } else if (auto* batch = std::get_if<BatchCommand>(&command)) {
        for (DeviceEntry& device : batch->Devices)
            device = AsListedNow(device);
        StartBatch(std::move(batch->Devices));
    } else if (auto* job = std::get_if<JobCommand>(&command)) {
        SetState(ControllerState::Scanning);
        worker_->Post([this, run = std::move(job->Run)] {
            run();
            ToOwner([this] { Next(); });
        });
    }
}

void DeviceController::Next() {
    if (stopping_) {
        SetState(ControllerState::Stopped);
        view_.Stopped();
        return;
    }
    if (!queue_.empty()) {
        Command command = std::move(queue_.front());
        queue_.pop_front();
        Start(std::move(command));
        return;
    }
    if (const std::optional<DeviceEntry> arrival = station_.Next()) {
        StartStationRewrite(*arrival);
        return;
    }
    SetState(ControllerState::Idle);
}

void DeviceController::StartScan(bool full, ListChange change) {
    SetState(ControllerState::Scanning);
    // This scan sees whatever a refresh waiting would have; a full one, if
    // this is one too.
    std::erase_if(queue_, [full](const Command& c) {
        const auto* refresh = std::get_if<RefreshCommand>(&c);
        return refresh != nullptr && (full || !refresh->Full);
    });
    const bool keep = !full && haveList_;
    worker_->Post([this, previous = listed_, keep, change] {
        ScanResult result = keep ? ScanDevices(d2xx_, previous) : ScanDevices(d2xx_);
        const std::uint32_t withoutAccess = audit_ != nullptr ? audit_->DevicesWithoutAccess() : 0;
        ToOwner([this, result = std::move(result), withoutAccess, change]() mutable {
            ScanDone(std::move(result), withoutAccess, change);
        });
    });
}

void DeviceController::ScanDone(ScanResult result, std::uint32_t withoutAccess, ListChange change) {
    if (!result.Success) {
        view_.CountFailed([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired())
                Next();
        });
        return;
    }
    // A device plugged in during the scan shifted the indexes after it, and
    // one device was not reached: one more scan lists it.  Only one in a
    // row: a bus that keeps changing brings scans of its own.
    shiftRescan_ = result.IndexesShifted && !shiftRescan_;
    if (shiftRescan_)
        queue_.push_back(RefreshCommand{false});
    listed_ = std::move(result);
    haveList_ = true;
    const std::vector<StationMode::Event> events =
        station_.BusChanged(listed_.Entries, listed_.DeviceCount,
                            listed_.PlacesTold ? &listed_.AttachedPlaces : nullptr);
    view_.ListScanned(listed_, change, withoutAccess);
    if (station_.On() && !events.empty())
        view_.StationEvents(events, station_.CountsText());
    Next();
}

void DeviceController::StartRewrite(const DeviceEntry& device) {
    SetState(ControllerState::Rewriting);
    worker_->Post([this, device, known = listed_, waitMs = returnWaitMs_] {
        WorkerMessages messages(*this);
        WorkerSteps steps(*this);
        RewriteFlow flow(d2xx_, wait_.get(), waitMs);
        const FlowResult result = flow.Run(device, known, messages, steps, {});
        ToOwner([this, result] { RewriteDone(result); });
    });
}

void DeviceController::RewriteDone(const FlowResult& result) {
    if (result.Outcome.Rewritten())
        NoteReturn(result.Device, result.Verdict, result.Back, true);
    if (const auto line =
            station_.CommandDone(result.Device, result.Outcome, result.Back, result.Verdict))
        view_.StationEvents({*line}, station_.CountsText());
    view_.RewriteDone(!result.Failed());
    const char* message = result.Outcome.Rewritten() ? ReturnMessage(result.Verdict) : nullptr;
    if (message == nullptr || stopping_) {
        StartScanAfterRewrite();
        return;
    }
    view_.ShowMessage(message, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired())
            StartScanAfterRewrite();
    });
}

void DeviceController::StartScanAfterRewrite() {
    if (stopping_) {
        Next();
        return;
    }
    // The list shows the devices as they are after the write.
    StartScan(true, ListChange::Command);
}

// The same flow as F9's, bound to the device's identity and place; only no
// box opens: what a box would say goes to the journal.
void DeviceController::StartStationRewrite(const DeviceEntry& device) {
    SetState(ControllerState::Rewriting);
    worker_->Post([this, device, known = listed_, waitMs = returnWaitMs_] {
        NoMessages messages;
        WorkerSteps steps(*this);
        RewriteFlow flow(d2xx_, wait_.get(), waitMs);
        RewriteFlow::Options options;
        options.RetryWhereItIs = true;
        const FlowResult result = flow.Run(device, known, messages, steps, options);
        ToOwner([this, result] { StationRewriteDone(result); });
    });
}

void DeviceController::StationRewriteDone(const FlowResult& result) {
    const StationMode::Event event = station_.Finished(result.Outcome, result.Back, result.Verdict);
    if (result.Outcome.Rewritten())
        NoteReturn(result.Device, result.Verdict, result.Back, false);
    view_.StationEvents({event}, station_.CountsText());
    if (stopping_) {
        Next();
        return;
    }
    // Only this device changed: the others are not read again, and it is
    // read only if the look did not just read it back.
    SetState(ControllerState::Scanning);
    ScanResult known = listed_;
    if (!result.Device.Place.empty() && !result.Back)
        std::erase_if(known.Entries,
                      [&](const DeviceEntry& e) { return e.Place == result.Device.Place; });
    worker_->Post([this, known] {
        ScanResult now = ScanDevices(d2xx_, known);
        const std::uint32_t withoutAccess = audit_ != nullptr ? audit_->DevicesWithoutAccess() : 0;
        ToOwner([this, now = std::move(now), withoutAccess]() mutable {
            ScanDone(std::move(now), withoutAccess, ListChange::Bus);
        });
    });
}

void DeviceController::StartBatch(std::vector<DeviceEntry> devices) {
    SetState(ControllerState::Batch);
    cancel_ = false;
    view_.BatchStarted(devices.size());
    worker_->Post([this, devices = std::move(devices), known = listed_, waitMs = returnWaitMs_] {
        WorkerBatchSink sink(*this);
        BatchRewrite batch(d2xx_, devices, wait_.get(), waitMs, &known);
        const BatchReport report = batch.Run(sink);
        ToOwner([this, report] { BatchDone(report); });
    });
}

void DeviceController::BatchDone(const BatchReport& report) {
    if (stopping_) {
        Next();
        return;
    }
    view_.BatchFinished(report, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired())
            StartScanAfterRewrite();
    });
}

void DeviceController::NoteReturn(const DeviceEntry& listed, ReturnVerdict verdict,
                                  const std::optional<DeviceEntry>& back, bool command) {
    if (!back) {
        if (command && verdict == ReturnVerdict::NotBack)
            station_.NotBack(listed);
        return;
    }
    if (const auto at = FindEntry(listed_.Entries, listed, true))
        listed_.Entries[*at] = *back;
    if (command)
        station_.Returned(*back);
    view_.DeviceBack(listed, *back);
}
