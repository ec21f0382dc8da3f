#include "device/rewrite/BatchRewrite.h"
#include "device/backends/DemoBus.h"
#include "device/rewrite/DoProgDevice.h"
#include "tests/device/LibraryView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using Result = BatchOutcome::Result;

// What a window would have been told, in order, and a cancel that a test
// asks for from inside a device's rewrite.
class RecordingBatchSink : public BatchSink {
public:
    bool CancelRequested() override {
        Events.push_back("cancel?");
        return Cancel;
    }
    void DeviceStarting(std::size_t position, std::size_t count,
                        const DeviceEntry& device) override {
        Events.push_back("start " + std::to_string(position + 1) + "/" + std::to_string(count) +
                         " " + device.Description);
    }
    void DeviceDone(std::size_t position, std::size_t, const BatchOutcome& outcome) override {
        Events.push_back("done " + std::to_string(position + 1) +
                         (outcome.Outcome == Result::Rewritten ? " ok" : " failed"));
    }
    bool Cancel = false;
    Names Events;
};

SimulatedDevice Family(const std::string& description, const std::string& serial) {
    return MakeSimulatedDevice(0x0403, 0xE378, "Korvel", description, serial);
}

class BatchRewriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"A", "B", "C", "D"})
            bus.Add(Family(name, std::string("KV0000") + name + name));
    }
    void TearDown() override {
        EXPECT_EQ(bus.OpenHandles(), 0) << "a handle was left open";
        EXPECT_EQ(bus.UnknownCloses(), 0);
    }
    std::vector<DeviceEntry> Listed() {
        const ScanResult scan = ScanDevices(Api());
        bus.ClearCalls();
        return scan.Entries;
    }
    // Runs `change` before the n-th device open from now on.
    void BeforeOpen(int n, std::function<void(SimulatedBus&)> change) {
        bus.SetOpenHook([n, change, opens = 0](SimulatedBus& b, int) mutable {
            if (++opens == n)
                change(b);
        });
    }
    // Whether the device holds the rewrite's configuration (its default
    // CBUS0 is another), by description, wherever it is on the bus now.
    bool Rewritten(const std::string& description) const {
        for (std::size_t i = 0; i < bus.Size(); ++i)
            if (bus.Config(i).Description == description)
                return bus.Config(i).Data.Cbus0 == FT_232R_CBUS_TXLED;
        ADD_FAILURE() << description << " is not on the bus";
        return false;
    }
    static std::vector<Result> Results(const BatchReport& report) {
        std::vector<Result> results;
        for (const BatchOutcome& o : report.Outcomes)
            results.push_back(o.Outcome);
        return results;
    }
    Names Programmed() const {
        Names serials;
        for (const DeviceConfig& c : bus.Programmed())
            serials.push_back(c.Description);
        return serials;
    }

    // The bus itself, or the bus as the vendor's library shows it, which
    // keeps the places to itself.
    D2xxApi& Api() { return withPlaces ? static_cast<D2xxApi&>(bus) : library; }
    SimulatedBus bus;
    LibraryView library{bus};
    bool withPlaces = true;
    RecordingBatchSink sink;
};

// A chip that acknowledges the write and keeps nothing fails its read-back;
// its message goes to the report, and the devices after it are rewritten.
TEST_F(BatchRewriteTest, ACounterfeitThatKeepsNothingFailsAloneAndTheBatchGoesOn) {
    bus.Remove(3);
    bus.Device(1).KeepsWrites = false;
    BatchRewrite batch(bus, Listed());
    const BatchReport report = batch.Run(sink);

    EXPECT_EQ(Results(report), (std::vector{Result::Rewritten, Result::Failed, Result::Rewritten}));
    EXPECT_FALSE(report.Cancelled);
    EXPECT_EQ(report.Count(Result::Rewritten), 2u);
    EXPECT_EQ(report.Count(Result::Failed), 1u);
    EXPECT_EQ(report.Outcomes[1].Flow.Outcome.Status, UnverifiedWriteStatus);
    EXPECT_EQ(report.Outcomes[1].Flow.Outcome.Messages, Names{ProgramMessages::VerifyMismatch});
    EXPECT_TRUE(report.Outcomes[0].Flow.Outcome.Messages.empty());
    EXPECT_EQ(report.Outcomes[1].Device.Description, "B");
    EXPECT_TRUE(Rewritten("A"));
    EXPECT_TRUE(Rewritten("C"));
    EXPECT_EQ(sink.Events, (Names{"cancel?", "start 1/3 A", "done 1 ok", "cancel?", "start 2/3 B",
                                  "done 2 failed", "cancel?", "start 3/3 C", "done 3 ok"}));
    // Exactly three single rewrites, one after another: no scan in between.
    // The two that were read back as written are cycled on their read-back's
    // handle; the counterfeit is not.
    const Names one = {"FT_Open",       "FT_EE_Read", "FT_Close", "FT_Open",    "FT_GetDeviceInfo",
                       "FT_EE_Program", "FT_Close",   "FT_Open",  "FT_EE_Read", "FT_Close"};
    Names cycled = one;
    cycled.insert(cycled.end() - 1, "FT_CyclePort");
    Names three = cycled;
    three.insert(three.end(), one.begin(), one.end());
    three.insert(three.end(), cycled.begin(), cycled.end());
    EXPECT_EQ(bus.CallNames(), three);
}

// The cancel comes while the second device is being written: that device
// is written and read back whole, and the later ones are not touched.
TEST_F(BatchRewriteTest, ACancelTakesEffectOnlyBetweenDevices) {
    const std::vector<DeviceEntry> listed = Listed();
    const Ft232rImage thirdBefore = bus.Device(2).Eeprom;
    const Ft232rImage fourthBefore = bus.Device(3).Eeprom;
    // Opens 1-3 are the first device's; 5 is the second one's write.
    BeforeOpen(5, [this](SimulatedBus&) { sink.Cancel = true; });
    const BatchReport report = BatchRewrite(bus, listed).Run(sink);

    EXPECT_TRUE(report.Cancelled);
    EXPECT_EQ(Results(report),
              (std::vector{Result::Rewritten, Result::Rewritten, Result::NotRun, Result::NotRun}));
    EXPECT_TRUE(Rewritten("B"));
    EXPECT_EQ(sink.Events, (Names{"cancel?", "start 1/4 A", "done 1 ok", "cancel?", "start 2/4 B",
                                  "done 2 ok", "cancel?"}));
    for (const SimulatedBus::Call& call : bus.Calls())
        EXPECT_LT(call.DeviceIndex, 2) << call.Name;
    EXPECT_EQ(bus.Device(2).Eeprom, thirdBefore);
    EXPECT_EQ(bus.Device(3).Eeprom, fourthBefore);
    EXPECT_EQ(report.Outcomes[3].Device.Description, "D");
    EXPECT_TRUE(report.Outcomes[3].Flow.Outcome.Messages.empty());
}

// Devices plugged in or out during the batch move the later devices'
// indices.  The device that is gone fails with the ordinary message; every
// other one is found again and rewritten, and no device is written that
// was not listed.  With places, the devices at known places are not read
// again to be found; without, one full scan finds them.
TEST_F(BatchRewriteTest, DevicesPluggedInOrOutMidwayLeaveTheOthersToBeFound) {
    struct Case {
        const char* name;
        int atOpen; // the open before which the bus changes
        std::function<void(SimulatedBus&)> change;
        std::vector<Result> results;
        Names programmed;
        // EEPROM reads, the rewrites' own included, and A's once more: it
        // came back from its port cycle at a new address.
        int readsWithPlaces;
    };
    const Case cases[] = {
        // During A's write, B is unplugged; its index names C now.
        {"B unplugged before its turn",
         2,
         [](SimulatedBus& b) { b.Remove(1); },
         {Result::Rewritten, Result::Failed, Result::Rewritten, Result::Rewritten},
         {"A", "C", "D"},
         8},
        // Between B's read (open 4) and its write.
        {"B unplugged between its read and its write",
         5,
         [](SimulatedBus& b) { b.Remove(1); },
         {Result::Rewritten, Result::Failed, Result::Rewritten, Result::Rewritten},
         {"A", "C", "D"},
         8},
        // Another family device at the first place: A, read at index 0, is
        // at index 1 by its write, and is tried again there.
        {"a device plugged in ahead of all",
         2,
         [](SimulatedBus& b) { b.Insert(0, Family("New", "KV0000NN")); },
         {Result::Rewritten, Result::Rewritten, Result::Rewritten, Result::Rewritten},
         {"A", "B", "C", "D"},
         10},
    };
    for (const bool withPlaces : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withPlaces ? ", with places" : ", without"));
            bus = SimulatedBus();
            this->withPlaces = withPlaces;
            SetUp();
            const std::vector<DeviceEntry> listed = Listed();
            BeforeOpen(c.atOpen, c.change);
            const BatchReport report = BatchRewrite(Api(), listed).Run(sink);

            EXPECT_EQ(Results(report), c.results);
            EXPECT_EQ(Programmed(), c.programmed);
            for (const std::string& name : c.programmed)
                EXPECT_TRUE(Rewritten(name)) << name;
            for (const BatchOutcome& o : report.Outcomes) {
                const Names expected =
                    o.Outcome == Result::Failed ? Names{ProgramMessages::StaleList} : Names{};
                EXPECT_EQ(o.Flow.Outcome.Messages, expected) << o.Device.Description;
            }
            // One scan finds every later device; with places it reads none
            // of the listed devices again, only a newcomer.
            const Names calls = bus.CallNames();
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "FT_ListDevices"), 1);
            if (withPlaces) {
                EXPECT_EQ(std::count(calls.begin(), calls.end(), "FT_EE_Read"), c.readsWithPlaces);
            }
            EXPECT_EQ(bus.OpenHandles(), 0);
        }
    }
}

} // namespace
