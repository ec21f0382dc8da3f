#include "device/rewrite/RewriteFlow.h"

#include "device/backends/DemoBus.h"
#include "device/texts/CoreTexts.h"
#include "tests/device/LibraryView.h"
#include "tests/device/RecordingSink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class NoSteps : public FlowSteps {
public:
    void Rewriting(const DeviceEntry&) override {}
    void Reconnecting(const DeviceEntry&) override {}
};

// A busy bus: every wait is cut short at once by another device's word.
class BurstWait : public ReturnWait {
public:
    bool Wait(std::int64_t) override { return true; }
    bool Pause(std::int64_t) override { return true; }
};

SimulatedDevice Family(const std::string& serial) {
    return MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", serial);
}

// On the vendor's library, with or without its info list, a counterfeit
// whose cycle takes effect a moment after the call and that loses its
// write at the reset is not reported rewritten however fast the looks come:
// the flow waits for it to leave and come back, and tells its old settings.
TEST(RewriteFlowTest, ABusyBusDoesNotPassACounterfeitAsRewritten) {
    for (const bool infoList : {false, true}) {
        SCOPED_TRACE(infoList ? "with the info list" : "without");
        SimulatedBus bus;
        LibraryView library(bus, infoList);
        bus.Add(Family("KV0000CC"));
        bus.Device(0).LeavesAfterCounts = 5;
        bus.Device(0).KeepsWritesAcrossReset = false;
        const ScanResult listed = ScanDevices(library);
        BurstWait busy;
        RewriteFlow flow(library, &busy, 2000);
        RecordingSink messages;
        NoSteps steps;
        const FlowResult result = flow.Run(listed.Entries[0], listed, messages, steps, {});
        EXPECT_TRUE(result.Outcome.Rewritten());
        EXPECT_EQ(result.Verdict, ReturnVerdict::OldSettings);
        EXPECT_TRUE(result.Failed());
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
}

// Station mode's rewrite is tried once more where the device is now when
// the first try met another device at its index (one plugged in ahead of
// it): the listed device is written, nothing else, and the first try's
// message is not shown.
TEST(RewriteFlowTest, ARetryWhereItIsWritesTheListedDevice) {
    SimulatedBus bus;
    bus.Add(Family("KV0000RR"));
    const ScanResult listed = ScanDevices(bus);
    bus.Insert(0, Family("KV0000NN"));
    RewriteFlow flow(bus, nullptr);
    RecordingSink messages;
    NoSteps steps;
    RewriteFlow::Options options;
    options.RetryWhereItIs = true;
    const FlowResult result = flow.Run(listed.Entries[0], listed, messages, steps, options);
    EXPECT_TRUE(result.Outcome.Rewritten());
    EXPECT_EQ(result.Device.DeviceIndex, 1);
    EXPECT_TRUE(messages.Messages.empty());
    ASSERT_EQ(bus.Programmed().size(), 1u);
    EXPECT_EQ(bus.Programmed()[0].SerialNumber, "KV0000RR");
}

} // namespace
