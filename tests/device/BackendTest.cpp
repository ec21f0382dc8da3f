#include "device/Backend.h"
#include "device/DeviceScan.h"
#include "tests/common/ScopedEnvironmentVariable.h"
#ifdef KORVEL_HAVE_LIBFTDI
#include "device/LibFtdiBackend.h"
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
    EXPECT_EQ(r.Entries.size(), 2u);
}

TEST(BackendTest, UnknownNameIsAnErrorThatListsTheChoices) {
    Backend backend = OpenBackend("serial");
    EXPECT_EQ(backend.Api, nullptr);
    EXPECT_NE(backend.Error.find("serial"), std::string::npos);
    for (const char* name : {"d2xx", "libftdi", "simulator"})
        EXPECT_NE(backend.Error.find(name), std::string::npos) << name;
}

TEST(BackendTest, TheVariableForcesAndItsAbsenceGivesTheDefault) {
    {
        const ScopedEnvironmentVariable forced(BackendVariable, "simulator");
        EXPECT_EQ(OpenBackend().Name, "simulator");
    }
    const ScopedEnvironmentVariable cleared(BackendVariable, nullptr);
#ifdef __linux__
    EXPECT_STREQ(DefaultBackendName(), "libftdi");
#elif defined(_WIN32)
    EXPECT_STREQ(DefaultBackendName(), "d2xx");
#endif
    Backend backend = OpenBackend();
    EXPECT_EQ(backend.Name, DefaultBackendName());
    // Starts, or says why not; never both, never neither.
    EXPECT_NE(backend.Api == nullptr, backend.Error.empty()) << backend.Error;
}

#ifdef KORVEL_HAVE_LIBFTDI
// Whatever this machine has plugged in (often nothing), the libftdi backend
// counts, refuses what it cannot do, and never hands out a bad handle.
TEST(LibFtdiBackendTest, StartsAndAnswersWithoutDevices) {
    std::string error;
    auto ftdi = LibFtdiBackend::Start(error);
    if (ftdi == nullptr)
        GTEST_SKIP() << "libusb cannot start here: " << error;
    DWORD count = 0;
    ASSERT_EQ(ftdi->FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(ftdi->FT_ListDevices(nullptr, nullptr, FT_LIST_NUMBER_ONLY), FT_INVALID_PARAMETER);
    EXPECT_EQ(ftdi->FT_ListDevices(&count, nullptr, 0x40000000u), FT_NOT_SUPPORTED);
    FT_HANDLE h = nullptr;
    EXPECT_EQ(ftdi->FT_Open(static_cast<int>(count), &h), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(ftdi->FT_Open(-1, &h), FT_DEVICE_NOT_FOUND);
    FT_PROGRAM_DATA data{};
    int unknown = 0;
    EXPECT_EQ(ftdi->FT_EE_Read(&unknown, &data), FT_INVALID_HANDLE);
    EXPECT_EQ(ftdi->FT_EE_Program(&unknown, &data), FT_INVALID_HANDLE);
    EXPECT_EQ(ftdi->FT_Close(&unknown), FT_INVALID_HANDLE);
}

TEST(LibFtdiBackendTest, DevicesAreNumberedByBusThenPortPath) {
    std::vector<UsbPortPath> paths = {
        {2, {1}}, {1, {3}}, {1, {1, 4}}, {1, {1}}, {1, {1, 2, 1}}, {1, {1, 2}},
    };
    std::sort(paths.begin(), paths.end());
    const std::vector<UsbPortPath> expected = {
        {1, {1}}, {1, {1, 2}}, {1, {1, 2, 1}}, {1, {1, 4}}, {1, {3}}, {2, {1}},
    };
    EXPECT_EQ(paths, expected);
}
#endif

} // namespace
