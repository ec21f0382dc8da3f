/*
 * Checks what OpenBackend hands back when the backend is picked by name, by environment variable
 * or by default: an Api to scan with, or an Error text in its place. The simulator is driven
 * further, through a scan, a late plug-in and a second scan. Where libusb is built in, the
 * ordering of its port paths is checked as well.
 */
#include "device/backends/Backend.h"
#include "device/backends/DemoBus.h"
#include "device/d2xx/BackendInsight.h"
#include "device/scan/DeviceScan.h"
#include "tests/common/ScopedEnvironmentVariable.h"
#ifdef KORVEL_HAVE_LIBUSB
#include "device/backends/LibUsbBackend.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(BackendTest, SimulatorRunsTheDemoBus) {
    Backend backend = OpenBackend("simulator");
    EXPECT_EQ(backend.Name, "simulator");
    ASSERT_NE(backend.Api, nullptr);
    EXPECT_TRUE(backend.Error.empty());
    const ScanResult r = ScanDevices(*backend.Api);
    EXPECT_EQ(r.DeviceCount, 4u);
    // The held one too, in its state.
    EXPECT_EQ(r.Entries.size(), 3u);

    // The demo's late device is plugged in as a user would, for the window to hear.
    ASSERT_NE(backend.Simulated, nullptr);
    // Which tells where each device is plugged in.
    EXPECT_EQ(BackendInsight::Of(*backend.Api), static_cast<BackendInsight*>(backend.Simulated));
    struct : DeviceChangeSink {
        void DevicesMayHaveChanged() override { ++Count; }
        int Count = 0;
    } sink;
    // Set before the plug-in, or the count would stay 0; it is read right after with no wait, so
    // the notice must arrive within the call.
    backend.Simulated->SetChangeSink(&sink);
    PlugDemoLateDevice(*backend.Simulated);
    EXPECT_EQ(sink.Count, 1);
    EXPECT_EQ(ScanDevices(*backend.Api).Entries.size(), 4u);
}

TEST(BackendTest, UnknownNameIsAnErrorThatListsTheChoices) {
    Backend backend = OpenBackend("serial");
    EXPECT_EQ(backend.Api, nullptr);
    EXPECT_NE(backend.Error.find("serial"), std::string::npos);
    for (const char* name : {"d2xx", "libusb", "simulator"})
        EXPECT_NE(backend.Error.find(name), std::string::npos) << name;
}

TEST(BackendTest, TheVariableForcesAndItsAbsenceGivesTheDefault) {
    {
        const ScopedEnvironmentVariable forced(BackendVariable, "simulator");
        EXPECT_EQ(OpenBackend().Name, "simulator");
    }
    // Clears a value set on the machine running the tests, which would otherwise choose the
    // backend opened below.
    const ScopedEnvironmentVariable cleared(BackendVariable, nullptr);
#ifdef __linux__
    EXPECT_STREQ(DefaultBackendName(), "libusb");
#elif defined(_WIN32)
    EXPECT_STREQ(DefaultBackendName(), "d2xx");
#endif
    Backend backend = OpenBackend();
    // The name must be filled in even when the backend fails to start.
    EXPECT_EQ(backend.Name, DefaultBackendName());
    // Starts, or says why not; never both, never neither.
    EXPECT_NE(backend.Api == nullptr, backend.Error.empty()) << backend.Error;
#ifdef KORVEL_HAVE_LIBUSB
    // Only the libusb backend can tell devices without rights from held ones.
    EXPECT_EQ(backend.Access != nullptr, backend.Api != nullptr);
    // The null test comes first because Of needs a live Api to dereference.
    EXPECT_TRUE(backend.Api == nullptr || BackendInsight::Of(*backend.Api) != nullptr);
#endif
    EXPECT_EQ(OpenBackend("simulator").Access, nullptr);
}

#ifdef KORVEL_HAVE_LIBUSB
TEST(LibUsbBackendTest, DevicesAreNumberedByBusThenPortPath) {
    std::vector<UsbPortPath> paths = {
        {2, {1}}, {1, {3}}, {1, {1, 4}}, {1, {1}}, {1, {1, 2, 1}}, {1, {1, 2}},
    };
    // Bus decides first, then ports compared one by one, a path preceding its own extensions: {1,
    // 2}, {1, 2, 1}, {1, 4}, and only then the shorter {3}.
    std::sort(paths.begin(), paths.end());
    const std::vector<UsbPortPath> expected = {
        {1, {1}}, {1, {1, 2}}, {1, {1, 2, 1}}, {1, {1, 4}}, {1, {3}}, {2, {1}},
    };
    EXPECT_EQ(paths, expected);
}
#endif

} // namespace
