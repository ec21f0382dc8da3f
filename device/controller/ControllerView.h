#pragma once
#include "device/account/DeviceAccount.h"
#include "device/controller/ControllerState.h"
#include "device/rewrite/BatchRewrite.h"
#include "device/scan/DeviceScan.h"
#include "device/scan/ListChange.h"
#include "device/station/StationMode.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How the controller tells a window what happens, without knowing about
// windows.  Every call comes on the thread that owns the controller, never
// on the worker, and none of them may wait: a window shows and returns.
class ControllerView {
public:
    virtual ~ControllerView() = default;

    virtual void StateChanged(ControllerState state) = 0;
    // A scan succeeded: the list is `result`, each entry with the id the
    // account gave it; `before`: the list as it stood until now.
    // `withoutAccess`: the devices the backend counted but may not open
    // (AccessAudit), 0 when unknown.
    virtual void ListScanned(const ScanResult& result, const std::vector<DeviceEntry>& before,
                             ListChange change, std::uint32_t withoutAccess) = 0;
    // The device count could not be had: the list stays as it was.  The
    // controller goes on once `answered` is called, after the warning's OK.
    virtual void CountFailed(std::function<void()> answered) = 0;
    // What is under way for a listed device changed (its record in the
    // account has it too): None once its rewrite has ended, whatever came
    // of it, so that no row is left saying it is under way.
    virtual void DeviceActive(const DeviceEntry& device, DeviceActivity activity) = 0;
    // A rewritten device is back from its port cycle at another address:
    // `listed` names the row, `now` is what it is now.
    virtual void DeviceBack(const DeviceEntry& listed, const DeviceEntry& now) = 0;
    // A message for the user, with one OK.  The controller goes on only
    // once `answered` is called (on the owner's thread), after the OK.
    virtual void ShowMessage(const std::string& text, std::function<void()> answered) = 0;
    // F9's rewrite ended: after its step's message, before the message
    // about its return.
    virtual void RewriteDone(bool succeeded) = 0;
    // What the status bar's panel is to show changed (StatusLine): a job
    // started, moved on to its wait or ended.
    virtual void StatusChanged() = 0;

    virtual void BatchStarted(std::size_t count) = 0;
    virtual void BatchDeviceStarting(std::size_t position, std::size_t count,
                                     const DeviceEntry& device) = 0;
    virtual void BatchDeviceDone(std::size_t position, std::size_t count,
                                 const BatchOutcome& outcome) = 0;
    // The report is the batch's last word: the list is read again only once
    // `closed` is called, after the user has read it.
    virtual void BatchFinished(const BatchReport& report, std::function<void()> closed) = 0;

    // Station mode's events, already lines of the journal, and its counts
    // after them.
    virtual void StationEvents(const std::vector<StationMode::Event>& events,
                               const std::string& counts) = 0;
    // Station mode was turned on or off, with its counts then; the journal
    // has its line.
    virtual void StationTurned(bool on, const std::string& counts) = 0;

    // Asked to stop: nothing is under way any more.
    virtual void Stopped() = 0;
};
