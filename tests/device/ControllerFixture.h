#pragma once
// The controller's test fixture: the window's event loop played by the
// test, a window that notes what it is told, and the controller on the
// simulated bus or on a view of the vendor's library over it.
#include "device/backends/DemoBus.h"
#include "device/controller/DeviceController.h"
#include "device/family/SerNumUSB.h"
#include "device/rewrite/DeviceReturn.h"
#include "device/rewrite/DoProgDevice.h"
#include "device/scan/CountReasons.h"
#include "device/texts/CoreTexts.h"
#include "tests/device/LibraryView.h"
#include "tests/device/OwnerLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Names = std::vector<std::string>;

// A window that notes what it is told, by serial number, answers every box
// at once, and lets a test act at a given moment.
class RecordingView : public ControllerView {
public:
    void StateChanged(ControllerState state) override { State = state; }
    void ListScanned(const ScanResult& result, const std::vector<DeviceEntry>&, ListChange change,
                     std::uint32_t) override {
        Note(std::string(change == ListChange::Bus ? "bus list " : "list ") +
             std::to_string(result.Entries.size()));
    }
    void CountFailed(std::function<void()> answered) override {
        Note("count failed");
        answered();
    }
    void DeviceActive(const DeviceEntry& device, DeviceActivity activity) override {
        if (activity != DeviceActivity::Rewriting && activity != DeviceActivity::Reconnecting)
            return;
        Note((activity == DeviceActivity::Rewriting ? "rewriting " : "reconnecting ") +
             device.SerialNumber);
    }
    void DeviceBack(const DeviceEntry& listed, const DeviceEntry& now) override {
        Note("back " + listed.SerialNumber + (listed.Place != now.Place ? " moved" : ""));
    }
    void ShowMessage(const std::string& text, std::function<void()> answered) override {
        if (HoldMessages) {
            Held = std::move(answered);
            Note("message " + text);
            return;
        }
        Note("message " + text);
        answered();
    }
    void RewriteDone(bool succeeded) override { Note(succeeded ? "done ok" : "done failed"); }
    void StatusChanged() override {}
    void BatchStarted(std::size_t count) override { Note("batch " + std::to_string(count)); }
    void BatchDeviceStarting(std::size_t position, std::size_t, const DeviceEntry&) override {
        Note("batch device " + std::to_string(position + 1));
    }
    void BatchDeviceDone(std::size_t, std::size_t, const BatchOutcome&) override {}
    void BatchFinished(const BatchReport& report, std::function<void()> closed) override {
        Note("report");
        Report = report;
        closed();
    }
    void StationEvents(const std::vector<StationMode::Event>& events, const std::string&) override {
        for (const StationMode::Event& e : events)
            Note("journal " + e.Device.SerialNumber + ": " + e.What);
    }
    void StationTurned(bool on, const std::string&) override {
        Note(on ? "station on" : "station off");
    }
    void Stopped() override { Note("stopped"); }

    // Runs `act` once, right after the first event that starts with `prefix`.
    void On(std::string prefix, std::function<void()> act) {
        trigger_ = std::move(prefix);
        act_ = std::move(act);
    }
    bool Saw(const std::string& event) const {
        return std::find(Events.begin(), Events.end(), event) != Events.end();
    }
    std::size_t Position(const std::string& event) const {
        return static_cast<std::size_t>(std::find(Events.begin(), Events.end(), event) -
                                        Events.begin());
    }

    ControllerState State = ControllerState::Idle;
    Names Events;
    BatchReport Report;
    // A message box the user has not answered yet.
    bool HoldMessages = false;
    std::function<void()> Held;

private:
    void Note(std::string event) {
        Events.push_back(event);
        if (act_ && event.rfind(trigger_, 0) == 0)
            std::exchange(act_, nullptr)();
    }

    std::string trigger_;
    std::function<void()> act_;
};

inline std::vector<DeviceId> Ids(const std::vector<DeviceEntry>& entries) {
    std::vector<DeviceId> ids;
    for (const DeviceEntry& e : entries)
        ids.push_back(e.Id);
    return ids;
}

inline SimulatedDevice Family(const std::string& serial) {
    return MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", serial);
}

// A watcher's word on the bus's changes, as the window passes it on.
class Nudger : public DeviceChangeSink {
public:
    void DevicesMayHaveChanged() override {
        if (Controller != nullptr)
            Controller->DevicesMayHaveChanged();
    }
    DeviceController* Controller = nullptr;
};

class DeviceControllerTest : public ::testing::Test {
protected:
    void TearDown() override {
        bus.SetChangeSink(nullptr);
        controller.reset();
        EXPECT_EQ(bus.OpenHandles(), 0) << "a handle was left open";
        EXPECT_EQ(bus.UnknownCloses(), 0);
    }
    // The controller on the bus itself, or as the vendor's library shows it
    // (`infoList`: one that tells each device's port).
    // `timed`: with the owner's timer, so that a watcher's word brings a
    // refresh of its own once the bus is quiet.
    void Start(bool withPlaces = true, bool infoList = false, bool timed = false) {
        if (!withPlaces)
            view_ = std::make_unique<LibraryView>(bus, infoList);
        controller = std::make_unique<DeviceController>(
            withPlaces ? static_cast<D2xxApi&>(bus) : *view_, view, owner.Poster(),
            timed ? owner.DelayedPoster() : DeviceController::DelayedPoster());
        // Short, but long enough for a device that comes back at once.
        controller->SetReturnWaitMs(2000);
        nudger.Controller = controller.get();
        bus.SetChangeSink(&nudger);
        Refresh();
    }
    void Refresh() {
        controller->Refresh();
        ASSERT_TRUE(Idle());
    }
    bool Idle() {
        return owner.RunUntil([this] { return !controller->Busy(); });
    }
    bool Until(const std::string& event) {
        return owner.RunUntil([&] { return view.Saw(event); });
    }
    DeviceEntry Listed(const std::string& serial) const {
        for (const DeviceEntry& e : controller->Listed().Entries)
            if (e.SerialNumber == serial)
                return e;
        ADD_FAILURE() << serial << " is not listed";
        return {};
    }
    // Station mode's journal, as the events told it.
    Names Journal() const {
        Names lines;
        for (const std::string& e : view.Events)
            if (e.rfind("journal ", 0) == 0)
                lines.push_back(e);
        return lines;
    }
    Names Programmed() const {
        Names serials;
        for (const DeviceConfig& c : bus.Programmed())
            serials.push_back(c.SerialNumber);
        return serials;
    }
    // Plugs a device in as the user would: on the worker, then the refresh
    // a watcher's word brings about.
    // `first`: ahead of every device attached, which moves their indexes.
    void Plug(SimulatedDevice device, bool first = false) {
        controller->RunOnWorker(
            [this, device, first] { bus.Plug(first ? 0 : bus.Size(), device); });
        controller->BusChanged();
    }

    SimulatedBus bus;
    Nudger nudger;
    OwnerLoop owner;
    RecordingView view;
    std::unique_ptr<D2xxApi> view_;
    std::unique_ptr<DeviceController> controller;
};
