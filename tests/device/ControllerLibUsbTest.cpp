// The controller over the libusb backend's own code, on the stand-in
// libusb's emulated FT232R chips.

#include "device/backends/LibUsbBackend.h"
#include "tests/device/ControllerFixture.h"
#include "tests/usbstandin/FamilyChip.h"
#include "tests/usbstandin/StandInUsb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// F9 on one chip of sixteen: the refresh after it reads none of the other
// fifteen again, their places telling that nobody touched them.
TEST(ControllerLibUsbTest, F9OnOneOfSixteenReadsNoneOfTheOthers) {
    StandInUsb::Reset();
    char pattern[] = "/tmp/korvel-controller-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "proc");
    fs::create_directories(root / "sys");
    for (std::uint8_t port = 1; port <= 16; ++port)
        StandInUsb::Devices().push_back(
            FamilyChip(port, 0xE378, "Korvel K-Link USB", "KV0000" + std::to_string(10 + port)));
    std::string error;
    std::unique_ptr<LibUsbBackend> usb =
        LibUsbBackend::Start(error, {(root / "sys").string(), (root / "proc").string()});
    ASSERT_NE(usb, nullptr) << error;
    {
        OwnerLoop owner;
        RecordingView view;
        DeviceController controller(*usb, view, owner.Poster());
        controller.Refresh();
        ASSERT_TRUE(owner.RunUntil([&] { return !controller.Busy(); }));
        ASSERT_EQ(controller.Listed().Entries.size(), 16u);
        for (auto& d : StandInUsb::Devices())
            d.Transfers.clear();
        const DeviceEntry chosen = controller.Listed().Entries[7];
        controller.Rewrite(chosen.Id);
        ASSERT_TRUE(owner.RunUntil([&] { return !controller.Busy(); }));
        EXPECT_TRUE(view.Saw("done ok"));
        std::size_t touched = 0;
        for (const auto& d : StandInUsb::Devices())
            touched += d.Transfers.empty() ? 0 : 1;
        EXPECT_EQ(touched, 1u) << "only the rewritten chip was read";
        controller.Shutdown();
    }
    EXPECT_EQ(StandInUsb::OpenHandles(), 0);
    usb.reset();
    StandInUsb::Reset();
    fs::remove_all(root);
}

} // namespace
