#include "device/DemoBus.h"
#include "device/DoProgDevice.h"
#include "device/SerNumUSB.h"
#include "tests/device/RecordingSink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using Names = std::vector<std::string>;

class DoProgDeviceTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(bus.OpenHandles(), 0) << "a handle was left open";
        EXPECT_EQ(bus.UnknownCloses(), 0) << "a handle was closed that was never opened";
    }
    SimulatedBus bus;
    RecordingSink sink;
};

// A family device whose every field differs from what a rewrite writes,
// and whose strings fill their buffers.
SimulatedDevice Scrambled(std::uint16_t pid) {
    SimulatedDevice d = MakeSimulatedDevice(0x0403, pid, std::string(31, 'M'),
                                            "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0" + std::string(49, 'd'),
                                            "KV\x12\x34" "A\x23\x45\x67" "9876543");
    FT_PROGRAM_DATA& c = d.Config.Data;
    unsigned char* ext = reinterpret_cast<unsigned char*>(&c) + ProgramDataExtensionsOffset;
    std::memset(ext, 0x5A, ProgramDataExtensionsEnd - ProgramDataExtensionsOffset);
    c.MaxPower = 500;
    c.PnP = 0;
    c.SelfPowered = 1;
    c.RemoteWakeup = 0;
    d.Config.ManufacturerId = "ZZZZZZZZZZZZZZZ";
    return d;
}

TEST_F(DoProgDeviceTest, RewriteKeepsIdentityAndWritesTheTemplate) {
    bus.Add(MakeSimulatedDevice(0x0403, 0x6001, "FTDI", "Other", "A1"));
    bus.Add(Scrambled(0xE3B0));
    const DeviceConfig before = bus.Device(1).Config;
    ASSERT_EQ(before.Description.size(), 63u);
    ASSERT_EQ(before.SerialNumber.size(), 15u);

    EXPECT_EQ(ProgramDevice(bus, sink, 1), FT_OK);
    EXPECT_TRUE(sink.Messages.empty());
    EXPECT_EQ(bus.CallNames(), (Names{"FT_Open", "FT_EE_Read", "FT_Close", "FT_Open",
                                      "FT_EE_Program", "FT_Close"}));

    const DeviceConfig& after = bus.Device(1).Config;
    EXPECT_EQ(after.Data.VendorId, 0x0403);
    EXPECT_EQ(after.Data.ProductId, 0xE3B0);
    EXPECT_EQ(after.Manufacturer, before.Manufacturer);
    EXPECT_EQ(after.Description, before.Description);
    EXPECT_EQ(after.SerialNumber, before.SerialNumber);
    EXPECT_EQ(after.ManufacturerId, "KV");
    EXPECT_EQ(after.Data.MaxPower, 250);
    EXPECT_EQ(after.Data.PnP, 1);
    EXPECT_EQ(after.Data.SelfPowered, 0);
    EXPECT_EQ(after.Data.RemoteWakeup, 1);

    ASSERT_EQ(bus.Programmed().size(), 1u);
    const FT_PROGRAM_DATA& sent = bus.Programmed()[0].Data;
    EXPECT_EQ(sent.Signature1, 0x00000000u);
    EXPECT_EQ(sent.Signature2, 0xFFFFFFFFu);
    EXPECT_EQ(sent.Version, 2u);
    EXPECT_EQ(bus.Programmed()[0].ManufacturerId, "KV");

    // Every extension field, spelled out rather than compared with the template.
    struct Field {
        const char* name;
        unsigned value;
        unsigned expected;
    };
    const FT_PROGRAM_DATA& x = after.Data;
    const Field fields[] = {
        {"Rev4", x.Rev4, 0}, {"IsoIn", x.IsoIn, 0}, {"IsoOut", x.IsoOut, 0},
        {"PullDownEnable", x.PullDownEnable, 0}, {"SerNumEnable", x.SerNumEnable, 0},
        {"USBVersionEnable", x.USBVersionEnable, 0}, {"USBVersion", x.USBVersion, 0x0110},
        {"Rev5", x.Rev5, 0}, {"IsoInA", x.IsoInA, 0}, {"IsoInB", x.IsoInB, 0},
        {"IsoOutA", x.IsoOutA, 0}, {"IsoOutB", x.IsoOutB, 0},
        {"PullDownEnable5", x.PullDownEnable5, 0}, {"SerNumEnable5", x.SerNumEnable5, 0},
        {"USBVersionEnable5", x.USBVersionEnable5, 0}, {"USBVersion5", x.USBVersion5, 0},
        {"AIsHighCurrent", x.AIsHighCurrent, 0}, {"BIsHighCurrent", x.BIsHighCurrent, 0},
        {"IFAIsFifo", x.IFAIsFifo, 0}, {"IFAIsFifoTar", x.IFAIsFifoTar, 0},
        {"IFAIsFastSer", x.IFAIsFastSer, 0}, {"AIsVCP", x.AIsVCP, 0},
        {"IFBIsFifo", x.IFBIsFifo, 0}, {"IFBIsFifoTar", x.IFBIsFifoTar, 0},
        {"IFBIsFastSer", x.IFBIsFastSer, 0}, {"BIsVCP", x.BIsVCP, 0},
        {"UseExtOsc", x.UseExtOsc, 0}, {"HighDriveIOs", x.HighDriveIOs, 0},
        {"EndpointSize", x.EndpointSize, 64}, {"PullDownEnableR", x.PullDownEnableR, 0},
        {"SerNumEnableR", x.SerNumEnableR, 1}, {"InvertTXD", x.InvertTXD, 0},
        {"InvertRXD", x.InvertRXD, 0}, {"InvertRTS", x.InvertRTS, 0},
        {"InvertCTS", x.InvertCTS, 0}, {"InvertDTR", x.InvertDTR, 0},
        {"InvertDSR", x.InvertDSR, 0}, {"InvertDCD", x.InvertDCD, 0},
        {"InvertRI", x.InvertRI, 0}, {"Cbus0", x.Cbus0, 3}, {"Cbus1", x.Cbus1, 2},
        {"Cbus2", x.Cbus2, 0}, {"Cbus3", x.Cbus3, 1}, {"Cbus4", x.Cbus4, 5},
        {"RIsD2XX", x.RIsD2XX, 0},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.value, f.expected) << f.name;
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&x) + ProgramDataExtensionsOffset,
                          reinterpret_cast<const char*>(&DefaultProgramData) +
                              ProgramDataExtensionsOffset,
                          ProgramDataExtensionsEnd - ProgramDataExtensionsOffset),
              0);
}

TEST_F(DoProgDeviceTest, PowerFollowsProductId) {
    for (std::uint16_t pid : SupportedProductIds) {
        bus.Add(Scrambled(pid));
        EXPECT_EQ(ProgramDevice(bus, sink, 0), FT_OK);
        const unsigned expected = pid == 0xE37C || pid == 0xE3B0 ? 250 : 100;
        EXPECT_EQ(bus.Device(0).Config.Data.MaxPower, expected) << std::hex << pid;
        bus.Remove(0);
    }
    EXPECT_TRUE(sink.Messages.empty());
}

struct FailureCase {
    const char* name;
    std::function<void(SimulatedBus&)> arrange;
    std::int32_t index;
    const char* message;
    FT_STATUS status;
    bool writeAttempted;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DoProgDeviceFailureTest : public DoProgDeviceTest,
                                public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DoProgDeviceFailureTest, OneMessageTheStatusAndNoStrayWrite) {
    const FailureCase& c = GetParam();
    bus.Add(Scrambled(0xE378));
    c.arrange(bus);
    const DeviceConfig before = bus.Device(0).Config;

    EXPECT_EQ(ProgramDevice(bus, sink, c.index), c.status);
    EXPECT_EQ(sink.Messages, Names{c.message});
    int programCalls = 0;
    for (const auto& call : bus.Calls())
        programCalls += call.Name == "FT_EE_Program";
    EXPECT_EQ(programCalls, c.writeAttempted ? 1 : 0);
    if (!c.writeAttempted && bus.Size() > 0) {
        EXPECT_EQ(bus.Device(0).Config.ManufacturerId, before.ManufacturerId);
        EXPECT_EQ(bus.Device(0).Config.Data.Cbus0, before.Data.Cbus0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DoProgDeviceFailureTest,
    ::testing::Values(
        FailureCase{"NoDeviceAtIndex", [](SimulatedBus&) {}, 3, ProgramMessages::OpenForRead,
                    FT_DEVICE_NOT_FOUND, false},
        FailureCase{"HeldByAnotherProgram",
                    [](SimulatedBus& b) { b.Device(0).OpenStatus = FT_DEVICE_NOT_OPENED; }, 0,
                    ProgramMessages::OpenForRead, FT_DEVICE_NOT_OPENED, false},
        FailureCase{"ReadFails",
                    [](SimulatedBus& b) { b.Device(0).ReadStatus = FT_EEPROM_READ_FAILED; }, 0,
                    ProgramMessages::Read, FT_EEPROM_READ_FAILED, false},
        FailureCase{"UnpluggedBetweenOpens",
                    [](SimulatedBus& b) {
                        b.SetOpenHook([](SimulatedBus& bus, int n) {
                            if (n == 2)
                                bus.Remove(0);
                        });
                    },
                    0, ProgramMessages::OpenForWrite, FT_DEVICE_NOT_FOUND, false},
        FailureCase{"ProgramFails",
                    [](SimulatedBus& b) { b.Device(0).ProgramStatus = FT_EEPROM_WRITE_FAILED; },
                    0, ProgramMessages::Write, FT_EEPROM_WRITE_FAILED, true},
        FailureCase{"StaleIndexNamesForeignDevice",
                    [](SimulatedBus& b) {
                        b.Remove(0);
                        b.Add(MakeSimulatedDevice(0x0403, 0x6001, "FTDI", "UART", "A1"));
                    },
                    0, ProgramMessages::NotFamilyDevice, StaleDeviceStatus, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
