// The D2XX library backend against the stand-in library, found by the real
// loader: on Linux libftd2xx.so through LD_LIBRARY_PATH, which ctest sets;
// on Windows ftd2xx.dll beside this program, which ctest starts from
// another folder.

#include "device/backends/D2xxLibrary.h"
#include "device/backends/Backend.h"
#include "device/backends/DemoBus.h"
#include "device/backends/SimulatedBus.h"
#include "device/rewrite/DoProgDevice.h"
#include "device/scan/DeviceScan.h"
#include "tests/common/ScopedEnvironmentVariable.h"
#include "tests/device/ImageEdits.h"
#include "tests/device/LibraryView.h"
#include "tests/device/RecordingSink.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#if defined(_WIN32) && !defined(_WIN64)
// The vendor's 32-bit DLL is stdcall; a loader calling it any other way
// unbalances the stack on every call.
static_assert(
    std::is_same_v<D2xxLibrary::ListDevicesFn, FT_STATUS(__stdcall*)(void*, void*, DWORD)>);
static_assert(std::is_same_v<D2xxLibrary::OpenFn, FT_STATUS(__stdcall*)(int, FT_HANDLE*)>);
static_assert(
    std::is_same_v<D2xxLibrary::EeReadFn, FT_STATUS(__stdcall*)(FT_HANDLE, PFT_PROGRAM_DATA)>);
static_assert(
    std::is_same_v<D2xxLibrary::EeProgramFn, FT_STATUS(__stdcall*)(FT_HANDLE, PFT_PROGRAM_DATA)>);
static_assert(std::is_same_v<D2xxLibrary::CloseFn, FT_STATUS(__stdcall*)(FT_HANDLE)>);
#endif

namespace {

using Names = std::vector<std::string>;

// The calls made of the bus, but for the device info list's, by which a
// library that has it tells places.
Names DeviceCalls(const SimulatedBus& bus) {
    Names calls;
    for (const std::string& name : bus.CallNames())
        if (name != "FT_CreateDeviceInfoList" && name != "FT_GetDeviceInfoDetail")
            calls.push_back(name);
    return calls;
}

#ifdef _WIN32
constexpr const char* IncompleteLibrary = "ftd2xx-incomplete.dll";
constexpr const char* NoDeviceInfoLibrary = "ftd2xx-no-device-info.dll";
constexpr const char* MissingLibrary = "korvel-no-such-d2xx.dll";

// The stand-in DLL exports nothing but the D2XX functions and asks this
// program for its bus instead.
std::unique_ptr<SimulatedBus> hostBus;
#else
constexpr const char* IncompleteLibrary = "libftd2xx-incomplete.so";
constexpr const char* NoDeviceInfoLibrary = "libftd2xx-no-device-info.so";
constexpr const char* MissingLibrary = "libkorvel-no-such-d2xx.so";
#endif

} // namespace

#ifdef _WIN32
extern "C" __declspec(dllexport) D2xxApi* KorvelStandInHostBus() {
    return hostBus.get();
}
#endif

namespace {

class D2xxLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        library = D2xxLibrary::Load(libraryName, error);
        ASSERT_NE(library, nullptr) << error;
#ifndef _WIN32
        // The library the backend loaded, reached once more for its test hooks.
        standIn = ::dlopen(libraryName.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(standIn, nullptr) << ::dlerror();
        reset_ = reinterpret_cast<void (*)()>(::dlsym(standIn, "KorvelStandInReset"));
        busOf_ = reinterpret_cast<SimulatedBus* (*)()>(::dlsym(standIn, "KorvelStandInBus"));
        ASSERT_NE(reset_, nullptr) << "not the stand-in library";
        ASSERT_NE(busOf_, nullptr);
#endif
        ResetBus();
    }
    // A fresh demo bus behind the library, its opens counted from 1 again.
    void ResetBus() {
#ifdef _WIN32
        hostBus = MakeDemoBus();
        bus = hostBus.get();
#else
        reset_();
        bus = busOf_();
#endif
    }
    void TearDown() override {
        if (bus != nullptr) {
            EXPECT_EQ(bus->OpenHandles(), 0) << "a handle was left open";
        }
#ifdef _WIN32
        library.reset();
        hostBus.reset();
#else
        if (standIn != nullptr)
            ::dlclose(standIn);
#endif
    }

    // The device at `index` as its list row has it, read through the
    // library, with the scan's calls out of the way of what a test looks at.
    DeviceEntry Listed(std::int32_t index) {
        const DeviceEntry entry = ListedAt(*library, index);
        bus->ClearCalls();
        return entry;
    }

    std::string libraryName = D2xxLibrary::DefaultName;
    std::unique_ptr<D2xxLibrary> library;
    void* standIn = nullptr;
    SimulatedBus* bus = nullptr;

private:
    void (*reset_)() = nullptr;
    SimulatedBus* (*busOf_)() = nullptr;
};

TEST_F(D2xxLibraryTest, ScanRunsThroughTheLibrary) {
    const ScanResult r = ScanDevices(*library);
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.DeviceCount, 4u);
    ASSERT_EQ(r.Entries.size(), 3u);
    EXPECT_EQ(r.Entries[0].DeviceIndex, 0);
    EXPECT_EQ(r.Entries[0].Description, "Korvel K-Link USB");
    EXPECT_EQ(r.Entries[0].SerialText, "946-52-123456");
    EXPECT_EQ(r.Entries[1].DeviceIndex, 2);
    EXPECT_EQ(r.Entries[1].Description, "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0 USB-232");
    // The held one, as the library's info list tells it: opened, with its
    // ids and its port's location id.
    EXPECT_EQ(r.Entries[2].DeviceIndex, 3);
    EXPECT_EQ(r.Entries[2].State.Reach, DeviceReach::HeldElsewhere);
    EXPECT_EQ(r.Entries[2].ProductId, 0xE37C);
    EXPECT_NE(r.Entries[2].Place.LocationId, 0u);
    EXPECT_EQ(r.Entries[2].Place, DevicePlace::AtLocation(r.Entries[2].Place.LocationId));
    EXPECT_EQ(r.NotOpened, 1u);
    EXPECT_EQ(DeviceCalls(*bus).front(), "FT_ListDevices");
}

#ifndef _WIN32
// Where the library takes FT_SetVIDPID, it is told of 0403:0000, and a
// family FT232R whose product id was erased is listed in its own state,
// its serial number raw; F9 writes nothing to it.
TEST_F(D2xxLibraryTest, TheLinuxLibraryIsAskedAboutAnErasedProductId) {
    using CustomIdsFn = DWORD (*)();
    const auto customIds =
        reinterpret_cast<CustomIdsFn>(::dlsym(standIn, "KorvelStandInCustomIds"));
    ASSERT_NE(customIds, nullptr);
    EXPECT_EQ(customIds(), 0x04030000u);
    bus->Add(MakeSimulatedDevice(0x0403, 0x0000, "Korvel", "Korvel K-Link USB", "KV0000EE"));
    const ScanResult r = ScanDevices(*library);
    ASSERT_EQ(r.Entries.size(), 4u);
    const DeviceEntry& erased = r.Entries[3];
    EXPECT_TRUE(erased.State.ProductErased);
    EXPECT_EQ(erased.SerialText, "KV0000EE");
    EXPECT_EQ(erased.Description, "Korvel K-Link USB");
    RecordingSink sink;
    bus->ClearCalls();
    EXPECT_EQ(ProgramDevice(*library, sink, erased), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(sink.Messages, std::vector<std::string>{ProgramMessages::ProductErased});
    EXPECT_TRUE(bus->Programmed().empty());
}
#endif

TEST_F(D2xxLibraryTest, RewriteHandsTheRecordOverUnchanged) {
    RecordingSink sink;
    ASSERT_EQ(ProgramDevice(*library, sink, Listed(2)), FT_OK);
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
    // The busy device's row, as read before another program took it.
    DeviceEntry taken = Listed(3);
    taken.State.Reach = DeviceReach::Opened;
    EXPECT_EQ(ProgramDevice(*library, sink, taken), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(sink.Messages, std::vector<std::string>{ProgramMessages::OpenForRead});
}

// A family serial number holds whole byte values; the library hands it out
// cut at a zero byte, and that cut serial is never written back.
TEST_F(D2xxLibraryTest, ASerialTheLibraryCutIsNotWrittenBack) {
    const std::size_t cut =
        bus->Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB",
                                     std::string("KV\x00\x34\x41\x23\x45\x67", 8)));
    const Ft232rImage before = bus->Device(cut).Eeprom;
    RecordingSink sink;
    EXPECT_EQ(ProgramDevice(*library, sink, Listed(static_cast<std::int32_t>(cut))),
              FT_EEPROM_READ_FAILED);
    EXPECT_EQ(sink.Messages, std::vector<std::string>{ProgramMessages::SerialNotWhole});
    EXPECT_TRUE(bus->Programmed().empty());
    EXPECT_EQ(bus->Device(cut).Eeprom, before);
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
        {"keeps nothing",
         [](SimulatedBus& b) {
             // The demo's device 2 is already as a rewrite leaves it: the
             // write must change something for its loss to show.
             SetImageByte(b.Device(2).Eeprom, 0x09, 45);
             b.Device(2).KeepsWrites = false;
         },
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
    for (const Case& c : cases) {
        ResetBus();
        const DeviceEntry listed = Listed(2);
        c.arrange(*bus);
        RecordingSink sink;
        EXPECT_EQ(ProgramDevice(*library, sink, listed), UnverifiedWriteStatus) << c.name;
        EXPECT_EQ(sink.Messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(bus->Programmed().size(), 1u) << c.name;
        EXPECT_EQ(bus->OpenHandles(), 0) << c.name;
    }
}

// Both versions of the library: one that exports FT_GetDeviceInfo, which
// shows at the write's open that the device is the one read, and one
// without it, where the write's open reads the device's identity first.
class D2xxLibraryVersionsTest : public D2xxLibraryTest,
                                public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        libraryName = GetParam();
        D2xxLibraryTest::SetUp();
    }
    bool HasDeviceInfo() const { return libraryName != NoDeviceInfoLibrary; }
    // The version without FT_GetDeviceInfo lacks FT_CyclePort and FT_ReadEE
    // too.
    bool HasCyclePort() const { return libraryName != NoDeviceInfoLibrary; }
    bool HasReadEE() const { return libraryName != NoDeviceInfoLibrary; }
};

TEST_P(D2xxLibraryVersionsTest, TheWriteGoesOnlyToTheDeviceThatWasRead) {
    RecordingSink sink;
    ASSERT_EQ(ProgramDevice(*library, sink, Listed(2)), FT_OK);
    EXPECT_TRUE(sink.Messages.empty());
    const Names check = HasDeviceInfo() ? Names{"FT_GetDeviceInfo"} : Names{"FT_EE_Read"};
    Names expected{"FT_Open", "FT_EE_Read", "FT_Close", "FT_Open"};
    expected.insert(expected.end(), check.begin(), check.end());
    expected.insert(expected.end(),
                    {"FT_EE_Program", "FT_Close", "FT_Open", "FT_EE_Read", "FT_Close"});
    EXPECT_EQ(DeviceCalls(*bus), expected);

    // The adapter at index 1 unplugged after the read: index 2 names the
    // next family device, which must keep its own identity.
    ResetBus();
    bus->Device(3).OpenStatus = FT_OK;
    const Ft232rImage other = bus->Device(3).Eeprom;
    const DeviceEntry listed = Listed(2);
    bus->SetOpenHook([](SimulatedBus& b, int n) {
        if (n == 2)
            b.Remove(1);
    });
    sink.Messages.clear();
    EXPECT_EQ(ProgramDevice(*library, sink, listed), StaleDeviceStatus);
    EXPECT_EQ(sink.Messages, Names{ProgramMessages::StaleList});
    EXPECT_TRUE(bus->Programmed().empty());
    EXPECT_EQ(bus->Device(2).Eeprom, other);
    // With the device info list, the place shows at the write's open that
    // another device answers: nothing more is asked of it.  Without, the
    // ids and serial number differ, so the identity is read to be sure.
    expected = {"FT_Open", "FT_EE_Read", "FT_Close", "FT_Open"};
    if (!HasDeviceInfo())
        expected.push_back("FT_EE_Read");
    expected.push_back("FT_Close");
    EXPECT_EQ(DeviceCalls(*bus), expected);
}

// Two devices with the same ids and serial number and another description:
// the one read leaves, and the other takes its index before the write.
// The library cannot tell places, so the whole identity decides.
TEST_P(D2xxLibraryVersionsTest, ATwinWithAnotherDescriptionIsNotWritten) {
    const std::size_t read =
        bus->Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", "KV123456"));
    bus->Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Term USB", "KV123456"));
    const Ft232rImage twin = bus->Device(read + 1).Eeprom;
    const DeviceEntry listed = Listed(static_cast<std::int32_t>(read));
    bus->SetOpenHook([read](SimulatedBus& b, int n) {
        if (n == 2)
            b.Remove(read);
    });
    RecordingSink sink;
    EXPECT_EQ(ProgramDevice(*library, sink, listed), StaleDeviceStatus);
    EXPECT_EQ(sink.Messages, Names{ProgramMessages::StaleList});
    EXPECT_TRUE(bus->Programmed().empty());
    EXPECT_EQ(bus->Device(read).Eeprom, twin);
}

// The state from the library's record agrees with what the rewrite writes
// through it, at either power figure; and the ports the library tells: COM
// ports on Windows where it has FT_GetComPortNumber, none elsewhere.
TEST_P(D2xxLibraryVersionsTest, StateAndPortThroughTheLibrary) {
    bus->Device(0).SerialPort = "COM7";
    bus->Device(2).SerialPort = "";
    bus->Device(3).OpenStatus = FT_OK; // 250 mA, as the adapter at index 2
    ScanResult r = ScanDevices(*library);
    ASSERT_EQ(r.Entries.size(), 3u);
#ifdef _WIN32
    EXPECT_EQ(r.Entries[0].Port, HasDeviceInfo() ? "COM7" : "");
#else
    EXPECT_EQ(r.Entries[0].Port, "") << "a COM number means nothing here";
#endif
    EXPECT_EQ(r.Entries[1].Port, "");
    EXPECT_TRUE(r.Entries[0].State.NeedsRewrite());
    EXPECT_FALSE(r.Entries[1].State.NeedsRewrite()) << "the demo's rewritten device";
    EXPECT_TRUE(r.Entries[2].State.NeedsRewrite());

    RecordingSink sink;
    for (const DeviceEntry& e : {r.Entries[0], r.Entries[2]})
        ASSERT_EQ(ProgramDevice(*library, sink, e), FT_OK) << e.Description;
    r = ScanDevices(*library);
    ASSERT_EQ(r.Entries.size(), 3u);
    for (const DeviceEntry& e : r.Entries)
        EXPECT_FALSE(e.State.NeedsRewrite()) << e.Description;

    // The library does not say that a checksum failed; the record it fills
    // then carries the identity alone, which is no configuration in order.
    bus->Device(2).Eeprom[Ft232rChecksumOffset] ^= 0x01;
    r = ScanDevices(*library);
    ASSERT_EQ(r.Entries.size(), 3u);
    EXPECT_TRUE(r.Entries[1].State.NeedsRewrite());
}

// A library with the device info list tells each device's port, twins
// included, and the same port after a port cycle; one without tells none.
TEST_P(D2xxLibraryVersionsTest, TheInfoListTellsEachDevicesPort) {
    bus->Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", "KV123456"));
    bus->Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", "KV123456"));
    const ScanResult r = ScanDevices(*library);
    ASSERT_GE(r.Entries.size(), 2u);
    const DeviceEntry& first = r.Entries[r.Entries.size() - 2];
    const DeviceEntry& second = r.Entries.back();
    EXPECT_EQ(first.SerialNumber, second.SerialNumber);
    if (!HasDeviceInfo()) {
        for (const DeviceEntry& e : r.Entries)
            EXPECT_TRUE(e.Place.empty());
        return;
    }
    EXPECT_NE(first.Place.LocationId, 0u) << first.Place;
    EXPECT_EQ(first.Place, DevicePlace::AtLocation(first.Place.LocationId));
    EXPECT_NE(first.Place, second.Place);
    // What a scan read is read again all the same, as at a full scan: a
    // port alone does not tell a device plugged in anew there.
    const auto reads = [&] {
        const Names calls = DeviceCalls(*bus);
        return std::count(calls.begin(), calls.end(), "FT_EE_Read");
    };
    bus->ClearCalls();
    ScanDevices(*library);
    const auto full = reads();
    bus->ClearCalls();
    ScanDevices(*library, r);
    EXPECT_EQ(reads(), full);
}

// A port cycle through a library that has FT_CyclePort reaches the bus:
// the device leaves, and is listed again after a count in the same socket
// at a new address.  A library without it is not called: the loader
// answers FT_NOT_SUPPORTED itself, and the device stays where it is.
TEST_P(D2xxLibraryVersionsTest, APortCycleGoesThroughTheLibraryWhereItHasOne) {
    bus->Device(2).AwayForCounts = 2;
    FT_HANDLE h = nullptr;
    ASSERT_EQ(library->FT_Open(2, &h), FT_OK);
    const DevicePlace before = bus->PlaceOf(h);
    ASSERT_FALSE(before.empty());
    bus->ClearCalls();
    EXPECT_EQ(library->FT_CyclePort(h), HasCyclePort() ? FT_OK : FT_NOT_SUPPORTED);
    EXPECT_EQ(library->FT_Close(h), FT_OK);

    DWORD counts[2] = {};
    for (DWORD& count : counts)
        ASSERT_EQ(library->FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(counts[0], HasCyclePort() ? 3u : 4u);
    EXPECT_EQ(counts[1], 4u);
    ASSERT_EQ(library->FT_Open(2, &h), FT_OK);
    const DevicePlace after = bus->PlaceOf(h);
    EXPECT_EQ(library->FT_Close(h), FT_OK);
    EXPECT_TRUE(after.SameSocket(before)) << before << " then " << after;
    EXPECT_EQ(after != before, HasCyclePort()) << before << " then " << after;

    Names expected;
    if (HasCyclePort())
        expected.push_back("FT_CyclePort");
    expected.insert(expected.end(),
                    {"FT_Close", "FT_ListDevices", "FT_ListDevices", "FT_Open", "FT_Close"});
    EXPECT_EQ(DeviceCalls(*bus), expected);
}

// A word of the EEPROM through a library that has FT_ReadEE, as the chip
// holds it, its checksum failing or not; a library without it is not
// called.
TEST_P(D2xxLibraryVersionsTest, AWordOfTheEepromIsReadThroughTheLibraryWhereItHasOne) {
    bus->Device(2).Eeprom[Ft232rChecksumOffset] ^= 0x01;
    FT_HANDLE h = nullptr;
    ASSERT_EQ(library->FT_Open(2, &h), FT_OK);
    bus->ClearCalls();
    WORD ids[2] = {};
    const FT_STATUS status[2] = {library->FT_ReadEE(h, 1, &ids[0]),
                                 library->FT_ReadEE(h, 2, &ids[1])};
    EXPECT_EQ(library->FT_Close(h), FT_OK);
    for (const FT_STATUS s : status)
        EXPECT_EQ(s, HasReadEE() ? FT_OK : FT_NOT_SUPPORTED);
    if (HasReadEE()) {
        EXPECT_EQ(ids[0], 0x0403);
        EXPECT_EQ(ids[1], 0xE3B0) << "the demo bus's third device";
        EXPECT_EQ(DeviceCalls(*bus), (Names{"FT_ReadEE", "FT_ReadEE", "FT_Close"}));
    } else {
        EXPECT_EQ(DeviceCalls(*bus), Names{"FT_Close"});
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, D2xxLibraryVersionsTest,
                         ::testing::Values(D2xxLibrary::DefaultName, NoDeviceInfoLibrary),
                         [](const auto& info) {
                             return std::string(info.param) == NoDeviceInfoLibrary
                                        ? "WithoutDeviceInfo"
                                        : "WithDeviceInfo";
                         });

#ifdef _WIN32
std::filesystem::path ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(module, path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::filesystem::path(path) : std::filesystem::path();
}

TEST_F(D2xxLibraryTest, TheLibraryIsTheOneBesideTheProgram) {
    const std::filesystem::path program = ModulePath(nullptr);
    const std::filesystem::path loaded = ModulePath(::GetModuleHandleA(D2xxLibrary::DefaultName));
    EXPECT_EQ(loaded.filename(), "ftd2xx.dll");
    EXPECT_EQ(loaded.parent_path(), program.parent_path());
    EXPECT_NE(std::filesystem::current_path(), program.parent_path())
        << "ctest must start this program from another folder";
}

TEST(D2xxLibraryLoadTest, ALibraryInTheCurrentFolderIsNotTaken) {
    ASSERT_TRUE(std::filesystem::exists("ftd2xx-working-dir.dll"));
    std::string error;
    EXPECT_EQ(D2xxLibrary::Load("ftd2xx-working-dir.dll", error), nullptr);
    EXPECT_NE(error.find("ftd2xx-working-dir.dll"), std::string::npos) << error;
}
#endif

TEST(D2xxLibraryLoadTest, ALibraryWithoutAFunctionIsRefused) {
    std::string error;
    EXPECT_EQ(D2xxLibrary::Load(IncompleteLibrary, error), nullptr);
    EXPECT_NE(error.find("FT_EE_Program"), std::string::npos) << error;
    EXPECT_NE(error.find(IncompleteLibrary), std::string::npos) << error;
}

TEST(D2xxLibraryLoadTest, AMissingLibraryIsNamed) {
    std::string error;
    EXPECT_EQ(D2xxLibrary::Load(MissingLibrary, error), nullptr);
    EXPECT_NE(error.find(MissingLibrary), std::string::npos) << error;
}

TEST(D2xxBackendTest, TheEnvironmentVariableChoosesTheLibrary) {
    Backend backend;
    {
        const ScopedEnvironmentVariable forced(BackendVariable, "d2xx");
        backend = OpenBackend();
    }
    EXPECT_EQ(backend.Name, "d2xx");
    ASSERT_NE(backend.Api, nullptr) << backend.Error;
    EXPECT_TRUE(ScanDevices(*backend.Api).Success);
}

} // namespace
