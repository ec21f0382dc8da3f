#include "device/rewrite/DoProgDevice.h"
#include "device/backends/DemoBus.h"
#include "device/family/SerNumUSB.h"
#include "device/scan/DeviceScan.h"
#include "tests/device/ImageEdits.h"
#include "tests/device/LibraryView.h"
#include "tests/device/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // The device at `index` as its list row has it, with the scan's calls
    // out of the way of what a test looks at.
    DeviceEntry Listed(std::int32_t index) {
        const DeviceEntry entry = ListedAt(bus, index);
        bus.ClearCalls();
        return entry;
    }
    SimulatedBus bus;
    RecordingSink sink;
};

// A family serial number: 8 characters, the 3rd and 4th whole byte values.
const std::string FamilySerial = "KV\x12\x34"
                                 "A\x23\x45\x67";

// A family device whose every stored field differs from what a rewrite
// writes, and whose strings are at the FT232R's limit: 46 characters
// together, 15 for the serial number (unless another is given).
SimulatedDevice Scrambled(std::uint16_t pid, const std::string& serial = FamilySerial + "9876543") {
    DeviceConfig config =
        MakeDeviceConfig(0x0403, pid, std::string(8, 'M'),
                         "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0" + std::string(9, 'd'), serial);
    FT_PROGRAM_DATA& c = config.Data;
    c.MaxPower = 500;
    c.PnP = 0;
    c.SelfPowered = 1;
    c.RemoteWakeup = 0;
    c.UseExtOsc = 1;
    c.HighDriveIOs = 1;
    c.EndpointSize = 0x5A;
    c.PullDownEnableR = 1;
    c.SerNumEnableR = 0;
    c.InvertTXD = c.InvertRXD = c.InvertRTS = c.InvertCTS = 1;
    c.InvertDTR = c.InvertDSR = c.InvertDCD = c.InvertRI = 1;
    c.Cbus0 = FT_232R_CBUS_CLK48;
    c.Cbus1 = FT_232R_CBUS_CLK24;
    c.Cbus2 = FT_232R_CBUS_IOMODE;
    c.Cbus3 = FT_232R_CBUS_BITBANG_WR;
    c.Cbus4 = FT_232R_CBUS_BITBANG_RD;
    c.RIsD2XX = 1;
    return MakeSimulatedDevice(config);
}

TEST_F(DoProgDeviceTest, RewriteKeepsIdentityAndWritesTheTemplate) {
    bus.Add(MakeSimulatedDevice(0x0403, 0x6001, "FTDI", "Other", "A1"));
    bus.Add(Scrambled(0xE3B0));
    const DeviceConfig before = bus.Config(1);
    ASSERT_EQ(before.Manufacturer.size() + before.Description.size() + before.SerialNumber.size(),
              46u);
    ASSERT_EQ(before.SerialNumber.size(), 15u);

    EXPECT_EQ(ProgramDevice(bus, sink, Listed(1)), FT_OK);
    EXPECT_TRUE(sink.Messages.empty());
    // Read; write, once the device on the handle shows the ids and serial
    // number read; a fresh open to read the device back; and on that
    // handle, since the device did not hold the configuration, the port
    // cycled so that it runs with it.
    EXPECT_EQ(bus.CallNames(), (Names{"FT_Open", "FT_EE_Read", "FT_Close", "FT_Open",
                                      "FT_GetDeviceInfo", "FT_EE_Program", "FT_Close", "FT_Open",
                                      "FT_EE_Read", "FT_CyclePort", "FT_Close"}));

    const DeviceConfig after = bus.Config(1);
    EXPECT_EQ(after.Data.VendorId, 0x0403);
    EXPECT_EQ(after.Data.ProductId, 0xE3B0);
    EXPECT_EQ(after.Manufacturer, before.Manufacturer);
    EXPECT_EQ(after.Description, before.Description);
    EXPECT_EQ(after.SerialNumber, before.SerialNumber);
    EXPECT_EQ(after.Data.MaxPower, 250);
    EXPECT_EQ(after.Data.SelfPowered, 0);
    EXPECT_EQ(after.Data.RemoteWakeup, 1);

    // What the core handed over: the FT232R image has no place for the
    // manufacturer ID code, PnP or the other chips' extensions.
    ASSERT_EQ(bus.Programmed().size(), 1u);
    const DeviceConfig& sentConfig = bus.Programmed()[0];
    const FT_PROGRAM_DATA& sent = sentConfig.Data;
    EXPECT_EQ(sent.Signature1, 0x00000000u);
    EXPECT_EQ(sent.Signature2, 0xFFFFFFFFu);
    EXPECT_EQ(sent.Version, 2u);
    EXPECT_EQ(sentConfig.ManufacturerId, "KV");
    EXPECT_EQ(sentConfig.Manufacturer, before.Manufacturer);
    EXPECT_EQ(sentConfig.Description, before.Description);
    EXPECT_EQ(sentConfig.SerialNumber, before.SerialNumber);
    EXPECT_EQ(sent.MaxPower, 250);
    EXPECT_EQ(sent.PnP, 1);
    EXPECT_EQ(sent.SelfPowered, 0);
    EXPECT_EQ(sent.RemoteWakeup, 1);

    // Every extension field, spelled out rather than compared with the template.
    struct Field {
        const char* name;
        unsigned value;
        unsigned expected;
    };
    const FT_PROGRAM_DATA& x = sent;
    const Field fields[] = {
        {"Rev4", x.Rev4, 0},
        {"IsoIn", x.IsoIn, 0},
        {"IsoOut", x.IsoOut, 0},
        {"PullDownEnable", x.PullDownEnable, 0},
        {"SerNumEnable", x.SerNumEnable, 0},
        {"USBVersionEnable", x.USBVersionEnable, 0},
        {"USBVersion", x.USBVersion, 0x0110},
        {"Rev5", x.Rev5, 0},
        {"IsoInA", x.IsoInA, 0},
        {"IsoInB", x.IsoInB, 0},
        {"IsoOutA", x.IsoOutA, 0},
        {"IsoOutB", x.IsoOutB, 0},
        {"PullDownEnable5", x.PullDownEnable5, 0},
        {"SerNumEnable5", x.SerNumEnable5, 0},
        {"USBVersionEnable5", x.USBVersionEnable5, 0},
        {"USBVersion5", x.USBVersion5, 0},
        {"AIsHighCurrent", x.AIsHighCurrent, 0},
        {"BIsHighCurrent", x.BIsHighCurrent, 0},
        {"IFAIsFifo", x.IFAIsFifo, 0},
        {"IFAIsFifoTar", x.IFAIsFifoTar, 0},
        {"IFAIsFastSer", x.IFAIsFastSer, 0},
        {"AIsVCP", x.AIsVCP, 0},
        {"IFBIsFifo", x.IFBIsFifo, 0},
        {"IFBIsFifoTar", x.IFBIsFifoTar, 0},
        {"IFBIsFastSer", x.IFBIsFastSer, 0},
        {"BIsVCP", x.BIsVCP, 0},
        {"UseExtOsc", x.UseExtOsc, 0},
        {"HighDriveIOs", x.HighDriveIOs, 0},
        {"EndpointSize", x.EndpointSize, 64},
        {"PullDownEnableR", x.PullDownEnableR, 0},
        {"SerNumEnableR", x.SerNumEnableR, 1},
        {"InvertTXD", x.InvertTXD, 0},
        {"InvertRXD", x.InvertRXD, 0},
        {"InvertRTS", x.InvertRTS, 0},
        {"InvertCTS", x.InvertCTS, 0},
        {"InvertDTR", x.InvertDTR, 0},
        {"InvertDSR", x.InvertDSR, 0},
        {"InvertDCD", x.InvertDCD, 0},
        {"InvertRI", x.InvertRI, 0},
        {"Cbus0", x.Cbus0, 3},
        {"Cbus1", x.Cbus1, 2},
        {"Cbus2", x.Cbus2, 0},
        {"Cbus3", x.Cbus3, 1},
        {"Cbus4", x.Cbus4, 5},
        {"RIsD2XX", x.RIsD2XX, 0},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.value, f.expected) << f.name;
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&x) + ProgramDataExtensionsOffset,
                          reinterpret_cast<const char*>(&DefaultProgramData) +
                              ProgramDataExtensionsOffset,
                          ProgramDataExtensionsEnd - ProgramDataExtensionsOffset),
              0);

    // And what the device holds now: the template's FT232R options.
    const FT_PROGRAM_DATA& y = after.Data;
    const FT_PROGRAM_DATA& t = DefaultProgramData;
    const Field stored[] = {
        {"UseExtOsc", y.UseExtOsc, t.UseExtOsc},
        {"HighDriveIOs", y.HighDriveIOs, t.HighDriveIOs},
        {"EndpointSize", y.EndpointSize, t.EndpointSize},
        {"PullDownEnableR", y.PullDownEnableR, t.PullDownEnableR},
        {"SerNumEnableR", y.SerNumEnableR, t.SerNumEnableR},
        {"InvertTXD", y.InvertTXD, t.InvertTXD},
        {"InvertRXD", y.InvertRXD, t.InvertRXD},
        {"InvertRTS", y.InvertRTS, t.InvertRTS},
        {"InvertCTS", y.InvertCTS, t.InvertCTS},
        {"InvertDTR", y.InvertDTR, t.InvertDTR},
        {"InvertDSR", y.InvertDSR, t.InvertDSR},
        {"InvertDCD", y.InvertDCD, t.InvertDCD},
        {"InvertRI", y.InvertRI, t.InvertRI},
        {"Cbus0", y.Cbus0, t.Cbus0},
        {"Cbus1", y.Cbus1, t.Cbus1},
        {"Cbus2", y.Cbus2, t.Cbus2},
        {"Cbus3", y.Cbus3, t.Cbus3},
        {"Cbus4", y.Cbus4, t.Cbus4},
        {"RIsD2XX", y.RIsD2XX, t.RIsD2XX},
    };
    for (const Field& f : stored)
        EXPECT_EQ(f.value, f.expected) << "stored " << f.name;
}

TEST_F(DoProgDeviceTest, PowerFollowsProductId) {
    for (std::uint16_t pid : SupportedProductIds) {
        bus.Add(Scrambled(pid));
        EXPECT_EQ(ProgramDevice(bus, sink, Listed(0)), FT_OK);
        const unsigned expected = pid == 0xE37C || pid == 0xE3B0 ? 250 : 100;
        EXPECT_EQ(bus.Config(0).Data.MaxPower, expected) << std::hex << pid;
        bus.Remove(0);
    }
    EXPECT_TRUE(sink.Messages.empty());
}

// A library that reads back strings filling the record's buffers, longer
// than any FT232R holds: the rewrite must hand them back whole, not cut.
// A library that hands out strings of the given lengths, whatever the
// chip holds.
class FullBufferBackend : public SimulatedBus {
public:
    FullBufferBackend(std::size_t manufacturer, std::size_t description, std::size_t serial)
        : lengths_{manufacturer, description, serial} {}
    FT_STATUS FT_EE_Read(FT_HANDLE h, PFT_PROGRAM_DATA data) override {
        const FT_STATUS s = SimulatedBus::FT_EE_Read(h, data);
        CopyTo(data->Manufacturer, std::string(lengths_[0], 'M'));
        CopyTo(data->Description, std::string(lengths_[1], 'D'));
        CopyTo(data->SerialNumber, std::string(lengths_[2], 'S'));
        return s;
    }

private:
    static void CopyTo(char* buffer, const std::string& text) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    }
    std::size_t lengths_[3];
};

// Strings at their buffers' limits come back whole, as long as the chip's
// string area takes them together; ones that each fit their buffers but
// overflow the chip together are refused once read, before any write,
// since no write could put them back.
TEST(DoProgDeviceBuffersTest, StringsAtTheLimitsAreHandedBackWholeOrNotAtAll) {
    struct Case {
        const char* name;
        std::size_t manufacturer, description, serial;
        bool written;
    };
    const Case cases[] = {
        {"the chip's limits", 8, 23, 15, true},
        {"one character over the chip's area", 6, 33, 8, false},
        {"every buffer full", 31, 63, 15, false},
    };
    for (const Case& c : cases) {
        FullBufferBackend bus(c.manufacturer, c.description, c.serial);
        RecordingSink sink;
        bus.Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "K", "12345678"));
        const Ft232rImage before = bus.Device(0).Eeprom;
        const FT_STATUS status = ProgramDevice(bus, sink, ListedAt(bus, 0));
        if (c.written) {
            EXPECT_EQ(status, FT_OK) << c.name;
            EXPECT_TRUE(sink.Messages.empty()) << c.name;
            ASSERT_EQ(bus.Programmed().size(), 1u) << c.name;
            EXPECT_EQ(bus.Programmed()[0].Manufacturer, std::string(c.manufacturer, 'M'));
            EXPECT_EQ(bus.Programmed()[0].Description, std::string(c.description, 'D'));
            EXPECT_EQ(bus.Programmed()[0].SerialNumber, std::string(c.serial, 'S'));
        } else {
            EXPECT_EQ(status, FT_EEPROM_READ_FAILED) << c.name;
            EXPECT_EQ(sink.Messages, Names{ProgramMessages::Unwritable}) << c.name;
            EXPECT_TRUE(bus.Programmed().empty()) << c.name;
            EXPECT_EQ(bus.Device(0).Eeprom, before) << c.name;
        }
        EXPECT_EQ(bus.OpenHandles(), 0) << c.name;
    }
}

// A chip that keeps the CBUS0 and CBUS1 selectors crossed, with a valid
// checksum, so that the image reads back without error.
void SwapCbus0AndCbus1(Ft232rImage& image) {
    SetImageByte(image, 0x14, static_cast<std::uint8_t>(image[0x14] << 4 | image[0x14] >> 4));
}

struct FailureCase {
    const char* name;
    std::function<void(SimulatedBus&)> arrange;
    std::int32_t index;
    const char* message;
    FT_STATUS status;
    bool writeAttempted;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class DoProgDeviceFailureTest : public DoProgDeviceTest,
                                public ::testing::WithParamInterface<FailureCase> {};

// Notes, with each message, the handles open while it shows: a message box
// runs events, and a scan from one must find no device held by the rewrite.
class HandleNotingSink : public RecordingSink {
public:
    explicit HandleNotingSink(const SimulatedBus& bus) : bus_(bus) {}
    void ShowMessage(const std::string& text) override {
        OpenWhileShown.push_back(bus_.OpenHandles());
        RecordingSink::ShowMessage(text);
    }
    std::vector<int> OpenWhileShown;

private:
    const SimulatedBus& bus_;
};

TEST_P(DoProgDeviceFailureTest, OneMessageTheStatusAndNoStrayWrite) {
    const FailureCase& c = GetParam();
    bus.Add(Scrambled(0xE378));
    // The row was listed before whatever goes wrong went wrong.
    const DeviceEntry listed = Listed(c.index);
    c.arrange(bus);
    const Ft232rImage before = bus.Device(0).Eeprom;

    HandleNotingSink sink(bus);
    EXPECT_EQ(ProgramDevice(bus, sink, listed), c.status);
    EXPECT_EQ(sink.Messages, Names{c.message});
    EXPECT_EQ(sink.OpenWhileShown, std::vector<int>{0});
    int programCalls = 0;
    for (const auto& call : bus.Calls())
        programCalls += call.Name == "FT_EE_Program";
    EXPECT_EQ(programCalls, c.writeAttempted ? 1 : 0);
    if (!c.writeAttempted && bus.Size() > 0) {
        EXPECT_EQ(bus.Device(0).Eeprom, before);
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
                    [](SimulatedBus& b) { b.Device(0).ProgramStatus = FT_EEPROM_WRITE_FAILED; }, 0,
                    ProgramMessages::WritePartly, FT_EEPROM_WRITE_FAILED, true},
        FailureCase{"StaleIndexNamesForeignDevice",
                    [](SimulatedBus& b) {
                        b.Remove(0);
                        b.Add(MakeSimulatedDevice(0x0403, 0x6001, "FTDI", "UART", "A1"));
                    },
                    0, ProgramMessages::StaleList, StaleDeviceStatus, false},
        // Chips that acknowledge the write: only reading back catches them.
        FailureCase{"ChipKeepsNothing", [](SimulatedBus& b) { b.Device(0).KeepsWrites = false; }, 0,
                    ProgramMessages::VerifyMismatch, UnverifiedWriteStatus, true},
        FailureCase{"ChipKeepsOneFieldWrong",
                    [](SimulatedBus& b) { b.Device(0).AfterWrite = SwapCbus0AndCbus1; }, 0,
                    ProgramMessages::VerifyMismatch, UnverifiedWriteStatus, true},
        // Every word but the checksum kept: the chip would fall back to its
        // defaults at the next plug-in.
        FailureCase{"ChipKeepsABadChecksum",
                    [](SimulatedBus& b) {
                        b.Device(0).AfterWrite = [](Ft232rImage& image) {
                            image[Ft232rChecksumOffset] ^= 0x01;
                        };
                    },
                    0, ProgramMessages::VerifyMismatch, UnverifiedWriteStatus, true},
        FailureCase{"VerifyingOpenFails",
                    [](SimulatedBus& b) {
                        b.SetOpenHook([](SimulatedBus& bus, int n) {
                            if (n == 3)
                                bus.Device(0).OpenStatus = FT_DEVICE_NOT_OPENED;
                        });
                    },
                    0, ProgramMessages::VerifyRead, UnverifiedWriteStatus, true},
        FailureCase{"VerifyingReadFails",
                    [](SimulatedBus& b) {
                        b.SetOpenHook([](SimulatedBus& bus, int n) {
                            if (n == 3)
                                bus.Device(0).ReadStatus = FT_EEPROM_READ_FAILED;
                        });
                    },
                    0, ProgramMessages::VerifyRead, UnverifiedWriteStatus, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A library whose read-back hands the record over changed by `Change`:
// one field at a time, to show which fields the check holds the chip to.
// Reads count from the moment `Change` is set: the rewrite's own read is
// the first, its read-back the second.
class ChangedReadBackBus : public SimulatedBus {
public:
    std::function<void(FT_PROGRAM_DATA&)> Change;
    FT_STATUS FT_EE_Read(FT_HANDLE h, PFT_PROGRAM_DATA data) override {
        const FT_STATUS s = SimulatedBus::FT_EE_Read(h, data);
        if (Change && ++reads_ == 2 && s == FT_OK)
            Change(*data);
        return s;
    }

private:
    int reads_ = 0;
};

TEST(DoProgDeviceVerifyTest, EveryFieldTheChipKeepsIsChecked) {
    struct Case {
        const char* name;
        std::function<void(FT_PROGRAM_DATA&)> change;
        bool caught;
    };
    const Case cases[] = {
        {"VendorId", [](auto& d) { d.VendorId = 0x0404; }, true},
        {"ProductId", [](auto& d) { d.ProductId = 0xE37C; }, true},
        {"Manufacturer", [](auto& d) { d.Manufacturer[0] ^= 1; }, true},
        {"Description", [](auto& d) { d.Description[3] = '\0'; }, true},
        {"SerialNumber", [](auto& d) { d.SerialNumber[7] ^= 1; }, true},
        {"MaxPower", [](auto& d) { d.MaxPower = 102; }, true},
        {"SelfPowered", [](auto& d) { d.SelfPowered = 1; }, true},
        {"RemoteWakeup", [](auto& d) { d.RemoteWakeup = 0; }, true},
        {"UseExtOsc", [](auto& d) { d.UseExtOsc = 1; }, true},
        {"HighDriveIOs", [](auto& d) { d.HighDriveIOs = 1; }, true},
        {"EndpointSize", [](auto& d) { d.EndpointSize = 32; }, true},
        {"PullDownEnableR", [](auto& d) { d.PullDownEnableR = 1; }, true},
        {"SerNumEnableR", [](auto& d) { d.SerNumEnableR = 0; }, true},
        {"InvertTXD", [](auto& d) { d.InvertTXD = 1; }, true},
        {"InvertRXD", [](auto& d) { d.InvertRXD = 1; }, true},
        {"InvertRTS", [](auto& d) { d.InvertRTS = 1; }, true},
        {"InvertCTS", [](auto& d) { d.InvertCTS = 1; }, true},
        {"InvertDTR", [](auto& d) { d.InvertDTR = 1; }, true},
        {"InvertDSR", [](auto& d) { d.InvertDSR = 1; }, true},
        {"InvertDCD", [](auto& d) { d.InvertDCD = 1; }, true},
        {"InvertRI", [](auto& d) { d.InvertRI = 1; }, true},
        {"Cbus0", [](auto& d) { d.Cbus0 = FT_232R_CBUS_TXRXLED; }, true},
        {"Cbus1", [](auto& d) { d.Cbus1 = FT_232R_CBUS_TXRXLED; }, true},
        {"Cbus2", [](auto& d) { d.Cbus2 = FT_232R_CBUS_TXRXLED; }, true},
        {"Cbus3", [](auto& d) { d.Cbus3 = FT_232R_CBUS_TXRXLED; }, true},
        {"Cbus4", [](auto& d) { d.Cbus4 = FT_232R_CBUS_TXRXLED; }, true},
        {"RIsD2XX", [](auto& d) { d.RIsD2XX = 1; }, true},
        // What an FT232R keeps nowhere, or a library may spell differently.
        {"ManufacturerId", [](auto& d) { std::strcpy(d.ManufacturerId, "FT"); }, false},
        {"PnP", [](auto& d) { d.PnP = 0; }, false},
        {"FT232B field", [](auto& d) { d.USBVersion = 0x0200; }, false},
        {"FT2232 field", [](auto& d) { d.BIsVCP = 1; }, false},
        {"flag as another non-zero", [](auto& d) { d.SerNumEnableR = 0xFF; }, false},
    };
    for (const Case& c : cases) {
        ChangedReadBackBus bus;
        RecordingSink sink;
        bus.Add(Scrambled(0xE378));
        const DeviceEntry listed = ListedAt(bus, 0);
        bus.Change = c.change;
        const FT_STATUS status = ProgramDevice(bus, sink, listed);
        if (c.caught) {
            EXPECT_EQ(status, UnverifiedWriteStatus) << c.name;
            EXPECT_EQ(sink.Messages, Names{ProgramMessages::VerifyMismatch}) << c.name;
        } else {
            EXPECT_EQ(status, FT_OK) << c.name;
            EXPECT_TRUE(sink.Messages.empty()) << c.name;
        }
        EXPECT_EQ(bus.OpenHandles(), 0) << c.name;
    }
}

// A chip whose EEPROM does not check out enumerates with the defaults, so
// the library's device information names other ids than the EEPROM holds;
// and a device without a serial number is not told apart by it.  Either is
// read at the write's open, and rewritten when it is the device read.
class DeviceInfoBus : public SimulatedBus {
public:
    DWORD Id = 0x04036001;
    FT_STATUS FT_GetDeviceInfo(FT_HANDLE h, FT_DEVICE* type, DWORD* id, char* serial,
                               char* description, void* dummy) override {
        const FT_STATUS s = SimulatedBus::FT_GetDeviceInfo(h, type, id, serial, description, dummy);
        if (id != nullptr)
            *id = Id;
        return s;
    }
};

TEST(DoProgDeviceIdentityTest, ADeviceTheLibraryCannotVouchForIsReadAtTheWrite) {
    struct Case {
        const char* name;
        DWORD reported;
        std::string serial;
    };
    const Case cases[] = {
        {"enumerated as 0403:6001", 0x04036001,
         "KV\x12\x34"
         "A\x23\x45\x67"},
        {"no serial number", 0x0403E378, ""},
    };
    for (const Case& c : cases) {
        DeviceInfoBus bus;
        RecordingSink sink;
        bus.Id = c.reported;
        bus.Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", c.serial));
        EXPECT_EQ(ProgramDevice(bus, sink, ListedAt(bus, 0)), FT_OK) << c.name;
        EXPECT_TRUE(sink.Messages.empty()) << c.name;
        const Names calls = bus.CallNames();
        const auto program = std::find(calls.begin(), calls.end(), "FT_EE_Program");
        ASSERT_NE(program, calls.end()) << c.name;
        EXPECT_EQ(*(program - 1), "FT_EE_Read") << c.name << ": read on the write's handle";
        EXPECT_EQ(bus.Config(0).Data.Cbus0, FT_232R_CBUS_TXLED) << c.name;
        EXPECT_EQ(bus.OpenHandles(), 0) << c.name;
    }
}

// Two devices can carry one identity (a batch flashed alike, a cloned
// chip).  Where the backend tells places, each step of the rewrite finds
// its device at the place where the row's scan saw it: a twin that took
// its index is neither read for it, nor written, nor taken for its
// read-back.
TEST_F(DoProgDeviceTest, ATwinAtTheIndexIsNeverTakenForTheDevice) {
    struct Case {
        const char* name;
        int openOfTheSwap; // 1: the read, 2: the write, 3: the read-back
        FT_STATUS status;
        const char* message;
        bool written;
    };
    const Case cases[] = {
        {"before the read", 1, StaleDeviceStatus, ProgramMessages::StaleList, false},
        {"before the write", 2, StaleDeviceStatus, ProgramMessages::StaleList, false},
        {"before the read-back", 3, UnverifiedWriteStatus, ProgramMessages::VerifyRead, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus = SimulatedBus();
        sink.Messages.clear();
        bus.Add(Scrambled(0xE378));
        bus.Add(Scrambled(0xE378));
        const ScanResult scan = ScanDevices(bus);
        ASSERT_EQ(scan.Entries.size(), 2u);
        const Ft232rImage twin = bus.Device(1).Eeprom;
        bus.SetOpenHook([&c](SimulatedBus& b, int n) {
            if (n == c.openOfTheSwap)
                b.Remove(0);
        });
        EXPECT_EQ(ProgramDevice(bus, sink, scan.Entries[0]), c.status);
        EXPECT_EQ(sink.Messages, Names{c.message});
        EXPECT_EQ(bus.Programmed().size(), c.written ? 1u : 0u);
        EXPECT_EQ(bus.Device(0).Eeprom, twin) << "the twin kept what it held";
    }
}

// The list row names a device by its index; after replugging, the index
// can name another family device, which the user did not choose.  On the
// vendor's library, which tells no places, the ids and serial number alone
// tell it.
TEST_F(DoProgDeviceTest, ARowRewritesOnlyTheDeviceItWasScannedFrom) {
    bus.Add(Scrambled(0xE378, FamilySerial));
    LibraryView library(bus);
    const ScanResult scan = ScanDevices(library);
    ASSERT_EQ(scan.Entries.size(), 1u);
    const DeviceEntry listed = scan.Entries[0];
    EXPECT_EQ(listed.SerialNumber, bus.Config(0).SerialNumber);

    struct Case {
        const char* name;
        SimulatedDevice now;
    };
    const DeviceConfig was = bus.Config(0);
    const Case others[] = {
        {"other serial", MakeSimulatedDevice(0x0403, 0xE378, was.Manufacturer, was.Description,
                                             "KV\x12\x34"
                                             "A\x23\x45\x68")},
        {"other product",
         MakeSimulatedDevice(0x0403, 0xE37D, was.Manufacturer, was.Description, was.SerialNumber)},
    };
    for (const Case& c : others) {
        bus.Remove(0);
        bus.Add(c.now);
        const Ft232rImage before = bus.Device(0).Eeprom;
        sink.Messages.clear();
        bus.ClearCalls();
        EXPECT_EQ(ProgramDevice(library, sink, listed), StaleDeviceStatus) << c.name;
        EXPECT_EQ(sink.Messages, Names{ProgramMessages::StaleList}) << c.name;
        EXPECT_EQ(bus.Device(0).Eeprom, before) << c.name;
        EXPECT_TRUE(bus.Programmed().empty()) << c.name;
    }

    // The device it was scanned from, back at its index, is rewritten.
    bus.Remove(0);
    bus.Add(Scrambled(0xE378, FamilySerial));
    sink.Messages.clear();
    EXPECT_EQ(ProgramDevice(library, sink, listed), FT_OK);
    EXPECT_TRUE(sink.Messages.empty());
    EXPECT_EQ(bus.Config(0).Data.Cbus0, FT_232R_CBUS_TXLED);

    // Where the backend tells places, the device plugged in again is at
    // another place: its row is stale, and it is left alone.
    const DeviceEntry atItsPlace = ListedAt(bus, 0);
    bus.Remove(0);
    bus.Add(Scrambled(0xE378, FamilySerial));
    const Ft232rImage replugged = bus.Device(0).Eeprom;
    sink.Messages.clear();
    EXPECT_EQ(ProgramDevice(bus, sink, atItsPlace), StaleDeviceStatus);
    EXPECT_EQ(sink.Messages, Names{ProgramMessages::StaleList});
    EXPECT_EQ(bus.Device(0).Eeprom, replugged);
}

} // namespace

namespace {

// On the vendor's library a string comes back as text up to its first zero
// byte, and a family serial number holds whole byte values: one cut there
// and written back would be lost for good.  Whatever cannot be told from a
// cut string is refused before anything is written.
TEST(DoProgDeviceLibraryTest, AStringTheLibraryMayHaveCutIsNeverWrittenBack) {
    struct Case {
        const char* name;
        std::string description;
        std::string serial;
        const char* message; // null: rewritten
    };
    const Case cases[] = {
        {"a whole family serial", "Korvel K-Link USB",
         "KV\x12\x34"
         "A\x23\x45\x67",
         nullptr},
        {"a zero byte in the serial", "Korvel K-Link USB",
         std::string("KV\x00\x34"
                     "A\x23\x45\x67",
                     8),
         ProgramMessages::SerialNotWhole},
        {"a serial of 7 characters", "Korvel K-Link USB",
         "KV\x12\x34"
         "A\x23\x45",
         ProgramMessages::SerialNotWhole},
        {"a zero byte in the description", std::string("Korvel\0K-Link", 13), "12345678",
         ProgramMessages::StringsNotWhole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBus bus;
        LibraryView library(bus);
        RecordingSink sink;
        bus.Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", c.description, c.serial));
        const Ft232rImage before = bus.Device(0).Eeprom;
        const FT_STATUS status = ProgramDevice(library, sink, ListedAt(library, 0));
        if (c.message == nullptr) {
            EXPECT_EQ(status, FT_OK);
            EXPECT_TRUE(sink.Messages.empty());
            continue;
        }
        EXPECT_EQ(status, FT_EEPROM_READ_FAILED);
        EXPECT_EQ(sink.Messages, Names{c.message});
        EXPECT_TRUE(bus.Programmed().empty());
        EXPECT_EQ(bus.Device(0).Eeprom, before);
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
}

// On the vendor's library the read-back opens by index: a device plugged in
// during the write can answer it.  Its identity shows it is another device,
// which says nothing of the written chip: the read-back failed, and the
// other device is left alone.
TEST(DoProgDeviceLibraryTest, AReadBackOfAnotherDeviceIsNotBlamedOnTheChip) {
    SimulatedBus bus;
    LibraryView library(bus);
    RecordingSink sink;
    bus.Add(Scrambled(0xE378, FamilySerial));
    const DeviceEntry listed = ListedAt(library, 0);
    const SimulatedDevice other = MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Term USB",
                                                      "KV\x12\x34"
                                                      "B\x23\x45\x67");
    bus.SetOpenHook([&other](SimulatedBus& b, int n) {
        if (n == 3) // the read-back's
            b.Insert(0, other);
    });
    EXPECT_EQ(ProgramDevice(library, sink, listed), UnverifiedWriteStatus);
    EXPECT_EQ(sink.Messages, Names{ProgramMessages::VerifyRead});
    EXPECT_EQ(bus.Programmed().size(), 1u);
    EXPECT_EQ(bus.Device(0).Eeprom, other.Eeprom);
    EXPECT_EQ(bus.Config(1).Data.Cbus0, FT_232R_CBUS_TXLED) << "the chosen device was written";
    EXPECT_EQ(bus.OpenHandles(), 0);
}

} // namespace
