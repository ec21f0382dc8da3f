// A batch of rewrites through the libusb backend's own code, on the stand-in
// libusb's emulated FT232R chips, which index devices by port.

#include "device/backends/LibUsbBackend.h"
#include "device/rewrite/BatchRewrite.h"
#include "device/rewrite/DoProgDevice.h"
#include "device/scan/DeviceScan.h"
#include "tests/usbstandin/FamilyChip.h"
#include "tests/usbstandin/StandInUsb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using Result = BatchOutcome::Result;

class CancellingSink : public BatchSink {
public:
    bool CancelRequested() override { return Cancel; }
    void DeviceStarting(std::size_t, std::size_t, const DeviceEntry&) override {}
    void DeviceDone(std::size_t, std::size_t, const BatchOutcome&) override {}
    bool Cancel = false;
};

// Four family chips on ports 1 to 4, A to D, which nothing holds.
class BatchRewriteLibUsbTest : public ::testing::Test {
protected:
    void SetUp() override {
        StandInUsb::Reset();
        char pattern[] = "/tmp/korvel-batch-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "proc");
        const std::string names = "ABCD";
        for (std::uint8_t port = 1; port <= 4; ++port) {
            const char name = names[port - 1];
            StandInUsb::Devices().push_back(FamilyChip(port, 0xE378, std::string(1, name),
                                                       std::string("KV0000") + name + name));
            fs::create_directories(root_ / "sys/bus/usb/devices" /
                                   ("1-" + std::to_string(port) + ":1.0"));
        }
        std::string error;
        usb_ = LibUsbBackend::Start(error, {(root_ / "sys").string(), (root_ / "proc").string()});
        ASSERT_NE(usb_, nullptr) << error;
        listed_ = ScanDevices(*usb_).Entries;
        ASSERT_EQ(listed_.size(), 4u);
        for (auto& d : StandInUsb::Devices())
            d.Transfers.clear();
    }
    void TearDown() override {
        StandInUsb::SetCloseHook(nullptr);
        EXPECT_EQ(StandInUsb::OpenHandles(), 0) << "a device was left open";
        usb_.reset();
        StandInUsb::Reset();
        fs::remove_all(root_);
    }

    // Runs `change` after the n-th device close from now on.
    static void AfterClose(int n, std::function<void()> change) {
        StandInUsb::SetCloseHook([n, change, closes = 0]() mutable {
            if (++closes == n)
                change();
        });
    }
    static StandInUsb::Device& Chip(char name) {
        for (auto& d : StandInUsb::Devices()) {
            Ft232rImage image{};
            for (std::size_t w = 0; w < d.Words.size(); ++w) {
                image[2 * w] = static_cast<std::uint8_t>(d.Words[w]);
                image[2 * w + 1] = static_cast<std::uint8_t>(d.Words[w] >> 8);
            }
            DeviceConfig config;
            if (DecodeFt232rImage(image, config) == Ft232rEepromError::None &&
                config.Description == std::string(1, name))
                return d;
        }
        throw std::runtime_error(std::string(1, name) + " is not on the bus");
    }
    // Whether the chip holds the rewrite's CBUS0 and CBUS1 (TXLED, RXLED).
    static bool Rewritten(char name) { return (Chip(name).Words[0x14 / 2] & 0xFF) == 0x23; }
    static std::vector<Result> Results(const BatchReport& report) {
        std::vector<Result> results;
        for (const BatchOutcome& o : report.Outcomes)
            results.push_back(o.Outcome);
        return results;
    }

    fs::path root_;
    std::unique_ptr<LibUsbBackend> usb_;
    std::vector<DeviceEntry> listed_;
    CancellingSink sink_;
};

TEST_F(BatchRewriteLibUsbTest, ACounterfeitThatKeepsNothingFailsAloneAndTheBatchGoesOn) {
    Chip('B').Kind = StandInUsb::Chip::KeepsNothing;
    const BatchReport report = BatchRewrite(*usb_, listed_).Run(sink_);

    EXPECT_EQ(Results(report), (std::vector{Result::Rewritten, Result::Failed, Result::Rewritten,
                                            Result::Rewritten}));
    EXPECT_EQ(report.Outcomes[1].Flow.Outcome.Messages, Names{ProgramMessages::VerifyMismatch});
    for (const char name : {'A', 'C', 'D'})
        EXPECT_TRUE(Rewritten(name)) << name;
    EXPECT_FALSE(Rewritten('B'));
}

// The second device's write closes (its fifth close) with the cancel asked:
// it is read back whole, and the later chips get no transfer at all.
TEST_F(BatchRewriteLibUsbTest, ACancelDuringTheSecondDeviceLeavesItWholeAndTheRestUntouched) {
    AfterClose(5, [this] { sink_.Cancel = true; });
    const BatchReport report = BatchRewrite(*usb_, listed_).Run(sink_);

    EXPECT_TRUE(report.Cancelled);
    EXPECT_EQ(Results(report),
              (std::vector{Result::Rewritten, Result::Rewritten, Result::NotRun, Result::NotRun}));
    EXPECT_TRUE(Rewritten('B'));
    EXPECT_TRUE(Chip('C').Transfers.empty());
    EXPECT_TRUE(Chip('D').Transfers.empty());
}

// B is unplugged while A is written; C and D move down a place in the
// index, are found again by their ports and rewritten.
TEST_F(BatchRewriteLibUsbTest, AnUnplugInTheMiddleFailsThatDeviceAlone) {
    AfterClose(2, [] { StandInUsb::Devices().erase(StandInUsb::Devices().begin() + 1); });
    const BatchReport report = BatchRewrite(*usb_, listed_).Run(sink_);

    EXPECT_EQ(Results(report), (std::vector{Result::Rewritten, Result::Failed, Result::Rewritten,
                                            Result::Rewritten}));
    EXPECT_EQ(report.Outcomes[1].Device.Description, "B");
    EXPECT_EQ(report.Outcomes[1].Flow.Outcome.Messages, Names{ProgramMessages::StaleList});
    for (const char name : {'A', 'C', 'D'})
        EXPECT_TRUE(Rewritten(name)) << name;
}

// Counts the waits between looks; none is expected.
class CountingWait : public ReturnWait {
public:
    bool Wait(std::int64_t) override {
        ++Waits;
        return true;
    }
    bool Pause(std::int64_t) override {
        ++Waits;
        return true;
    }
    int Waits = 0;
};

// B and C hold the rewrite's configuration but for their CBUS pins, so that
// their resets leave them at their addresses; C loses its write at the
// reset.  The backend tells each reset is over, so each device is read once
// right after its own and judged there, within its cycle's settle time and
// with no wait between looks: B in order, C with its old settings.  Each
// gets its rewrite's transfers and the one read back from its cycle, and
// the chips beside them none.
TEST_F(BatchRewriteLibUsbTest, ADeviceResetInPlaceIsReadOnceAndJudgedAtOnce) {
    Chip('B') = SameDescriptorsChip(2, 0xE378, "B", "KV0000BB");
    Chip('C') = SameDescriptorsChip(3, 0xE378, "C", "KV0000CC");
    Chip('C').Kind = StandInUsb::Chip::LosesWritesAtReset;
    const ScanResult listed = ScanDevices(*usb_);
    ASSERT_EQ(listed.Entries.size(), 4u);
    for (auto& d : StandInUsb::Devices())
        d.Transfers.clear();
    CountingWait wait;
    const BatchReport report = BatchRewrite(*usb_, {listed.Entries[1], listed.Entries[2]}, &wait,
                                            RewriteFlow::DefaultReturnWaitMs, &listed)
                                   .Run(sink_);

    EXPECT_EQ(Results(report), (std::vector{Result::Rewritten, Result::Failed}));
    EXPECT_EQ(report.Outcomes[0].Flow.Verdict, ReturnVerdict::InOrder);
    EXPECT_EQ(report.Outcomes[1].Flow.Verdict, ReturnVerdict::OldSettings);
    EXPECT_EQ(wait.Waits, 0);
    for (const char name : {'B', 'C'}) {
        const StandInUsb::Device& chip = Chip(name);
        EXPECT_EQ(chip.Resets, 1) << name;
        EXPECT_EQ(chip.Address, 10 + chip.Ports.at(0)) << name;
        std::size_t reads = 0;
        for (const auto& t : chip.Transfers)
            reads += t.Request == 0x90;
        EXPECT_EQ(reads, 3u * 64) << name << ": read, read back, and read once after its reset";
        EXPECT_EQ(chip.Transfers.size(), 3u * 64 + 64 + 5) << name;
    }
    EXPECT_TRUE(Chip('A').Transfers.empty());
    EXPECT_TRUE(Chip('D').Transfers.empty());
}

// Station mode's devices, B and then C (a hub's, plugged in together), were
// read by the refresh that found them, among chips that refresh did not
// read again: that read stands for each one's first, so each gets its
// write, its read-back and its read after the cycle besides (261
// transfers, where reading it for its identity again made 325), and the
// chips beside them none.
TEST_F(BatchRewriteLibUsbTest, StationModesDevicesAreReadOnceBeforeTheirWrite) {
    for (const bool justRead : {false, true}) {
        SCOPED_TRACE(justRead ? "the refresh's read taken" : "read again");
        Chip('B') = FamilyChip(2, 0xE378, "B", "KV0000BB");
        Chip('C') = FamilyChip(3, 0xE378, "C", "KV0000CC");
        ScanResult known;
        known.Success = true;
        for (const DeviceEntry& e : listed_)
            if (e.Description != "B" && e.Description != "C")
                known.Entries.push_back(e);
        for (auto& d : StandInUsb::Devices())
            d.Transfers.clear();
        const ScanResult found = ScanDevices(*usb_, known);
        ASSERT_EQ(found.Entries.size(), 4u);
        ASSERT_EQ(found.Entries[1].Description, "B");
        CountingWait wait;
        RewriteFlow::Options options = BatchRewrite::BatchOptions();
        options.ListedJustRead = justRead;
        const BatchReport report =
            BatchRewrite(*usb_, {found.Entries[1], found.Entries[2]}, &wait,
                         RewriteFlow::DefaultReturnWaitMs, &found, nullptr, options)
                .Run(sink_);
        EXPECT_EQ(Results(report), (std::vector{Result::Rewritten, Result::Rewritten}));
        for (const char name : {'B', 'C'}) {
            EXPECT_TRUE(Rewritten(name)) << name;
            EXPECT_EQ(Chip(name).Transfers.size(), justRead ? 261u : 325u) << name;
        }
        for (const char name : {'A', 'D'})
            EXPECT_TRUE(Chip(name).Transfers.empty()) << name;
    }
}

} // namespace
