#include "device/rewrite/DeviceReturn.h"
#include "device/backends/DemoBus.h"
#include "device/rewrite/DoProgDevice.h"
#include "tests/device/LibraryView.h"
#include "tests/device/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

const std::string Serial = "KV\x12\x34"
                           "A\x23\x45\x67";

SimulatedDevice NeedsRewrite(const std::string& description) {
    return MakeSimulatedDevice(0x0403, 0xE378, "Korvel", description, Serial);
}

// A device that holds the configuration a rewrite writes, and runs with it.
SimulatedDevice InOrder(const std::string& description, const std::string& serial) {
    return MakeSimulatedDevice(MakeRewrittenConfig(0x0403, 0xE378, "Korvel", description, serial));
}

int CyclesOf(const SimulatedBus& bus) {
    return static_cast<int>(std::count_if(bus.Calls().begin(), bus.Calls().end(),
                                          [](const auto& c) { return c.Name == "FT_CyclePort"; }));
}

// A rewrite that changed the stored configuration cycles the device's port,
// so that the fix takes effect at once; the device is then found again in
// its socket and judged by what it holds and runs with.  A device beside it
// is never cycled.
TEST(DeviceReturnTest, ARewrittenDeviceIsCycledFoundAgainAndJudged) {
    struct Case {
        const char* name;
        std::function<void(SimulatedDevice&)> arrange;
        Reenumeration cycle;
        ReturnVerdict verdict;
    };
    const Case cases[] = {
        {"back at once", [](SimulatedDevice&) {}, Reenumeration::Started, ReturnVerdict::InOrder},
        {"away for a count", [](SimulatedDevice& d) { d.AwayForCounts = 1; },
         Reenumeration::Started, ReturnVerdict::InOrder},
        {"never back", [](SimulatedDevice& d) { d.ReturnsAfterCycle = false; },
         Reenumeration::Started, ReturnVerdict::NotBack},
        {"a counterfeit that loses its write at the reset",
         [](SimulatedDevice& d) { d.KeepsWritesAcrossReset = false; }, Reenumeration::Started,
         ReturnVerdict::OldSettings},
        {"a cycle refused", [](SimulatedDevice& d) { d.CycleStatus = FT_IO_ERROR; },
         Reenumeration::Failed, ReturnVerdict::NotApplied},
        {"no port cycle in the library",
         [](SimulatedDevice& d) { d.CycleStatus = FT_NOT_SUPPORTED; }, Reenumeration::NotSupported,
         ReturnVerdict::NotApplied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBus bus;
        RecordingSink sink;
        bus.Add(InOrder("Korvel K-Port USB", "KV\x12\x34"
                                             "B\x23\x45\x67"));
        SimulatedDevice device = NeedsRewrite("Korvel K-Link USB");
        c.arrange(device);
        bus.Add(device);
        const Ft232rImage beside = bus.Device(0).Eeprom;
        const ScanResult listed = ScanDevices(bus);
        ASSERT_EQ(listed.Entries.size(), 2u);
        const DeviceEntry& chosen = listed.Entries[1];
        ASSERT_TRUE(chosen.State.NeedsRewrite());

        const RewriteOutcome outcome = RewriteDevice(bus, sink, chosen);
        EXPECT_TRUE(outcome.Rewritten());
        EXPECT_TRUE(sink.Messages.empty());
        EXPECT_EQ(outcome.Cycle, c.cycle);
        EXPECT_EQ(CyclesOf(bus), 1);
        std::optional<DeviceEntry> back;
        if (outcome.Cycle == Reenumeration::Started) {
            DeviceReturn awaited(bus, {chosen}, listed);
            for (int look = 0; look < 3 && !back; ++look)
                back = awaited.Look().front();
        }
        EXPECT_EQ(DeviceReturn::Verdict(outcome.Cycle, back), c.verdict);
        if (back) {
            EXPECT_TRUE(back->Place.SameSocket(chosen.Place))
                << back->Place << ", " << chosen.Place;
            EXPECT_NE(back->Place, chosen.Place) << "enumerated again at another address";
        }
        EXPECT_EQ(bus.Device(0).Eeprom, beside);
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
}

// A device that held the configuration and ran with it is left alone.
TEST(DeviceReturnTest, ADeviceAlreadyInOrderIsNotCycled) {
    SimulatedBus bus;
    RecordingSink sink;
    bus.Add(InOrder("Korvel K-Link USB", Serial));
    const ScanResult listed = ScanDevices(bus);
    ASSERT_EQ(listed.Entries.size(), 1u);
    ASSERT_FALSE(listed.Entries[0].State.NeedsRewrite());
    ASSERT_FALSE(listed.Entries[0].State.NeedsReplug());
    const RewriteOutcome outcome = RewriteDevice(bus, sink, listed.Entries[0]);
    EXPECT_TRUE(outcome.Rewritten());
    EXPECT_EQ(outcome.Cycle, Reenumeration::NotNeeded);
    EXPECT_EQ(CyclesOf(bus), 0);
}

// A device whose EEPROM was put in order but which runs with its old
// configuration needs the replug, not the rewrite; a rewrite of it cycles
// its port, and it then runs with what it holds.
TEST(DeviceReturnTest, ADeviceRunningWithAnotherConfigurationIsToldApart) {
    SimulatedBus bus;
    RecordingSink sink;
    bus.Add(NeedsRewrite("Korvel K-Link USB"));
    bus.Device(0).CycleStatus = FT_NOT_SUPPORTED;
    ASSERT_TRUE(RewriteDevice(bus, sink, ListedAt(bus, 0)).Rewritten());
    const DeviceEntry replug = ListedAt(bus, 0);
    EXPECT_FALSE(replug.State.NeedsRewrite());
    EXPECT_TRUE(replug.State.NeedsReplug());
    EXPECT_FALSE(replug.State.RunningDifferences.empty());

    bus.Device(0).CycleStatus = FT_OK;
    const RewriteOutcome outcome = RewriteDevice(bus, sink, replug);
    EXPECT_EQ(outcome.Cycle, Reenumeration::Started);
    const DeviceEntry after = ListedAt(bus, 0);
    EXPECT_FALSE(after.State.NeedsRewrite());
    EXPECT_FALSE(after.State.NeedsReplug());
}

// The vendor's library tells no places: the device is recognised by its
// ids and serial number.  Where a twin shares them, it is back once both
// are listed again, not while the twin alone answers; but what is listed
// may be the twin, so no verdict comes from it: back, not told apart.
TEST(DeviceReturnTest, OnTheLibraryATwinGivesNoVerdict) {
    SimulatedBus bus;
    LibraryView library(bus);
    RecordingSink sink;
    bus.Add(NeedsRewrite("Korvel K-Link USB"));
    bus.Add(NeedsRewrite("Korvel K-Link USB"));
    bus.Device(0).AwayForCounts = 2;
    // Keeps nothing at the cycle: the twin behind it must not pass for it.
    bus.Device(0).KeepsWritesAcrossReset = false;
    const ScanResult listed = ScanDevices(library);
    ASSERT_EQ(listed.Entries.size(), 2u);
    const RewriteOutcome outcome = RewriteDevice(library, sink, listed.Entries[0]);
    ASSERT_EQ(outcome.Cycle, Reenumeration::Started);

    DeviceReturn awaited(library, {listed.Entries[0]}, listed);
    awaited.Look();
    EXPECT_FALSE(awaited.AllBack()) << "the twin alone is listed";
    awaited.Look();
    EXPECT_TRUE(awaited.AllBack());
    EXPECT_FALSE(awaited.Back().front());
    EXPECT_EQ(awaited.VerdictOf(0, Reenumeration::Started), ReturnVerdict::Indistinct);
    EXPECT_EQ(bus.Size(), 2u);
}

// Where places are told, another device in the awaited one's socket means
// it was pulled: not back, and not awaited any more; the newcomer is not
// taken for it.
TEST(DeviceReturnTest, AnotherDeviceInTheSocketIsNotTheOneAwaited) {
    SimulatedBus bus;
    RecordingSink sink;
    bus.Add(NeedsRewrite("Korvel K-Link USB"));
    bus.Device(0).ReturnsAfterCycle = false;
    const ScanResult listed = ScanDevices(bus);
    ASSERT_EQ(RewriteDevice(bus, sink, listed.Entries[0]).Cycle, Reenumeration::Started);

    DeviceReturn awaited(bus, {listed.Entries[0]}, listed);
    awaited.Look();
    EXPECT_FALSE(awaited.AllBack());
    bus.ReplaceAway(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", "KV0000ZZ"));
    awaited.Look();
    EXPECT_TRUE(awaited.AllBack());
    EXPECT_FALSE(awaited.Back().front());
    EXPECT_EQ(awaited.VerdictOf(0, Reenumeration::Started), ReturnVerdict::Replaced);
}

// A library with the device info list tells each device's port: twins are
// told apart there, and the verdict comes from the device rewritten, not
// from its twin.
TEST(DeviceReturnTest, WithTheInfoListTwinsAreToldApartByTheirPort) {
    SimulatedBus bus;
    LibraryView library(bus, true);
    RecordingSink sink;
    bus.Add(NeedsRewrite("Korvel K-Link USB"));
    bus.Add(NeedsRewrite("Korvel K-Link USB"));
    bus.Device(1).AwayForCounts = 2;
    // Keeps nothing at the cycle, while its twin is left as it was.
    bus.Device(1).KeepsWritesAcrossReset = false;
    const ScanResult listed = ScanDevices(library);
    ASSERT_EQ(listed.Entries.size(), 2u);
    ASSERT_NE(listed.Entries[0].Place, listed.Entries[1].Place);
    ASSERT_EQ(RewriteDevice(library, sink, listed.Entries[1]).Cycle, Reenumeration::Started);

    DeviceReturn awaited(library, {listed.Entries[1]}, listed);
    for (int look = 0; look < 4 && !awaited.AllBack(); ++look)
        awaited.Look();
    ASSERT_TRUE(awaited.AllBack());
    ASSERT_TRUE(awaited.Back().front());
    EXPECT_EQ(awaited.Back().front()->Place, listed.Entries[1].Place);
    EXPECT_EQ(awaited.VerdictOf(0, Reenumeration::Started), ReturnVerdict::OldSettings);
}

// The same library: a twin plugged in at another port while the device is
// away is not taken for it, however many looks pass.
TEST(DeviceReturnTest, WithTheInfoListATwinPluggedInElsewhereIsNotTheDevice) {
    SimulatedBus bus;
    LibraryView library(bus, true);
    RecordingSink sink;
    bus.Add(NeedsRewrite("Korvel K-Link USB"));
    bus.Device(0).ReturnsAfterCycle = false;
    const ScanResult listed = ScanDevices(library);
    ASSERT_EQ(RewriteDevice(library, sink, listed.Entries[0]).Cycle, Reenumeration::Started);

    DeviceReturn awaited(library, {listed.Entries[0]}, listed);
    awaited.Look();
    bus.Add(NeedsRewrite("Korvel K-Link USB"));
    for (int look = 0; look < 4; ++look)
        awaited.Look();
    EXPECT_FALSE(awaited.AllBack());
    EXPECT_EQ(awaited.VerdictOf(0, Reenumeration::Started), ReturnVerdict::NotBack);
}

} // namespace

namespace {

// On the vendor's library a device listed as before its cycle may not have
// left yet: a burst of looks (every word of a change on a busy bus brings
// one) must not take it for back.  Here the cycle takes effect a few counts
// after the call, and the counterfeit loses its write at the reset: it is
// back only once seen away, and then with its old settings.
TEST(DeviceReturnTest, ABurstOfLooksDoesNotTakeADeviceNotYetGoneForBack) {
    for (const bool infoList : {false, true}) {
        SCOPED_TRACE(infoList ? "with the info list" : "without");
        SimulatedBus bus;
        LibraryView library(bus, infoList);
        RecordingSink sink;
        bus.Add(NeedsRewrite("Korvel K-Link USB"));
        bus.Device(0).LeavesAfterCounts = 4;
        bus.Device(0).KeepsWritesAcrossReset = false;
        const ScanResult listed = ScanDevices(library);
        ASSERT_EQ(RewriteDevice(library, sink, listed.Entries[0]).Cycle, Reenumeration::Started);

        DeviceReturn awaited(library, {listed.Entries[0]}, listed, 60000);
        for (int look = 0; look < 3; ++look) {
            awaited.Look();
            EXPECT_FALSE(awaited.AllBack()) << "still listed as before, look " << look + 1;
        }
        for (int look = 0; look < 4 && !awaited.AllBack(); ++look)
            awaited.Look();
        // Where no place tells it from a twin plugged in meanwhile, a device
        // back with its old settings is taken only once the waiting is over.
        EXPECT_EQ(awaited.AllBack(), infoList);
        awaited.Conclude();
        ASSERT_TRUE(awaited.AllBack());
        EXPECT_EQ(awaited.VerdictOf(0, Reenumeration::Started), ReturnVerdict::OldSettings);
    }
    // Once the cycle has had its time, a device that never left is back
    // where it was (a reset the bus did not see).
    SimulatedBus bus;
    LibraryView library(bus);
    RecordingSink sink;
    bus.Add(NeedsRewrite("Korvel K-Link USB"));
    bus.Device(0).LeavesAfterCounts = 1000;
    const ScanResult listed = ScanDevices(library);
    ASSERT_EQ(RewriteDevice(library, sink, listed.Entries[0]).Cycle, Reenumeration::Started);
    DeviceReturn awaited(library, {listed.Entries[0]}, listed, 0);
    awaited.Look();
    EXPECT_TRUE(awaited.AllBack());
}

} // namespace
