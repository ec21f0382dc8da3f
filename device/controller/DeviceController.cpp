#include "device/controller/DeviceController.h"

#include "device/d2xx/AccessAudit.h"
#include "device/rewrite/DeviceReturn.h"
#include "device/rewrite/OutcomeTexts.h"
#include "device/texts/CoreTexts.h"

#include <algorithm>
#include <utility>

namespace {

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
// This object lives on the worker's stack: what it posts names only the
// controller and what it shares with the worker by pointer.
class DeviceController::WorkerMessages : public MessageSink {
public:
    explicit WorkerMessages(DeviceController& controller) : controller_(controller) {}
    void ShowMessage(const std::string& text) override {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        controller_.ToOwner([c = &controller_, text, answered] {
            // Closing went on without the OK: no box to wait for any more.
            if (c->closing_)
                return;
            c->Hold(true);
            c->view_->ShowMessage(text, [c, answered, alive = c->alive_] {
                if (!*alive)
                    return;
                c->Hold(false);
                *answered = true;
                c->worker_->Notify();
            });
        });
        // Closing lets the rewrite end without the user's OK: the box holds
        // nothing back.
        controller_.worker_->WaitUntil([&] { return *answered || controller_.closing_; });
    }

private:
    DeviceController& controller_;
};

// Where a rewrite is, told to the owner for the device's row.
class DeviceController::WorkerSteps : public FlowSteps {
public:
    explicit WorkerSteps(DeviceController& controller) : controller_(controller) {}
    void Rewriting(const DeviceEntry& device) override {
        controller_.ToOwner(
            [c = &controller_, id = device.Id] { c->Active(id, DeviceActivity::Rewriting); });
    }
    void Reconnecting(const DeviceEntry& device) override {
        controller_.ToOwner([c = &controller_, id = device.Id] {
            if (c->state_ == ControllerState::Rewriting)
                c->SetState(ControllerState::AwaitingReturn);
            c->Active(id, DeviceActivity::Reconnecting);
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
            c->batchLeft_ = count - position - 1;
            c->view_->BatchDeviceStarting(position, count, device);
            c->Active(device.Id, DeviceActivity::Rewriting);
        });
    }
    void DeviceReconnecting(std::size_t, std::size_t, const DeviceEntry& device) override {
        controller_.ToOwner(
            [c = &controller_, id = device.Id] { c->Active(id, DeviceActivity::Reconnecting); });
    }
    void DeviceDone(std::size_t position, std::size_t count, const BatchOutcome& outcome) override {
        controller_.ToOwner([c = &controller_, position, count, outcome] {
            if (outcome.Outcome != BatchOutcome::Result::NotRun)
                c->Conclude(outcome.Flow, RewriteRoad::Batch);
            c->view_->BatchDeviceDone(position, count, outcome);
        });
    }

private:
    DeviceController& controller_;
};

namespace {

// What the controller tells before a window attaches itself, or after it
// went: nobody hears it, and every answer it waits for comes at once.
class NoView : public ControllerView {
public:
    void StateChanged(ControllerState) override {}
    void ListScanned(const ScanResult&, const std::vector<DeviceEntry>&, ListChange,
                     std::uint32_t) override {}
    void CountFailed(std::function<void()> answered) override { answered(); }
    void DeviceActive(const DeviceEntry&, DeviceActivity) override {}
    void DeviceBack(const DeviceEntry&, const DeviceEntry&) override {}
    void ShowMessage(const std::string&, std::function<void()> answered) override { answered(); }
    void RewriteDone(bool) override {}
    void BatchStarted(std::size_t) override {}
    void BatchDeviceStarting(std::size_t, std::size_t, const DeviceEntry&) override {}
    void BatchDeviceDone(std::size_t, std::size_t, const BatchOutcome&) override {}
    void BatchFinished(const BatchReport&, std::function<void()> closed) override { closed(); }
    void StationEvents(const std::vector<StationMode::Event>&, const std::string&) override {}
    void StationTurned(bool, const std::string&) override {}
    void Stopped() override {}
};

NoView& Nobody() {
    static NoView nobody;
    return nobody;
}

} // namespace

DeviceController::DeviceController(D2xxApi& d2xx, Poster toOwner, DelayedPoster afterDelay)
    : d2xx_(d2xx), view_(&Nobody()), toOwner_(std::move(toOwner)),
      afterDelay_(std::move(afterDelay)), worker_(std::make_unique<DeviceWorker>()),
      wait_(std::make_unique<WorkerWait>(*worker_)) {}

DeviceController::DeviceController(D2xxApi& d2xx, ControllerView& view, Poster toOwner,
                                   DelayedPoster afterDelay)
    : DeviceController(d2xx, std::move(toOwner), std::move(afterDelay)) {
    view_ = &view;
}

void DeviceController::Attach(ControllerView* view) {
    view_ = view != nullptr ? view : &Nobody();
}

DeviceController::~DeviceController() {
    Shutdown();
}

void DeviceController::Shutdown() {
    cancel_ = true;
    closing_ = true;
    // The job under way ends here, its waits cut short; what it posts to
    // the owner is dropped with `alive_`.  The worker itself stays, so that
    // a watcher's word from another thread meanwhile finds it.
    worker_->Join();
    *alive_ = false;
}

void DeviceController::ToOwner(Job job) {
    toOwner_([alive = alive_, job = std::move(job)] {
        if (*alive)
            job();
    });
}

void DeviceController::AfterDelay(std::int64_t ms, Job job) {
    afterDelay_(ms, [alive = alive_, job = std::move(job)] {
        if (*alive)
            job();
    });
}

void DeviceController::Hold(bool holding) {
    holds_ += holding ? 1 : -1;
}

bool DeviceController::Writing() const {
    return deviceWork_ && holds_ == 0;
}

std::size_t DeviceController::SelectedLeft() const {
    std::size_t left = state_ == ControllerState::Batch ? batchLeft_ : 0;
    for (const Command& command : queue_) {
        if (std::holds_alternative<RewriteCommand>(command) ||
            std::holds_alternative<RestoreCommand>(command))
            ++left;
        else if (const auto* batch = std::get_if<BatchCommand>(&command))
            left += batch->Devices.size();
    }
    return left;
}

void DeviceController::SetState(ControllerState state) {
    if (state_ == state)
        return;
    state_ = state;
    view_->StateChanged(state);
}

void DeviceController::Active(DeviceId id, DeviceActivity activity) {
    account_.SetActivity(id, activity);
    if (const DeviceEntry* device = account_.Find(id))
        view_->DeviceActive(*device, activity);
}

void DeviceController::Refresh() {
    Submit(RefreshCommand{true});
}

void DeviceController::BusChanged() {
    Submit(RefreshCommand{false});
}

void DeviceController::DevicesMayHaveChanged() {
    // A device awaited after its rewrite is looked for at once.
    worker_->Nudge();
    ToOwner([this] { NoteBusChange(); });
}

void DeviceController::NoteBusChange() {
    if (!afterDelay_ || stopping_)
        return;
    const std::uint64_t change = ++changes_;
    if (!burst_) {
        // Counted from the first change of a burst, not restarted by the rest.
        burst_ = ++bursts_;
        AfterDelay(longestQuietWaitMs_,
                   [this, burst = *burst_, change] { QuietOver(burst, change, true); });
    }
    AfterDelay(quietMs_, [this, burst = *burst_, change] { QuietOver(burst, change, false); });
}

void DeviceController::QuietOver(std::uint64_t burst, std::uint64_t change, bool longest) {
    if (burst_ != burst || (!longest && change != changes_))
        return;
    // The refresh sees every change so far: the next one starts a new burst.
    burst_.reset();
    BusChanged();
}

void DeviceController::Rewrite(DeviceId device) {
    Submit(RewriteCommand{device});
}

void DeviceController::RestoreProduct(DeviceId device, std::uint16_t productId) {
    Submit(RestoreCommand{device, productId});
}

void DeviceController::RewriteBatch(std::vector<DeviceId> devices) {
    if (!devices.empty())
        Submit(BatchCommand{std::move(devices)});
}

void DeviceController::RunOnWorker(Job job) {
    Submit(JobCommand{std::move(job)});
}

void DeviceController::TurnStationOn() {
    Submit(StationOnCommand{});
}

void DeviceController::TurnStationOff() {
    for (std::size_t i = 0; i < account_.Scan().Entries.size(); ++i) {
        const DeviceEntry& e = account_.Scan().Entries[i];
        if (const DeviceRecord* r = account_.Record(e.Id);
            r != nullptr && r->Activity == DeviceActivity::Queued)
            Active(e.Id, DeviceActivity::None);
    }
    const bool wasOn = station_.On();
    station_.TurnOff();
    if (wasOn)
        view_->StationTurned(false, station_.CountsText());
}

void DeviceController::Close() {
    if (stopping_)
        return;
    stopping_ = true;
    closing_ = true;
    queue_.clear();
    worker_->Notify();
    if (state_ == ControllerState::Idle) {
        SetState(ControllerState::Stopped);
        view_->Stopped();
        return;
    }
    cancel_ = true;
    SetState(ControllerState::Stopping);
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

void DeviceController::Start(Command command) {
    // A command that waited its turn takes its devices where the account
    // knows them now: a device back from its cycle at a new address is
    // where it came back.  One that left since is taken as it was last
    // listed, and its rewrite fails as a stale list's does.
    if (auto* refresh = std::get_if<RefreshCommand>(&command)) {
        StartScan(refresh->Full, refresh->Full ? ListChange::Command : ListChange::Bus);
    } else if (auto* rewrite = std::get_if<RewriteCommand>(&command)) {
        StartRewrite(account_.LastKnown(rewrite->Device).value_or(DeviceEntry{}));
    } else if (auto* restore = std::get_if<RestoreCommand>(&command)) {
        StartRewrite(account_.LastKnown(restore->Device).value_or(DeviceEntry{}),
                     restore->ProductId);
    } else if (auto* batch = std::get_if<BatchCommand>(&command)) {
        std::vector<DeviceEntry> devices;
        for (const DeviceId id : batch->Devices)
            if (const auto device = account_.LastKnown(id))
                devices.push_back(*device);
        if (devices.empty()) {
            Next();
            return;
        }
        StartBatch(std::move(devices));
    } else if (std::holds_alternative<StationOnCommand>(command)) {
        const ScanResult& listed = account_.Scan();
        station_.TurnOn(listed.Entries, listed.DeviceCount,
                        listed.PlacesTold ? &listed.AttachedPlaces : nullptr);
        view_->StationTurned(true, station_.CountsText());
        Next();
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
        view_->Stopped();
        return;
    }
    if (!queue_.empty()) {
        Command command = std::move(queue_.front());
        queue_.pop_front();
        Start(std::move(command));
        return;
    }
    if (const std::optional<DeviceEntry> arrival = station_.Next()) {
        StartStationRewrite(account_.LastKnown(arrival->Id).value_or(*arrival));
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
    worker_->Post([this, previous = account_.Scan(), keep, change] {
        ScanResult result = keep ? ScanDevices(d2xx_, previous) : ScanDevices(d2xx_);
        const std::uint32_t withoutAccess = audit_ != nullptr ? audit_->DevicesWithoutAccess() : 0;
        ToOwner([this, result = std::move(result), withoutAccess, change]() mutable {
            ScanDone(std::move(result), withoutAccess, change);
        });
    });
}

void DeviceController::ScanDone(ScanResult result, std::uint32_t withoutAccess, ListChange change) {
    if (!result.Success) {
        Hold(true);
        view_->CountFailed([this, alive = alive_] {
            if (!*alive)
                return;
            Hold(false);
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
    const std::vector<DeviceEntry> before = account_.Listed(std::move(result));
    haveList_ = true;
    const ScanResult& listed = account_.Scan();
    const std::vector<StationMode::Event> events = station_.BusChanged(
        listed.Entries, listed.DeviceCount, listed.PlacesTold ? &listed.AttachedPlaces : nullptr);
    view_->ListScanned(listed, before, change, withoutAccess);
    // What station mode queued says so in its row.
    for (std::size_t i = 0; i < listed.Entries.size(); ++i)
        if (station_.IsQueued(listed.Entries[i]))
            Active(listed.Entries[i].Id, DeviceActivity::Queued);
    if (station_.On() && !events.empty())
        view_->StationEvents(events, station_.CountsText());
    Next();
}

void DeviceController::StartRewrite(const DeviceEntry& device,
                                    std::optional<std::uint16_t> restoreTo) {
    SetState(ControllerState::Rewriting);
    deviceWork_ = true;
    roadUnderWay_ = RewriteRoad::Single;
    worker_->Post([this, device, restoreTo, known = account_.Scan(), waitMs = returnWaitMs_,
                   settleMs = settleMs_] {
        WorkerMessages messages(*this);
        WorkerSteps steps(*this);
        RewriteFlow flow(d2xx_, wait_.get(), waitMs);
        flow.SetSettleMs(settleMs);
        RewriteFlow::Options options;
        options.RestoreProductId = restoreTo;
        const FlowResult result = flow.Run(device, known, messages, steps, options);
        ToOwner([this, result] { RewriteDone(result); });
    });
}

void DeviceController::Conclude(const FlowResult& result, RewriteRoad road) {
    const DeviceId id = result.Device.Id;
    // Back from its cycle at another address: its record, and its row,
    // follow it.
    if (result.Outcome.Rewritten() && result.Back) {
        DeviceEntry back = *result.Back;
        back.Id = id;
        account_.Moved(id, back);
        view_->DeviceBack(result.Device, back);
    }
    account_.Rewrote(id, result, road);
    FlowResult told = result;
    if (told.Back)
        told.Back->Id = id;
    std::optional<StationMode::Event> line;
    if (road == RewriteRoad::Station)
        line = station_.Finished(told);
    else
        line = station_.CommandDone(told);
    Active(id, DeviceActivity::None);
    if (line)
        view_->StationEvents({*line}, station_.CountsText());
}

void DeviceController::RewriteDone(const FlowResult& result) {
    deviceWork_ = false;
    roadUnderWay_.reset();
    Conclude(result, RewriteRoad::Single);
    view_->RewriteDone(!result.Failed());
    const OutcomeTexts texts = OutcomeTexts::Of(result);
    if (texts.Message.empty() || stopping_) {
        StartScanAfterRewrite();
        return;
    }
    Hold(true);
    view_->ShowMessage(texts.Message, [this, alive = alive_] {
        if (!*alive)
            return;
        Hold(false);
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
    deviceWork_ = true;
    roadUnderWay_ = RewriteRoad::Station;
    worker_->Post(
        [this, device, known = account_.Scan(), waitMs = returnWaitMs_, settleMs = settleMs_] {
            NoMessages messages;
            WorkerSteps steps(*this);
            RewriteFlow flow(d2xx_, wait_.get(), waitMs);
            flow.SetSettleMs(settleMs);
            RewriteFlow::Options options;
            options.RetryWhereItIs = true;
            FlowResult result = flow.Run(device, known, messages, steps, options);
            // Found again at another index, it is still the device queued.
            result.Device.Id = device.Id;
            ToOwner([this, result] { StationRewriteDone(result); });
        });
}

void DeviceController::StationRewriteDone(const FlowResult& result) {
    deviceWork_ = false;
    roadUnderWay_.reset();
    Conclude(result, RewriteRoad::Station);
    if (stopping_) {
        Next();
        return;
    }
    // Only this device changed: the others are not read again, and it is
    // read only if the look did not just read it back.
    SetState(ControllerState::Scanning);
    ScanResult known = account_.Scan();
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
    deviceWork_ = true;
    roadUnderWay_ = RewriteRoad::Batch;
    cancel_ = false;
    batchLeft_ = devices.size();
    view_->BatchStarted(devices.size());
    worker_->Post([this, devices = std::move(devices), known = account_.Scan(),
                   waitMs = returnWaitMs_, settleMs = settleMs_] {
        WorkerBatchSink sink(*this);
        BatchRewrite batch(d2xx_, devices, wait_.get(), waitMs, &known);
        batch.SetSettleMs(settleMs);
        const BatchReport report = batch.Run(sink);
        ToOwner([this, report] { BatchDone(report); });
    });
}

void DeviceController::BatchDone(const BatchReport& report) {
    deviceWork_ = false;
    roadUnderWay_.reset();
    batchLeft_ = 0;
    if (stopping_) {
        Next();
        return;
    }
    Hold(true);
    view_->BatchFinished(report, [this, alive = alive_] {
        if (!*alive)
            return;
        Hold(false);
        StartScanAfterRewrite();
    });
}
