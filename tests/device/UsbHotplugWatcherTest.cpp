// The Linux device watcher on the stand-in libusb (tests/usbstandin), and
// the refresh it leads to on the libusb backend.

#include "device/watch/UsbHotplugWatcher.h"
#include "device/backends/LibUsbBackend.h"
#include "device/scan/DeviceScan.h"
#include "tests/usbstandin/FamilyChip.h"
#include "tests/usbstandin/StandInUsb.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class CountingSink : public DeviceChangeSink {
public:
    void DevicesMayHaveChanged() override { ++Count; }
    int Count = 0;
};

class RecordingObserver : public UsbHotplugWatcher::FdObserver {
public:
    void FdAdded(UsbHotplugWatcher::PollFd fd) override { Added.push_back(fd.Fd); }
    void FdRemoved(int fd) override { Removed.push_back(fd); }
    std::vector<int> Added;
    std::vector<int> Removed;
};

// Whether the event loop would wake up for the watcher now.
bool Ready(const UsbHotplugWatcher& watcher) {
    std::vector<pollfd> fds;
    for (const UsbHotplugWatcher::PollFd& fd : watcher.PollFds())
        fds.push_back(
            {fd.Fd, static_cast<short>((fd.Read ? POLLIN : 0) | (fd.Write ? POLLOUT : 0)), 0});
    return ::poll(fds.data(), fds.size(), 0) > 0;
}

StandInUsb::Device Attached(std::uint16_t vendorId, std::uint16_t productId, std::uint8_t port) {
    StandInUsb::Device d;
    d.VendorId = vendorId;
    d.ProductId = productId;
    d.Ports = {port};
    d.Address = static_cast<std::uint8_t>(10 + port);
    return d;
}

class UsbHotplugWatcherTest : public ::testing::Test {
protected:
    void SetUp() override { StandInUsb::Reset(); }
    void TearDown() override {
        EXPECT_EQ(StandInUsb::HotplugCallbacks(), 0);
        EXPECT_EQ(StandInUsb::OpenContexts(), 0);
        EXPECT_EQ(StandInUsb::OpenHandles(), 0);
        EXPECT_EQ(StandInUsb::DeviceReferences(), 0);
        StandInUsb::Reset();
    }
};

// Arrivals and departures of FTDI devices reach the sink, once the event
// loop has the watcher handle what woke it; other makers' devices and the
// devices attached before it started do not.  No device is touched.
TEST_F(UsbHotplugWatcherTest, FtdiArrivalsAndDeparturesReachTheSink) {
    StandInUsb::Devices().push_back(Attached(0x0403, 0xE378, 1));
    CountingSink sink;
    RecordingObserver observer;
    int fd = -1;
    {
        const std::unique_ptr<UsbHotplugWatcher> watcher = UsbHotplugWatcher::Start(sink);
        ASSERT_NE(watcher, nullptr);
        watcher->SetFdObserver(&observer);
        ASSERT_EQ(watcher->PollFds().size(), 1u);
        EXPECT_TRUE(watcher->PollFds()[0].Read);
        fd = watcher->PollFds()[0].Fd;
        EXPECT_FALSE(Ready(*watcher));
        watcher->HandleEvents();
        EXPECT_EQ(sink.Count, 0);

        StandInUsb::Plug(Attached(0x0403, 0x6001, 2));
        StandInUsb::Plug(Attached(0x046D, 0xC077, 3));
        EXPECT_EQ(sink.Count, 0) << "nothing runs outside the event loop's call";
        EXPECT_TRUE(Ready(*watcher));
        watcher->HandleEvents();
        EXPECT_EQ(sink.Count, 1);
        EXPECT_FALSE(Ready(*watcher));

        StandInUsb::Unplug(0);
        watcher->HandleEvents();
        EXPECT_EQ(sink.Count, 2);
        StandInUsb::Unplug(1); // the other maker's
        watcher->HandleEvents();
        EXPECT_EQ(sink.Count, 2);
    }
    // Gone with the watcher: its callback, its descriptor, its context.
    EXPECT_EQ(observer.Removed, std::vector<int>{fd});
    for (const StandInUsb::Device& d : StandInUsb::Devices()) {
        EXPECT_EQ(d.Opens, 0);
        EXPECT_TRUE(d.Transfers.empty());
        EXPECT_EQ(d.Disturbances + d.Resets, 0);
    }
}

TEST_F(UsbHotplugWatcherTest, NoHotplugNoWatcher) {
    StandInUsb::SetHotplugCapable(false);
    CountingSink sink;
    EXPECT_EQ(UsbHotplugWatcher::Start(sink), nullptr);
}

// What a plug-in costs on the libusb backend: the refresh reads the new
// chip's 64 words and nothing from the chips that stayed where they were,
// another maker's FT232R included.  A chip unplugged and plugged in again
// at its port has a new address, and is read again.
TEST_F(UsbHotplugWatcherTest, RefreshAfterAPlugInReadsOnlyTheNewChip) {
    const fs::path root =
        fs::temp_directory_path() / ("korvel-hotplug-" + std::to_string(::getpid()));
    fs::create_directories(root / "sys");
    fs::create_directories(root / "proc");
    std::string error;
    auto usb = LibUsbBackend::Start(error, {(root / "sys").string(), (root / "proc").string()});
    ASSERT_NE(usb, nullptr) << error;
    StandInUsb::Devices().push_back(FamilyChip(2, 0xE378, "Korvel A"));
    StandInUsb::Devices().push_back(FamilyChip(3, 0x6001, "FT232R USB UART"));
    const ScanResult first = ScanDevices(*usb);
    ASSERT_EQ(first.Entries.size(), 1u);
    auto clearTransfers = [] {
        for (StandInUsb::Device& d : StandInUsb::Devices())
            d.Transfers.clear();
    };

    clearTransfers();
    StandInUsb::Plug(FamilyChip(1, 0xE3B0, "Korvel B")); // first in port order
    const ScanResult refreshed = ScanDevices(*usb, first);
    ASSERT_EQ(refreshed.Entries.size(), 2u);
    EXPECT_EQ(refreshed.Entries[0].Description, "Korvel B");
    EXPECT_EQ(refreshed.Entries[1].Description, "Korvel A");
    EXPECT_EQ(refreshed.Entries[1].DeviceIndex, 1);
    EXPECT_EQ(StandInUsb::Devices()[2].Transfers.size(), 64u);
    EXPECT_TRUE(StandInUsb::Devices()[0].Transfers.empty());
    EXPECT_TRUE(StandInUsb::Devices()[1].Transfers.empty());

    clearTransfers();
    StandInUsb::Device replugged = StandInUsb::Devices()[0];
    StandInUsb::Unplug(0);
    replugged.Address = 42;
    StandInUsb::Plug(replugged);
    const ScanResult again = ScanDevices(*usb, refreshed);
    ASSERT_EQ(again.Entries.size(), 2u);
    for (const StandInUsb::Device& d : StandInUsb::Devices())
        EXPECT_EQ(d.Transfers.size(), d.Address == 42 ? 64u : 0u) << d.ProductId;

    usb.reset();
    fs::remove_all(root);
}

} // namespace
