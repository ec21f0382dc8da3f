// The D2XX library backend against the stand-in libftd2xx.so, found by the
// real dynamic loader through LD_LIBRARY_PATH, which ctest sets.

#include "device/D2xxLibrary.h"
#include "device/Backend.h"
#include "device/DeviceScan.h"
#include "device/DoProgDevice.h"
#include "device/SimulatedBus.h"
#include "tests/device/ImageEdits.h"
#include "tests/device/RecordingSink.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

namespace {

class D2xxLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        library = D2xxLibrary::Load(D2xxLibrary::DefaultName, error);
        ASSERT_NE(library, nullptr) << error;
        // The library the backend loaded, reached once more for its test hooks.
        standIn = ::dlopen(D2xxLibrary::DefaultName, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(standIn, nullptr) << ::dlerror();
        auto reset = reinterpret_cast<void (*)()>(::dlsym(standIn, "KorvelStandInReset"));
        auto busOf = reinterpret_cast<SimulatedBus* (*)()>(::dlsym(standIn, "KorvelStandInBus"));
        ASSERT_NE(reset, nullptr) << "not the stand-in library";
        ASSERT_NE(busOf, nullptr);
        reset();
        bus = busOf();
    }
    void TearDown() override {
        if (bus != nullptr) {
            EXPECT_EQ(bus->OpenHandles(), 0) << "a handle was left open";
        }
        if (standIn != nullptr)
            ::dlclose(standIn);
    }

    std::unique_ptr<D2xxLibrary> library;
    void* standIn = nullptr;
    SimulatedBus* bus = nullptr;
};

TEST_F(D2xxLibraryTest, ScanRunsThroughTheLibrary) {
    const ScanResult r = ScanDevices(*library);
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.DeviceCount, 4u);
    ASSERT_EQ(r.Entries.size(), 2u);
    EXPECT_EQ(r.Entries[0].DeviceIndex, 0);
    EXPECT_EQ(r.Entries[0].Description, "Korvel K-Link USB");
    EXPECT_EQ(r.Entries[0].SerialText, "946-52-123456");
    EXPECT_EQ(r.Entries[1].DeviceIndex, 2);
    EXPECT_EQ(r.Entries[1].Description, "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0 USB-232");
    EXPECT_EQ(bus->CallNames().front(), "FT_ListDevices");
}

TEST_F(D2xxLibraryTest, RewriteHandsTheRecordOverUnchanged) {
    RecordingSink sink;
    ASSERT_EQ(ProgramDevice(*library, sink, 2), FT_OK);
    EXPECT_TRUE(sink.Messages.empty());

    ASSERT_EQ(bus->Programmed().size(), 1u);
    const DeviceConfig& sent = bus->Programmed()[0];
    EXPECT_EQ(sent.Data.Signature1, 0x00000000u);
    EXPECT_EQ(sent.Data.Signature2, 0xFFFFFFFFu);
    EXPECT_EQ(sent.Data.Version, 2u);
    EXPECT_EQ(sent.ManufacturerId, "KV");
    EXPECT_EQ(sent.Data.MaxPower, 250);
    EXPECT_EQ(sent.Data.RemoteWakeup, 1);
    // The last field of the record, to catch a layout that is off.
    EXPECT_EQ(sent.Data.Cbus4, FT_232R_CBUS_SLEEP);
    EXPECT_EQ(sent.Data.RIsD2XX, 0);
    EXPECT_EQ(sent.Description, "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0 USB-232");

    const DeviceConfig stored = bus->Config(2);
    EXPECT_EQ(stored.Data.Cbus0, FT_232R_CBUS_TXLED);
    EXPECT_EQ(stored.Data.MaxPower, 250);
    EXPECT_EQ(stored.SerialNumber, sent.SerialNumber);
}

TEST_F(D2xxLibraryTest, FailuresComeBackAsTheLibrarysStatus) {
    RecordingSink sink;
    EXPECT_EQ(ProgramDevice(*library, sink, 3), FT_DEVICE_NOT_OPENED); // the busy device
    EXPECT_EQ(sink.Messages, std::vector<std::string>{ProgramMessages::OpenForRead});
}

// Chips behind the library that acknowledge a write and do not keep it,
// or cannot be read back: the rewrite reads the device back through the
// library and reports failure.
TEST_F(D2xxLibraryTest, AWriteTheChipDidNotKeepIsReported) {
    struct Case {
        const char* name;
        void (*arrange)(SimulatedBus&);
        const char* message;
    };
    const Case cases[] = {
        {"keeps nothing", [](SimulatedBus& b) { b.Device(2).KeepsWrites = false; },
         ProgramMessages::VerifyMismatch},
        {"keeps the power wrong",
         [](SimulatedBus& b) {
             b.Device(2).AfterWrite = [](Ft232rImage& image) { SetImageByte(image, 0x09, 50); };
         },
         ProgramMessages::VerifyMismatch},
        {"verifying open fails",
         [](SimulatedBus& b) {
             b.SetOpenHook([](SimulatedBus& bus, int n) {
                 if (n == 3)
                     bus.Device(2).OpenStatus = FT_DEVICE_NOT_OPENED;
             });
         },
         ProgramMessages::VerifyRead},
        {"verifying read fails",
         [](SimulatedBus& b) {
             b.SetOpenHook([](SimulatedBus& bus, int n) {
                 if (n == 3)
                     bus.Device(2).ReadStatus = FT_IO_ERROR;
             });
         },
         ProgramMessages::VerifyRead},
    };
    auto reset = reinterpret_cast<void (*)()>(::dlsym(standIn, "KorvelStandInReset"));
    auto busOf = reinterpret_cast<SimulatedBus* (*)()>(::dlsym(standIn, "KorvelStandInBus"));
    for (const Case& c : cases) {
        reset(); // a fresh bus: its opens are counted from 1 again
        bus = busOf();
        c.arrange(*bus);
        RecordingSink sink;
        EXPECT_EQ(ProgramDevice(*library, sink, 2), UnverifiedWriteStatus) << c.name;
        EXPECT_EQ(sink.Messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(bus->Programmed().size(), 1u) << c.name;
        EXPECT_EQ(bus->OpenHandles(), 0) << c.name;
    }
}

TEST(D2xxLibraryLoadTest, ALibraryWithoutAFunctionIsRefused) {
    std::string error;
    EXPECT_EQ(D2xxLibrary::Load("libftd2xx-incomplete.so", error), nullptr);
    EXPECT_NE(error.find("FT_EE_Program"), std::string::npos) << error;
    EXPECT_NE(error.find("libftd2xx-incomplete.so"), std::string::npos) << error;
}

TEST(D2xxLibraryLoadTest, AMissingLibraryIsNamed) {
    std::string error;
    EXPECT_EQ(D2xxLibrary::Load("libkorvel-no-such-d2xx.so", error), nullptr);
    EXPECT_NE(error.find("libkorvel-no-such-d2xx.so"), std::string::npos) << error;
}

TEST(D2xxBackendTest, TheEnvironmentVariableChoosesTheLibrary) {
    ASSERT_EQ(::setenv(BackendVariable, "d2xx", 1), 0);
    Backend backend = OpenBackend();
    ::unsetenv(BackendVariable);
    EXPECT_EQ(backend.Name, "d2xx");
    ASSERT_NE(backend.Api, nullptr) << backend.Error;
    EXPECT_TRUE(ScanDevices(*backend.Api).Success);
}

} // namespace
