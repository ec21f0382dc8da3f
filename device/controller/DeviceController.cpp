#include "device/controller/DeviceController.h"

#include "device/d2xx/AccessAudit.h"
#include "device/rewrite/BatchSummary.h"
#include "device/rewrite/DeviceReturn.h"
#include "device/rewrite/OutcomeTexts.h"
#include "device/state/DeviceKind.h"
#include "device/texts/CoreTexts.h"
#include "device/texts/DeviceText.h"
#include "device/texts/TimeText.h"

#include <algorithm>
#include <utility>

// The flows' waits, on the worker: cut short by a watcher's word or a stop.
class DeviceController::WorkerWait : public ReturnWait {
public:
    explicit WorkerWait(DeviceWorker& worker) : worker_(worker) {}
    bool Wait(std::int64_t ms) override { return worker_.Wait(ms); }
    bool Pause(std::int64_t ms) override { return worker_.Pause(ms); }

private:
    DeviceWorker& worker_;
};

// F9's messages: each shown on the owner's thread while the worker waits
// for its OK, so that it keeps its moment in the rewrite.  This object
// lives on the worker's stack: what it posts names only the controller and
// what it shares with the worker by pointer.
class DeviceController::WorkerMessages : public MessageSink {
public:
    explicit WorkerMessages(DeviceController& controller) : controller_(controller) {}
    void ShowMessage(const std::string& text) override { Show(text, true); }
    void ShowNotice(const std::string& text) override { Show(text, false); }

private:
    void Show(const std::string& text, bool failure) {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        controller_.ToOwner([c = &controller_, text, failure, answered] {
            // Closing went on without the OK: no box to wait for any more.
            if (c->closing_)
                return;
            c->Hold(true);
            c->MessageShown(failure);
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

    DeviceController& controller_;
};

// Where each device of the road is, told to the owner as it comes; the
// batch's cancel asked on the worker, between devices.  On the worker's
// stack, as WorkerMessages.
class DeviceController::WorkerSink : public BatchSink {
public:
    WorkerSink(DeviceController& controller, RewriteRoad road, std::int64_t waitMs)
        : controller_(controller), road_(road), waitMs_(waitMs) {}
    bool CancelRequested() override { return controller_.cancel_; }
    void DeviceStarting(std::size_t position, std::size_t count,
                        const DeviceEntry& device) override {
        controller_.ToOwner([c = &controller_, road = road_, position, count, device] {
            c->underWay_ = device;
            if (road == RewriteRoad::Batch) {
                c->batchLeft_ = count - position - 1;
                c->view_->BatchDeviceStarting(position, count, device);
            }
        });
    }
    void DeviceRewriting(std::size_t position, std::size_t count,
                         const DeviceEntry& device) override {
        controller_.ToOwner([c = &controller_, road = road_, position, count, device] {
            c->status_.Started(road, device, position, count);
            c->Active(device.Id, DeviceActivity::Rewriting);
            c->StatusChanged();
        });
    }
    void DeviceReconnecting(std::size_t, std::size_t, const DeviceEntry& device) override {
        controller_.ToOwner([c = &controller_, id = device.Id, waitMs = waitMs_] {
            if (c->state_ == ControllerState::Rewriting)
                c->SetState(ControllerState::AwaitingReturn);
            c->status_.Reconnecting(std::chrono::steady_clock::now() +
                                    std::chrono::milliseconds(waitMs));
            c->Active(id, DeviceActivity::Reconnecting);
            c->StatusChanged();
        });
    }
    void DeviceDone(std::size_t position, std::size_t count, const BatchOutcome& outcome) override {
        controller_.ToOwner([c = &controller_, road = road_, position, count, outcome] {
            c->underWay_.reset();
            if (outcome.Outcome != BatchOutcome::Result::NotRun)
                c->Conclude(outcome.Flow, road);
            if (road == RewriteRoad::Batch)
                c->view_->BatchDeviceDone(position, count, outcome);
        });
    }

private:
    DeviceController& controller_;
    RewriteRoad road_;
    std::int64_t waitMs_;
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
    void StatusChanged() override {}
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
    // the owner is dropped once `alive_` is cleared.  The worker itself
    // stays, so that a watcher's word from another thread meanwhile finds it.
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

std::optional<RewriteRoad> DeviceController::RoadUnderWay() const {
    if (!road_)
        return std::nullopt;
    return road_->Road;
}

std::size_t DeviceController::SelectedLeft() const {
    std::size_t left = state_ == ControllerState::Batch ? batchLeft_ : 0;
    for (const Command& command : queue_)
        if (const auto* rewrite = std::get_if<RewriteCommand>(&command))
            left += rewrite->Devices.size();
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

void DeviceController::StatusChanged() {
    view_->StatusChanged();
}

void DeviceController::Refresh() {
    Submit(RefreshCommand{true});
}

void DeviceController::BusChanged() {
    // Not a full read: entries of the last list may be kept. Before a first successful scan there
    // is nothing to keep, and StartScan reads everything anyway.
    Submit(RefreshCommand{false});
}

void DeviceController::DevicesMayHaveChanged() {
    // A device awaited after its rewrite is looked for at once.
    worker_->Nudge();
    ToOwner([this] { NoteBusChange(); });
}

void DeviceController::SetQuietMs(std::int64_t firstMs, std::int64_t longestMs) {
    BusQuiet::Curve curve = quiet_.Shape();
    curve.First = BusQuiet::Ms(firstMs);
    curve.Longest = BusQuiet::Ms(longestMs);
    quiet_.SetShape(curve);
}

void DeviceController::SetLongestQuietWaitMs(std::int64_t ms) {
    BusQuiet::Curve curve = quiet_.Shape();
    curve.LongestWait = BusQuiet::Ms(ms);
    quiet_.SetShape(curve);
}

void DeviceController::NoteBusChange() {
    if (!afterDelay_ || stopping_)
        return;
    quiet_.Changed(std::chrono::steady_clock::now());
    ArmQuiet();
}

void DeviceController::ArmQuiet() {
    if (quietArmed_ || !quiet_.Pending())
        return;
    quietArmed_ = true;
    // Rounded up: a timer a fraction early would only be set again.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        quiet_.DueAt() - std::chrono::steady_clock::now());
    AfterDelay(std::max<std::int64_t>(0, left.count()), [this] { QuietOver(); });
}

void DeviceController::QuietOver() {
    quietArmed_ = false;
    if (!quiet_.Pending())
        return;
    if (std::chrono::steady_clock::now() < quiet_.DueAt()) {
        ArmQuiet();
        return;
    }
    // The refresh sees every change so far: the next one starts a new burst.
    quiet_.Refreshed();
    BusChanged();
}

void DeviceController::Rewrite(DeviceId device) {
    Submit(RewriteCommand{{device}, RewritePolicy::Single(), std::nullopt});
}

void DeviceController::RestoreProduct(DeviceId device, std::uint16_t productId) {
    Submit(RewriteCommand{{device}, RewritePolicy::Single(), productId});
}

void DeviceController::FinishCutWrite(DeviceId device) {
    Submit(RewriteCommand{{device}, RewritePolicy::Single(), std::nullopt, true});
}

void DeviceController::RewriteBatch(std::vector<DeviceId> devices) {
    if (!devices.empty())
        Submit(RewriteCommand{std::move(devices), RewritePolicy::Batch(), std::nullopt});
}

void DeviceController::RunOnWorker(Job job) {
    // Going through the queue keeps the caller's job from using the bus while a scan or rewrite is
    // under way.
    Submit(JobCommand{std::move(job)});
}

void DeviceController::TurnStationOn() {
    Submit(StationOnCommand{account_.Scan(), scans_});
}

void DeviceController::TurnStationOff() {
    // The later word wins: an "on" still waiting for its turn never comes on.
    std::erase_if(queue_,
                  [](const Command& c) { return std::holds_alternative<StationOnCommand>(c); });
    for (const DeviceEntry& e : account_.Scan().Entries)
        if (const DeviceRecord* r = account_.Record(e.Id);
            r != nullptr && r->Activity == DeviceActivity::Queued)
            Active(e.Id, DeviceActivity::None);
    const bool wasOn = station_.On();
    station_.TurnOff();
    if (wasOn) {
        journal_.AddNote(TimeText::DateTime(std::chrono::system_clock::now()),
                         JournalTexts::StationTurnedOff);
        view_->StationTurned(false, station_.CountsText());
    }
}

std::string DeviceController::JournalTitle() const {
    if (station_.On())
        return JournalTexts::CaptionStationOn;
    return stationWasOn_ ? JournalTexts::CaptionStationOff : JournalTexts::Caption;
}

std::string DeviceController::StationCounts() const {
    return stationWasOn_ ? station_.CountsText() : std::string();
}

std::optional<StationOutcome> DeviceController::LatestOutcome() const {
    return station_.On() ? latest_ : std::nullopt;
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
                    // For example, a waiting bus refresh (Full false) joined by F5 (Full true)
                    // becomes one full refresh. It keeps its place in the queue, and Start then
                    // treats it as a command.
                    queued->Full = queued->Full || refresh->Full;
                    return;
                }
        queue_.push_back(std::move(command));
        return;
    }
    Start(std::move(command));
}

void DeviceController::Start(Command command) {
    if (auto* refresh = std::get_if<RefreshCommand>(&command)) {
        StartScan(refresh->Full ? ScanKind::Full : ScanKind::Changed,
                  refresh->Full ? ListChange::Command : ListChange::Bus);
    } else if (auto* rewrite = std::get_if<RewriteCommand>(&command)) {
        StartRewrites(*rewrite);
    } else if (auto* on = std::get_if<StationOnCommand>(&command)) {
        const ScanResult& attached = on->Attached;
        station_.TurnOn(attached.Entries, attached.DeviceCount,
                        attached.PlacesTold ? &attached.AttachedPlaces : nullptr);
        stationWasOn_ = true;
        latest_.reset();
        journal_.AddNote(TimeText::DateTime(std::chrono::system_clock::now()),
                         JournalTexts::StationTurnedOn);
        view_->StationTurned(true, station_.CountsText());
        // What was plugged in since the answer, and listed by the work that
        // ran meanwhile, is judged now.
        const ScanResult& listed = account_.Scan();
        const std::vector<StationMode::Event> events =
            station_.BusChanged(listed.Entries, listed.DeviceCount,
                                listed.PlacesTold ? &listed.AttachedPlaces : nullptr);
        for (const DeviceEntry& e : listed.Entries)
            if (station_.IsQueued(e))
                Active(e.Id, DeviceActivity::Queued);
        if (!events.empty()) {
            Journalize(events);
            view_->StationEvents(events, station_.CountsText());
        }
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
        StartRewrites(RewriteCommand{{arrival->Id}, RewritePolicy::Station(), std::nullopt});
        return;
    }
    SetState(ControllerState::Idle);
}

void DeviceController::StartScan(ScanKind kind, ListChange change) {
    SetState(ControllerState::Scanning);
    // A full refresh waiting makes this one full, and is taken in by it.
    if (kind != ScanKind::Full && std::any_of(queue_.begin(), queue_.end(), [](const Command& c) {
            const auto* refresh = std::get_if<RefreshCommand>(&c);
            return refresh != nullptr && refresh->Full;
        }))
        kind = ScanKind::Full;
    // This scan sees whatever a refresh waiting would have.
    std::erase_if(queue_,
                  [](const Command& c) { return std::holds_alternative<RefreshCommand>(c); });
    std::optional<ScanResult> previous;
    if (kind != ScanKind::Full && haveList_) {
        previous = account_.Scan();
        // A rewritten device that did not come back holds what its write
        // left: read again, as any device nobody read since.
        if (kind == ScanKind::AfterRewrites)
            std::erase_if(previous->Entries, [this](const DeviceEntry& e) {
                return std::find(reread_.begin(), reread_.end(), e.Id) != reread_.end();
            });
    }
    reread_.clear();
    worker_->Post([this, previous = std::move(previous), change, scan = ++scans_] {
        ScanResult result = previous ? ScanDevices(d2xx_, *previous) : ScanDevices(d2xx_);
        const std::uint32_t withoutAccess = audit_ != nullptr ? audit_->DevicesWithoutAccess() : 0;
        ToOwner([this, result = std::move(result), withoutAccess, change, scan]() mutable {
            ScanDone(std::move(result), withoutAccess, change, scan);
        });
    });
}

void DeviceController::ScanDone(ScanResult result, std::uint32_t withoutAccess, ListChange change,
                                std::uint64_t scan) {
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
    withoutAccess_ = withoutAccess;
    const std::vector<DeviceEntry> before = account_.Listed(std::move(result));
    haveList_ = true;
    RecheckSettled(before);
    const ScanResult& listed = account_.Scan();
    // A scan started before the user turned station mode on lists devices
    // that were attached at the answer.
    for (Command& waiting : queue_)
        if (auto* on = std::get_if<StationOnCommand>(&waiting);
            on != nullptr && scan <= on->ScansStarted)
            on->Attached = listed;
    const std::vector<StationMode::Event> events = station_.BusChanged(
        listed.Entries, listed.DeviceCount, listed.PlacesTold ? &listed.AttachedPlaces : nullptr);
    // A device that left is kept a while, whatever names it: a command the
    // user gives from what the window showed a moment ago still finds it,
    // and fails as a stale list does rather than naming nothing.
    account_.ForgetDeparted(std::chrono::steady_clock::now(),
                            std::chrono::milliseconds(returnWaitMs_),
                            [this](DeviceId id) { return StillNamed(id); });
    view_->ListScanned(listed, before, change, withoutAccess);
    // What station mode queued says so in its row.
    for (const DeviceEntry& e : listed.Entries)
        if (station_.IsQueued(e))
            Active(e.Id, DeviceActivity::Queued);
    if (station_.On() && !events.empty()) {
        Journalize(events);
        view_->StationEvents(events, station_.CountsText());
    }
    Next();
}

void DeviceController::RecheckSettled(const std::vector<DeviceEntry>& before) {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(settled_, [&](const SettledRewrite& s) { return now > s.Until; });
    const auto& listed = account_.Scan().Entries;
    for (auto it = settled_.begin(); it != settled_.end();) {
        const DeviceEntry& was = *it->Result.Back;
        const DeviceEntry* found = account_.Find(was.Id);
        // Back from a cycle that took effect late, at the same socket: a
        // device listed anew, with its ids and serial number.
        if (found == nullptr) {
            const auto again =
                std::find_if(listed.begin(), listed.end(), [&](const DeviceEntry& e) {
                    const bool listedBefore =
                        std::any_of(before.begin(), before.end(),
                                    [&](const DeviceEntry& b) { return b.Id == e.Id; });
                    return !listedBefore && SameIdentity(e, was) && e.Place.SameSocket(was.Place);
                });
            found = again != listed.end() ? &*again : nullptr;
        }
        if (found == nullptr) {
            ++it;
            continue;
        }
        const DeviceEntry device = *found;
        if (KindOf(device.State) == DeviceKind::NeedsRewrite) {
            FlowResult failed = it->Result;
            failed.Back = device;
            failed.Verdict = ReturnVerdict::OldSettings;
            account_.Rewrote(device.Id, failed, it->Road);
            status_.Outcome(false, device, std::chrono::system_clock::now());
            StatusChanged();
            if (const auto line =
                    station_.FailedLate(was, device, it->Road == RewriteRoad::Station)) {
                Journalize({*line});
                view_->StationEvents({*line}, station_.CountsText());
            }
        } else if (device.Id != was.Id) {
            // Back in order under a new id: the same device all the same.
            station_.BackInOrder(was, device);
        } else {
            ++it;
            continue;
        }
        it = settled_.erase(it);
    }
}

bool DeviceController::StillNamed(DeviceId id) const {
    if ((underWay_ && underWay_->Id == id) || station_.Names(id))
        return true;
    // A rewrite told in order only by its cycle's time is watched still.
    if (std::any_of(settled_.begin(), settled_.end(),
                    [id](const SettledRewrite& s) { return s.Result.Back->Id == id; }))
        return true;
    return std::any_of(queue_.begin(), queue_.end(), [id](const Command& c) {
        const auto* rewrite = std::get_if<RewriteCommand>(&c);
        return rewrite != nullptr && std::find(rewrite->Devices.begin(), rewrite->Devices.end(),
                                               id) != rewrite->Devices.end();
    });
}

void DeviceController::Journalize(const std::vector<StationMode::Event>& events) {
    const std::string time = TimeText::DateTime(std::chrono::system_clock::now());
    for (const StationMode::Event& event : events)
        latest_ =
            StationOutcome::Of(event, journal_.Add(time, DeviceText::JournalName(event.Device),
                                                   event.What, event.Failure));
}

void DeviceController::StartRewrites(const RewriteCommand& command) {
    // A command that waited its turn takes its devices where the account
    // knows them now: a device back from its cycle at a new address is
    // where it came back.  One that left since is taken as it was last
    // listed, and its rewrite fails as a stale list's does.
    std::vector<DeviceEntry> devices;
    // A device gone since, where neither a place nor a serial port tells it
    // from a twin still listed: the twin is not the one the user chose.
    std::vector<const char*> refusals;
    for (const DeviceId id : command.Devices)
        if (const auto device = account_.LastKnown(id)) {
            const bool gone = account_.Find(id) == nullptr;
            const auto& listed = account_.Scan().Entries;
            const bool twinLeft =
                gone && device->Place.empty() && device->Port.empty() &&
                std::any_of(listed.begin(), listed.end(),
                            [&](const DeviceEntry& e) { return SameIdentity(e, *device); });
            devices.push_back(*device);
            refusals.push_back(twinLeft ? ProgramMessages::Indistinct : nullptr);
        }
    if (devices.empty() && command.Policy.Road == RewriteRoad::Single) {
        devices.emplace_back();
        refusals.push_back(nullptr);
    }
    if (devices.empty()) {
        Next();
        return;
    }
    const RewritePolicy policy = command.Policy;
    SetState(policy.Road == RewriteRoad::Batch ? ControllerState::Batch
                                               : ControllerState::Rewriting);
    deviceWork_ = true;
    road_ = policy;
    cancel_ = false;
    if (policy.Road == RewriteRoad::Batch) {
        batchLeft_ = devices.size();
        view_->BatchStarted(devices.size());
    }
    RewriteFlow::Options options;
    options.RetryWhereItIs = policy.RetryWhereItIs;
    options.RestoreProductId = command.RestoreTo;
    options.FinishCutWrite = command.FinishCutWrite;
    options.ListedJustRead = policy.ListedJustRead;
    worker_->Post([this, devices = std::move(devices), refusals = std::move(refusals),
                   known = account_.Scan(), policy, options, waitMs = returnWaitMs_,
                   settleMs = settleMs_] {
        WorkerMessages messages(*this);
        WorkerSink sink(*this, policy.Road, waitMs);
        BatchRewrite road(d2xx_, devices, wait_.get(), waitMs, &known,
                          policy.ShowMessages ? &messages : nullptr, options);
        road.SetRefusals(refusals);
        road.SetSettleMs(settleMs);
        BatchReport report = road.Run(sink);
        ToOwner([this, report = std::move(report), policy] { RewritesDone(report, policy); });
    });
}

void DeviceController::MessageShown(bool failure) {
    if (!underWay_)
        return;
    // The box says how the rewrite came out: nothing is under way any more.
    status_.Outcome(!failure, *underWay_, std::chrono::system_clock::now());
    Active(underWay_->Id, DeviceActivity::None);
    StatusChanged();
}

void DeviceController::Conclude(const FlowResult& result, RewriteRoad road) {
    const DeviceId id = result.Device.Id;
    const bool back = result.Outcome.Rewritten() && result.Back;
    // Back from its cycle at another address: its record, and its row,
    // follow it.
    account_.Rewrote(id, result, road);
    if (back)
        if (const DeviceEntry* now = account_.Find(id))
            view_->DeviceBack(result.Device, *now);
    if (!back)
        reread_.push_back(id);
    FlowResult told = result;
    if (told.Back)
        told.Back->Id = id;
    if (back && told.BackBySettle && told.Verdict == ReturnVerdict::InOrder)
        settled_.push_back(
            {told, road,
             std::chrono::steady_clock::now() + std::chrono::milliseconds(returnWaitMs_)});
    std::optional<StationMode::Event> line;
    if (road == RewriteRoad::Station)
        line = station_.Finished(told);
    else
        line = station_.CommandDone(told);
    Active(id, DeviceActivity::None);
    // A batch is summed up at its end; every other road's device stands in
    // the status bar as it ends.
    if (road == RewriteRoad::Batch)
        status_.Ended();
    else
        status_.Outcome(!result.Failed(), result.Device, std::chrono::system_clock::now());
    StatusChanged();
    if (line) {
        Journalize({*line});
        view_->StationEvents({*line}, station_.CountsText());
    }
}

void DeviceController::RewritesDone(const BatchReport& report, const RewritePolicy& policy) {
    deviceWork_ = false;
    road_.reset();
    batchLeft_ = 0;
    const FlowResult* single = policy.Road == RewriteRoad::Single && !report.Outcomes.empty()
                                   ? &report.Outcomes.front().Flow
                                   : nullptr;
    if (single != nullptr)
        view_->RewriteDone(!single->Failed());
    if (stopping_) {
        Next();
        return;
    }
    const auto refresh = [this, policy, alive = alive_] {
        if (!*alive)
            return;
        Hold(false);
        RefreshAfterRewrites(policy);
    };
    if (policy.Road == RewriteRoad::Batch) {
        status_.BatchOutcome(BatchSummary::Of(report).Text(), report.Outcomes.size(),
                             std::chrono::system_clock::now());
        StatusChanged();
        // The report is the batch's last word: the list is read again once
        // the user has read it.
        Hold(true);
        view_->BatchFinished(report, refresh);
        return;
    }
    if (single != nullptr) {
        const OutcomeTexts texts = OutcomeTexts::Of(*single);
        if (!texts.Message.empty()) {
            Hold(true);
            view_->ShowMessage(texts.Message, refresh);
            return;
        }
    }
    RefreshAfterRewrites(policy);
}

void DeviceController::RefreshAfterRewrites(const RewritePolicy& policy) {
    if (stopping_) {
        Next();
        return;
    }
    // The list shows the devices as they are after the rewrites: those
    // read as they came back, and whatever else changed.
    StartScan(ScanKind::AfterRewrites, policy.Refresh);
}
