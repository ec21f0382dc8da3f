#pragma once
#include "device/D2xxApi.h"
#include "device/DeviceScan.h"
#include "device/rewrite/ReturnWait.h"
#include "device/rewrite/RewriteFlow.h"
#include "device/station/StationMode.h"
#include "device/controller/ControllerView.h"
#include "device/controller/DeviceWorker.h"

#include <atomic>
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
// Every public member is for the owner's thread, but DevicesMayHaveChanged
// and CancelBatch, which any thread may call.
class DeviceController {
public:
    using Job = std::function<void()>;
    using Poster = std::function<void(Job)>;

    DeviceController(D2xxApi& d2xx, ControllerView& view, Poster toOwner);
    // Stops as Close does, but without waiting for the owner: the job under
    // way runs to its end here and now, its waits cut short.
    ~DeviceController();
    DeviceController(const DeviceController&) = delete;
    DeviceController& operator=(const DeviceController&) = delete;

    // What the backend knows of devices the user may not open; may stay null.
    // Before the first command.
    void SetAccessAudit(const AccessAudit* audit) { audit_ = audit; }
    // How long a device cycled after its rewrite is waited for.
    void SetReturnWaitMs(std::int64_t ms) { returnWaitMs_ = ms; }

    // Reads every device again (F5, the window's first show).
    void Refresh();
    // The bus has been quiet after devices were plugged in or out: devices
    // still at the place where they were read are not read again.
    void BusChanged();
    // A watcher's word, from any thread: a device awaited after its port
    // cycle is looked for at once.
    void DevicesMayHaveChanged();
    // F9: one device, its messages shown as they come, or several after the
    // window asked (a batch, messages kept for its report).
    void Rewrite(const DeviceEntry& device);
    void RewriteBatch(std::vector<DeviceEntry> devices);
    // Any thread: the batch stops before its next device.
    void CancelBatch() { cancel_ = true; }
    // Station mode: the devices listed now are left alone.
    void TurnStationOn();
    void TurnStationOff();
    // Runs `job` on the worker in its turn, as a command (the demo plugs its
    // devices into the simulated bus this way, so that only the worker
    // touches the bus).
    void RunOnWorker(Job job);
    // The program is to close: no command starts any more, a batch stops
    // before its next device, a wait ends; once the device under way is
    // done, the view hears Stopped (at once when nothing is under way).
    void Close();

    ControllerState State() const { return state_; }
    bool Busy() const {
        return state_ != ControllerState::Idle && state_ != ControllerState::Stopped;
    }
    // Whether a device's EEPROM may be written by the work under way.
    bool Writing() const;
    // The list as the last scan found it, with devices back from their
    // cycles at their new addresses.
    const ScanResult& Listed() const { return listed_; }
    const StationMode& Station() const { return station_; }

private:
    struct RefreshCommand {
        bool Full = false;
    };
    struct RewriteCommand {
        DeviceEntry Device;
    };
    struct BatchCommand {
        std::vector<DeviceEntry> Devices;
    };
    struct JobCommand {
        Job Run;
    };
    using Command = std::variant<RefreshCommand, RewriteCommand, BatchCommand, JobCommand>;

    class WorkerWait;
    class WorkerMessages;
    class WorkerSteps;
    class WorkerBatchSink;

    void Submit(Command command);
    // The device as the list shows it now, found by place and identity;
    // as given where the list does not show it.
    DeviceEntry AsListedNow(const DeviceEntry& device) const;
    void Start(Command command);
    void SetState(ControllerState state);
    // The work under way is done: the next command, else the next device
    // station mode queued, else idle (or Stopped when closing).
    void Next();
    // Posts `job` to the owner, to run only while this controller lives.
    void ToOwner(Job job);

    void StartScan(bool full, ListChange change);
    void ScanDone(ScanResult result, std::uint32_t withoutAccess, ListChange change);
    void StartRewrite(const DeviceEntry& device);
    void RewriteDone(const FlowResult& result);
    void StartScanAfterRewrite();
    void StartStationRewrite(const DeviceEntry& device);
    void StationRewriteDone(const FlowResult& result);
    void StartBatch(std::vector<DeviceEntry> devices);
    void BatchDone(const BatchReport& report);
    // A rewritten device back from its cycle, or not: its entry follows it,
    // its row too, and station mode hears of it.  `command`: a command's
    // rewrite rather than station mode's own.
    void NoteReturn(const DeviceEntry& listed, ReturnVerdict verdict,
                    const std::optional<DeviceEntry>& back, bool command);

    D2xxApi& d2xx_;
    ControllerView& view_;
    Poster toOwner_;
    const AccessAudit* audit_ = nullptr;
    std::int64_t returnWaitMs_ = RewriteFlow::DefaultReturnWaitMs;

    ControllerState state_ = ControllerState::Idle;
    bool stopping_ = false;
    std::deque<Command> queue_;
    ScanResult listed_;
    bool haveList_ = false;
    // Whether the last scan asked for one more, as it met indexes shifting.
    bool shiftRescan_ = false;
    StationMode station_;
    std::atomic<bool> cancel_ = false;
    // Whatever the owner runs for this controller checks it first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Joined first, in the destructor: its jobs use the members above.
    std::unique_ptr<DeviceWorker> worker_;
    std::unique_ptr<WorkerWait> wait_;
};
