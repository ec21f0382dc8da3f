#include "device/station/StationMode.h"

#include "device/rewrite/DeviceReturn.h"
#include "device/texts/CoreTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A place as a backend that tells addresses gives it.
DevicePlace At(const std::string& socket, std::uint32_t address) {
    return DevicePlace::InSocket(socket, address);
}

DeviceEntry Device(const std::string& serial, const DevicePlace& place, bool needsRewrite) {
    DeviceEntry e;
    e.VendorId = 0x0403;
    e.ProductId = 0xE378;
    e.SerialNumber = serial;
    e.Place = place;
    if (needsRewrite)
        e.State.Differences.push_back({"CBUS0", "CLK48", "TXLED"});
    return e;
}

std::vector<std::string> Whats(const std::vector<StationMode::Event>& events) {
    std::vector<std::string> whats;
    for (const auto& e : events)
        whats.push_back(e.Device.SerialNumber + " " + e.What);
    return whats;
}

RewriteOutcome Rewritten() {
    RewriteOutcome o;
    o.Cycle = Reenumeration::Started;
    return o;
}

// A rewrite's flow as it ended: `back` as it came back from its cycle.
FlowResult Flow(const RewriteOutcome& outcome, std::optional<DeviceEntry> back,
                const DeviceEntry& device = {}) {
    FlowResult result;
    result.Device = device;
    result.Outcome = outcome;
    result.Back = std::move(back);
    if (outcome.Rewritten())
        result.Verdict = DeviceReturn::Verdict(outcome.Cycle, result.Back);
    return result;
}

// Only devices that arrive while the mode is on are handled, once per
// arrival, in the order they came; the ones present at switch-on are left
// alone, and one that left before its turn is dropped.
TEST(StationModeTest, ArrivalsAreHandledOnceInTheirOrder) {
    StationMode station;
    const DeviceEntry present = Device("P", At("1", 1), true);
    station.TurnOn({present}, 1);
    EXPECT_EQ(station.CountsText(), "Авто: перепрошито 0, ошибок 0, в норме 0");

    const DeviceEntry a = Device("A", At("2", 1), true), b = Device("B", At("3", 1), true),
                      ok = Device("K", At("4", 1), false), gone = Device("G", At("5", 1), true);
    const std::vector<StationMode::Event> arrived =
        station.BusChanged({present, a, b, ok, gone}, 5);
    EXPECT_EQ(Whats(arrived), (std::vector<std::string>{"K уже в норме"}));
    EXPECT_EQ(arrived.front().Told(), StationMode::Verdict::Passed);
    EXPECT_EQ(station.InOrder(), 1u);

    // A first: B and G wait their turn.
    ASSERT_EQ(station.Next()->SerialNumber, "A");
    EXPECT_FALSE(station.Next()) << "one at a time";
    // G leaves before its turn.
    const std::vector<StationMode::Event> left = station.BusChanged({present, a, b, ok}, 4);
    EXPECT_EQ(Whats(left), (std::vector<std::string>{"G отключено до перепрошивки"}));
    EXPECT_EQ(left.front().Told(), StationMode::Verdict::LeftAlone);
    DeviceEntry aBack = Device("A", At("2", 2), false);
    const StationMode::Event done = station.Finished(Flow(Rewritten(), aBack));
    EXPECT_EQ(done.What, "перепрошито, в норме");
    EXPECT_EQ(done.Told(), StationMode::Verdict::Passed);
    // Back from its port cycle at another address: not an arrival.
    EXPECT_TRUE(station.BusChanged({present, aBack, b, ok}, 4).empty());
    ASSERT_EQ(station.Next()->SerialNumber, "B");
    RewriteOutcome failed;
    failed.Status = FT_EEPROM_WRITE_FAILED;
    failed.Messages = {"Ошибка записи новых данных в устройство!"};
    const StationMode::Event f = station.Finished(Flow(failed, std::nullopt));
    EXPECT_TRUE(f.Failure);
    EXPECT_EQ(f.Told(), StationMode::Verdict::Failed);
    EXPECT_EQ(f.What, "ОШИБКА: Ошибка записи новых данных в устройство!");
    EXPECT_FALSE(station.Next());
    // Nothing is handled twice while it stays.
    EXPECT_TRUE(station.BusChanged({present, aBack, b, ok}, 4).empty());
    EXPECT_FALSE(station.Next());
    EXPECT_EQ(station.CountsText(), "Авто: перепрошито 1, ошибок 1, в норме 1");

    // Unplugged and plugged in again: another arrival.
    station.BusChanged({present, aBack, ok}, 3);
    station.BusChanged({present, aBack, ok, Device("B", At("3", 4), true)}, 4);
    EXPECT_EQ(station.Next()->SerialNumber, "B");
}

// Turned off, queued devices are dropped unwritten, and nothing arriving
// is handled.
TEST(StationModeTest, TurnedOffItQueuesNothingAndDropsTheQueue) {
    StationMode station;
    station.TurnOn({}, 0);
    station.BusChanged({Device("A", At("1", 1), true), Device("B", At("2", 1), true)}, 2);
    ASSERT_TRUE(station.Next());
    station.TurnOff();
    EXPECT_FALSE(station.Next());
    EXPECT_TRUE(station.BusChanged({Device("C", At("3", 1), true)}, 1).empty());
    EXPECT_FALSE(station.Next());
}

// A device attached at switch-on that could not be listed (another program
// held it) is not an arrival when it is freed and listed: the device count
// says nothing was plugged in.  A swap (one unplugged, one plugged in
// before the refresh) is.  A device that came back from its cycle after
// the wait is the same arrival, not counted again.
TEST(StationModeTest, OnlyDevicesPluggedInWhileOnAreArrivals) {
    StationMode station;
    const DeviceEntry listed = Device("L", At("1", 1), true);
    station.TurnOn({listed}, 2); // and one held by another program
    EXPECT_TRUE(station.BusChanged({listed, Device("H", At("2", 1), true)}, 2).empty());
    EXPECT_FALSE(station.Next()) << "the freed device is left alone";

    // L swapped for S within one refresh.
    station.BusChanged({Device("H", At("2", 1), true), Device("S", At("3", 1), true)}, 2);
    ASSERT_EQ(station.Next()->SerialNumber, "S");
    // Not back within the wait; back later at its socket, at a new address:
    // not an arrival, but its verdict is told.
    EXPECT_EQ(station.Finished(Flow(Rewritten(), std::nullopt)).What, ReturnTexts::NotBackLine);
    station.BusChanged({Device("H", At("2", 1), true)}, 1);
    const auto back =
        station.BusChanged({Device("H", At("2", 1), true), Device("S", At("3", 2), false)}, 2);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].What, StationTexts::BackLateInOrder);
    EXPECT_FALSE(station.Next());
    EXPECT_EQ(station.CountsText(), "Авто: перепрошито 1, ошибок 0, в норме 0");
}

// A device back late with its old settings is a failure, and counted as
// one; the entry of one whose socket another device took ends, and the
// newcomer there is an arrival.
TEST(StationModeTest, ALateDeviceGetsItsVerdictOrGivesUpItsSocket) {
    StationMode station;
    station.TurnOn({}, 0);
    station.BusChanged({Device("A", At("1", 1), true), Device("B", At("2", 1), true)}, 2);
    ASSERT_EQ(station.Next()->SerialNumber, "A");
    station.Finished(Flow(Rewritten(), std::nullopt));
    ASSERT_EQ(station.Next()->SerialNumber, "B");
    station.Finished(Flow(Rewritten(), std::nullopt));
    station.BusChanged({}, 0);
    EXPECT_EQ(station.CountsText(), "Авто: перепрошито 2, ошибок 0, в норме 0");

    const auto events =
        station.BusChanged({Device("A", At("1", 2), true), Device("C", At("2", 2), true)}, 2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Device.SerialNumber, "A");
    EXPECT_TRUE(events[0].Failure);
    EXPECT_EQ(events[0].What, std::string(StationTexts::Error) + ReturnTexts::OldSettings);
    EXPECT_EQ(station.CountsText(), "Авто: перепрошито 1, ошибок 1, в норме 0");
    // C took B's socket: an arrival; B, back later elsewhere, is one too.
    ASSERT_EQ(station.Next()->SerialNumber, "C");
    station.Finished(Flow(Rewritten(), std::nullopt));
    EXPECT_TRUE(
        station.BusChanged({Device("A", At("1", 2), true), Device("B", At("3", 1), true)}, 2)
            .empty());
    ASSERT_TRUE(station.Next());
}

// Devices not back within their wait, and never seen again (unplugged by
// the technician, their sockets left empty), are awaited late by the
// latest MaxLate alone; the mode names each one it awaits.
TEST(StationModeTest, ItAwaitsABoundedNumberOfLateDevices) {
    StationMode station;
    station.TurnOn({}, 0);
    DeviceId first = 0;
    for (std::size_t n = 0; n < StationMode::MaxLate + 5; ++n) {
        DeviceEntry device = Device("D" + std::to_string(n), At(std::to_string(n), 1), true);
        device.Id = n + 1;
        station.BusChanged({device}, 1);
        ASSERT_TRUE(station.Next());
        EXPECT_TRUE(station.Names(device.Id)) << "under way";
        station.Finished(Flow(Rewritten(), std::nullopt, device));
        EXPECT_TRUE(station.Names(device.Id)) << "awaited late";
        station.BusChanged({}, 0);
        first = first == 0 ? device.Id : first;
    }
    EXPECT_EQ(station.AwaitedLate(), StationMode::MaxLate);
    EXPECT_FALSE(station.Names(first));
    EXPECT_TRUE(station.Names(StationMode::MaxLate + 5));
}

} // namespace

namespace {

// Where places are told, arrivals are places new to the bus: a device held
// at switch-on and listed once freed is left alone, and every device
// plugged in gets its turn, even when a scan that shifted missed one and
// the count cannot tell.
TEST(StationModeTest, WithPlacesAnArrivalIsAPlaceNewToTheBus) {
    StationMode station;
    const std::vector<DevicePlace> atSwitchOn = {At("1", 1), At("2", 1)}; // L listed, H held
    station.TurnOn({Device("L", At("1", 1), true)}, 2, &atSwitchOn);

    // A and B plugged in together; C plugged in during the scan that finds
    // them, which lists C where it should have met B.
    const std::vector<DevicePlace> first = {At("1", 1), At("2", 1), At("3", 1), At("4", 1)};
    station.BusChanged({Device("L", At("1", 1), true), Device("A", At("3", 1), true),
                        Device("C", At("5", 1), true)},
                       4, &first);
    const std::vector<DevicePlace> second = {At("1", 1), At("2", 1), At("3", 1), At("4", 1),
                                             At("5", 1)};
    const auto events =
        station.BusChanged({Device("L", At("1", 1), true), Device("H", At("2", 1), true),
                            Device("A", At("3", 1), true), Device("B", At("4", 1), true),
                            Device("C", At("5", 1), true)},
                           5, &second);
    EXPECT_TRUE(events.empty());
    std::vector<std::string> queued;
    while (const auto next = station.Next()) {
        queued.push_back(next->SerialNumber);
        station.Finished(Flow(Rewritten(), std::nullopt));
    }
    EXPECT_EQ(queued, (std::vector<std::string>{"A", "C", "B"}));
}

// Where no places are told and the count cannot say which newcomers were
// plugged in, each is left alone with a line, never silently.
TEST(StationModeTest, WithoutPlacesANewcomerTheCountCannotJudgeGetsALine) {
    StationMode station;
    station.TurnOn({}, 1); // one held by another program
    const auto events = station.BusChanged({Device("H", {}, true), Device("N", {}, true)}, 2);
    EXPECT_EQ(Whats(events),
              (std::vector<std::string>{std::string("H ") + StationTexts::LeftAloneUnjudged,
                                        std::string("N ") + StationTexts::LeftAloneUnjudged}));
    EXPECT_FALSE(station.Next());
}

// Without places, a device with the ids and serial number of one attached
// (a twin) cannot be told from it: which of the two was plugged in is not
// known, so it is left alone with a line, whatever the count says.
TEST(StationModeTest, WithoutPlacesATwinPluggedInIsLeftAloneWithALine) {
    StationMode station;
    DeviceEntry first = Device("T", {}, true);
    first.Id = 1;
    station.TurnOn({first}, 1);
    DeviceEntry twin = Device("T", {}, true);
    twin.Id = 2;
    EXPECT_EQ(Whats(station.BusChanged({first, twin}, 2)),
              (std::vector<std::string>{std::string("T ") + StationTexts::LeftAloneUnjudged}));
    EXPECT_FALSE(station.Next());
}

// A queued device that the user rewrote meanwhile (F9) leaves the queue,
// however it came back from its cycle: written once, journalled once as the
// user's, counted in none of station mode's counts.
TEST(StationModeTest, AQueuedDeviceRewrittenByACommandLeavesTheQueue) {
    StationMode station;
    station.TurnOn({}, 0);
    DeviceEntry a = Device("A", At("1", 1), true), b = Device("B", At("2", 1), true);
    a.Id = 1;
    b.Id = 2;
    station.BusChanged({a, b}, 2);
    ASSERT_EQ(station.Next()->SerialNumber, "A");
    DeviceEntry bBack = Device("B", At("2", 2), false);
    bBack.Id = 2;
    const auto line = station.CommandDone(Flow(Rewritten(), bBack, b));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->What, std::string(StationTexts::ByCommand) + StationTexts::RewrittenInOrder);
    station.Finished(Flow(Rewritten(), std::nullopt));
    EXPECT_FALSE(station.Next()) << "B was written by the user's command";
    // A back late, listed anew.
    DeviceEntry aBack = Device("A", At("1", 2), false);
    aBack.Id = 3;
    // B back at its new address is neither an arrival nor gone before its turn.
    EXPECT_EQ(Whats(station.BusChanged({aBack, bBack}, 2)),
              (std::vector<std::string>{"A " + std::string(StationTexts::BackLateInOrder)}));
    EXPECT_EQ(station.CountsText(), "Авто: перепрошито 1, ошибок 0, в норме 0");
}

} // namespace
