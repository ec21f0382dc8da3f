#pragma once
#include "device/account/DeviceAccount.h"
#include "device/controller/BusQuiet.h"
#include "device/controller/ControllerView.h"
#include "device/controller/DeviceWorker.h"
#include "device/controller/StatusLine.h"
#include "device/d2xx/D2xxApi.h"
#include "device/d2xx/DeviceChangeSink.h"
#include "device/rewrite/ReturnWait.h"
#include "device/rewrite/RewriteFlow.h"
#include "device/rewrite/RewritePolicy.h"
#include "device/scan/DeviceScan.h"
#include "device/station/Journal.h"
#include "device/station/StationMode.h"
#include "device/station/StationOutcome.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class AccessAudit;

// Every command's flow, in one place: the scans, the refresh after a change
// on the bus, the single rewrite, the batch, the wait for devices after
// their port cycle, and station mode's queue.  Its device calls run on its
// own worker thread (DeviceWorker), one at a time; it tells the window what
// happens through a ControllerView, on the thread that owns it, which it
// reaches through `toOwner` (a function that runs a job there, later).
//
// It is in one state at a time (ControllerState).  A command given while
// it is busy, from whatever source (a key, a menu, a watcher, a screen
// reader), waits its turn and runs once the work under way is done, in the
// order given; a refresh that is already waiting takes in another one.
// Devices that station mode queued come after the commands.
//
// Every device is named through its account (DeviceAccount), by the id the
// account gave it: a command that waited its turn takes its devices where
// they are when it starts, and every rewrite, whoever asked for it, ends on
// one road (Conclude) that records it in the account, tells station mode
// and the window, and gives its texts from one place (OutcomeTexts).
//
// Every public member is for the owner's thread, but DevicesMayHaveChanged
// and CancelBatch, which any thread may call.
class DeviceController : public DeviceChangeSink {
public:
    using Job = std::function<void()>;
    // Runs a job later on the owner's thread, in the order posted; called
    // from any thread.
    using Poster = std::function<void(Job)>;
    // Runs a job on the owner's thread once the milliseconds have passed;
    // called on the owner's thread.  The controller's own timing (the
    // quiet time before a refresh after devices were plugged in or out).
    using DelayedPoster = std::function<void(std::int64_t ms, Job)>;

    // Without a view until one attaches itself (Attach).  Without
    // `afterDelay`, a change on the bus brings no refresh by itself: the
    // owner calls BusChanged.
    DeviceController(D2xxApi& d2xx, Poster toOwner, DelayedPoster afterDelay = {});
    DeviceController(D2xxApi& d2xx, ControllerView& view, Poster toOwner,
                     DelayedPoster afterDelay = {});
    // Stops as Shutdown does.
    ~DeviceController();
    DeviceController(const DeviceController&) = delete;
    DeviceController& operator=(const DeviceController&) = delete;

    // The window that shows what happens; null detaches it (a window that
    // goes before the controller).
    void Attach(ControllerView* view);

    // What the backend knows of devices the user may not open; may stay null.
    // Before the first command.
    void SetAccessAudit(const AccessAudit* audit) { audit_ = audit; }
    // How long a device cycled after its rewrite is waited for, and how
    // long one still listed as before its cycle is taken for not yet gone.
    void SetReturnWaitMs(std::int64_t ms) { returnWaitMs_ = ms; }
    void SetReturnSettleMs(std::int64_t ms) { settleMs_ = ms; }
    // How long the bus must stay quiet after devices were plugged in or out
    // before the list is read again (BusQuiet): at first, and at most while
    // changes keep coming; and the longest a burst of changes holds that
    // refresh back, counted from its first change: a device that keeps
    // dropping off and coming back (a bad cable) must not keep a device
    // plugged in for good from being listed.
    static constexpr std::int64_t DefaultQuietMs = 150;
    static constexpr std::int64_t DefaultLongestQuietMs = 1000;
    static constexpr std::int64_t DefaultLongestQuietWaitMs = 3000;
    // A quiet time that starts at `firstMs` and grows to `longestMs`.
    void SetQuietMs(std::int64_t firstMs, std::int64_t longestMs);
    // One that stays at `ms`, whatever the bus does.
    void SetQuietMs(std::int64_t ms) { SetQuietMs(ms, ms); }
    std::int64_t QuietMs() const { return quiet_.Shape().First.count(); }
    std::int64_t LongestQuietMs() const { return quiet_.Shape().Longest.count(); }
    void SetLongestQuietWaitMs(std::int64_t ms);
    // Whether a change on the bus awaits its refresh.
    bool BusChangePending() const { return quiet_.Pending(); }

    // Reads every device again (F5, the window's first show).
    void Refresh();
    // The bus has been quiet after devices were plugged in or out: devices
    // still at the place where they were read are not read again.
    void BusChanged();
    // A watcher's word, from any thread: a device awaited after its port
    // cycle is looked for at once, and the list is read again once the bus
    // has been quiet (BusChanged).
    void DevicesMayHaveChanged() override;
    // F9: one device, its messages shown as they come, or several after the
    // window asked (a batch, messages kept for its report).  Devices by the
    // ids the account gave them.
    void Rewrite(DeviceId device);
    void RewriteBatch(std::vector<DeviceId> devices);
    // The journal was copied whole, or its first `lines` saved to `path`.
    void JournalCopied() { journal_.Copied(); }
    void JournalSaved(std::size_t lines, const std::string& path) { journal_.Saved(lines, path); }
    // A device whose product id was erased, given back `productId`, one of
    // the family's: rewritten as F9 rewrites, on F9's road, with that
    // product id in place of 0.  The core refuses, with a message and
    // nothing written, a device not in that state or another product id.
    void RestoreProduct(DeviceId device, std::uint16_t productId);
    // A device whose write was cut short in its identity's words
    // (DeviceKind::WriteCutShort), rewritten on F9's road with the identity
    // kept from before that write, which the user has been shown.
    void FinishCutWrite(DeviceId device);
    // Any thread: the batch stops before its next device.
    void CancelBatch() { cancel_ = true; }
    // Station mode, in its turn: the devices listed now, when the user
    // answered, are left alone; one listed only by the time the mode comes
    // on is an arrival.  Turned off, a turning on that waits for its turn
    // never comes: the later word wins.
    void TurnStationOn();
    void TurnStationOff();
    // Runs `job` on the worker in its turn, as a command (the demo plugs its
    // devices into the simulated bus this way, so that only the worker
    // touches the bus).
    void RunOnWorker(Job job);
    // The program is to close: no command starts any more, a batch stops
    // before its next device, and the device under way is finished, its
    // return awaited as always (at most the wait), so that what is said of
    // it is true.  A box that waits for the user holds nothing back.  Then
    // the view hears Stopped (at once when nothing is under way).
    void Close();
    // Stops the worker and waits for it: the job under way ends here and
    // now, its waits cut short, and nothing it posts reaches the owner any
    // more.  Before whatever the worker's jobs read is cleared.
    void Shutdown();

    ControllerState State() const { return state_; }
    bool Busy() const {
        return state_ != ControllerState::Idle && state_ != ControllerState::Stopped;
    }
    // Whether a device is being written or its return awaited now: not
    // while a box waits for the user.
    bool Writing() const;
    // What closing would leave unwritten: the devices of the batch and of
    // the commands still to come, and station mode's queue.
    std::size_t SelectedLeft() const;
    std::size_t StationQueued() const { return station_.Queued(); }
    // The road of the rewrite under way; none when no device is written or
    // awaited.
    std::optional<RewriteRoad> RoadUnderWay() const;
    std::int64_t ReturnWaitMs() const { return returnWaitMs_; }
    // What the status bar's panel shows now: the job under way, else the
    // latest outcome.
    StatusLine::Shown Status() const { return status_.At(std::chrono::steady_clock::now()); }
    // The journal's caption: whether station mode is on or was, and what
    // became of the journal's last copy or save while it still holds.
    std::string JournalTitle() const;
    // Station mode's counts once it has been on; empty before.
    std::string StationCounts() const;
    // The journal's newest device line at a glance, while station mode is
    // on; none while it is off or before its first device line.
    std::optional<StationOutcome> LatestOutcome() const;
    // The devices the backend counted but the user may not open, as the
    // last scan's audit found them.
    std::uint32_t WithoutAccess() const { return withoutAccess_; }
    // The list as the last scan found it, with devices back from their
    // cycles at their new addresses.
    const ScanResult& Listed() const { return account_.Scan(); }
    const DeviceAccount& Account() const { return account_; }
    const StationMode& Station() const { return station_; }
    // Station mode's journal, which the window writes its lines to.
    Journal& StationJournal() { return journal_; }
    const Journal& StationJournal() const { return journal_; }

private:
    struct RefreshCommand {
        bool Full = false;
    };
    // Every rewrite, whatever road it comes by: F9's device (or its
    // restore), a batch's devices, station mode's device.
    struct RewriteCommand {
        std::vector<DeviceId> Devices;
        RewritePolicy Policy;
        std::optional<std::uint16_t> RestoreTo;
        bool FinishCutWrite = false;
    };
    // The devices attached when the user said yes: those listed then, and
    // those the scans already started by then list; a device listed only
    // by a scan started after the answer is an arrival.
    struct StationOnCommand {
        ScanResult Attached;
        std::uint64_t ScansStarted = 0;
    };
    struct JobCommand {
        Job Run;
    };
    using Command = std::variant<RefreshCommand, RewriteCommand, StationOnCommand, JobCommand>;

    class WorkerWait;
    class WorkerMessages;
    class WorkerSink;

    void Submit(Command command);
    void Start(Command command);
    void SetState(ControllerState state);
    // The work under way is done: the next command, else the next device
    // station mode queued, else idle (or Stopped when closing).
    void Next();
    // Posts `job` to the owner, to run only while this controller lives.
    void ToOwner(Job job);
    // The same once `ms` have passed; on the owner's thread.
    void AfterDelay(std::int64_t ms, Job job);
    // A watcher's word, on the owner's thread: the quiet time starts again.
    void NoteBusChange();
    // The timer set for the quiet time went off: the list is read again if
    // the burst's refresh is due by the controller's own clock, else the
    // timer is set again for the rest (a change came since, or the timer
    // went off early).
    void QuietOver();
    // Sets the one timer of the quiet time, unless it is set already: it
    // only ever goes off early, as a burst's refresh only comes later with
    // each change.
    void ArmQuiet();
    // A box waits for the user (or no more); on the owner's thread.
    void Hold(bool holding);

    // How much a scan reads again: everything (F5), or only what is not
    // at a place where the account read it (a change on the bus, the end
    // of a rewrite, when its rewritten devices were read as they came back).
    enum class ScanKind { Full, Changed, AfterRewrites };
    void StartScan(ScanKind kind, ListChange change);
    void ScanDone(ScanResult result, std::uint32_t withoutAccess, ListChange change,
                  std::uint64_t scan);

    // The one road of every rewrite: started, each device told as it goes,
    // each one's end (Conclude), the road's end and the refresh after it.
    void StartRewrites(const RewriteCommand& command);
    // The one end of every device's rewrite that ran: the account's record,
    // the device's row, the status bar, station mode's line and counts.
    void Conclude(const FlowResult& result, RewriteRoad road);
    void RewritesDone(const BatchReport& report, const RewritePolicy& policy);
    void RefreshAfterRewrites(const RewritePolicy& policy);
    // A message the user is to read about the device under way, shown
    // before its rewrite has ended: its outcome is known from it.
    void MessageShown(bool failure);
    // Devices told back in order only by their cycle's time, read again
    // with their old settings within the return wait: the cycle took effect
    // late, and their rewrite failed.  On a scan's list, before station
    // mode judges it, so that such a device is never an arrival.
    void RecheckSettled(const std::vector<DeviceEntry>& before);
    // A device's row, from the account.
    void Active(DeviceId id, DeviceActivity activity);
    // Whether a command still to come, the rewrite under way or station
    // mode names the device: the account keeps it until none does.
    bool StillNamed(DeviceId id) const;
    // Station mode's events become lines of the journal.
    void Journalize(const std::vector<StationMode::Event>& events);
    void StatusChanged();

    D2xxApi& d2xx_;
    ControllerView* view_;
    Poster toOwner_;
    DelayedPoster afterDelay_;
    const AccessAudit* audit_ = nullptr;
    std::int64_t returnWaitMs_ = RewriteFlow::DefaultReturnWaitMs;
    std::int64_t settleMs_ = DeviceReturn::DefaultSettleMs;
    BusQuiet quiet_{{BusQuiet::Ms(DefaultQuietMs), BusQuiet::Ms(DefaultLongestQuietMs),
                     BusQuiet::Ms(DefaultLongestQuietWaitMs)}};
    bool quietArmed_ = false;

    ControllerState state_ = ControllerState::Idle;
    bool stopping_ = false;
    // Read on the worker: a message's wait ends when the program closes.
    std::atomic<bool> closing_ = false;
    std::deque<Command> queue_;
    DeviceAccount account_;
    bool haveList_ = false;
    // Whether the last scan asked for one more, as it met indexes shifting.
    bool shiftRescan_ = false;
    StationMode station_;
    Journal journal_;
    std::atomic<bool> cancel_ = false;
    // Boxes open for the controller that wait for the user, and whether a
    // rewrite's job (F9's, a batch's, station mode's) is under way.
    int holds_ = 0;
    bool deviceWork_ = false;
    std::optional<RewritePolicy> road_;
    // The batch's devices not yet started, as far as the owner has heard.
    std::size_t batchLeft_ = 0;
    // Whatever the owner runs for this controller checks it first.  Never
    // reset, only cleared, so that a watcher's thread may copy it while the
    // owner shuts the controller down.
    const std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    // Stopped and joined first (Shutdown): its jobs use the members above.
    std::unique_ptr<DeviceWorker> worker_;
    std::unique_ptr<WorkerWait> wait_;
    StatusLine status_;
    // The device whose rewrite is under way, as the road listed it.
    std::optional<DeviceEntry> underWay_;
    // Devices rewritten since the last scan that did not come back to be
    // read: the refresh after the rewrites reads them again.
    std::vector<DeviceId> reread_;
    // Rewrites told in order only by their cycle's time: watched for the
    // return wait, in case the cycle takes effect late.
    struct SettledRewrite {
        FlowResult Result; // its Back names the device as it was read then
        RewriteRoad Road = RewriteRoad::Single;
        std::chrono::steady_clock::time_point Until;
    };
    std::vector<SettledRewrite> settled_;
    bool stationWasOn_ = false;
    // The journal's newest device line since station mode was last turned on.
    std::optional<StationOutcome> latest_;
    std::uint32_t withoutAccess_ = 0;
    // How many scans were started so far.
    std::uint64_t scans_ = 0;
};
