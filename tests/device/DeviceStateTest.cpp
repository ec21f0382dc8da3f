#include "device/state/DeviceState.h"
#include "device/backends/DemoBus.h"
#include "device/family/SerNumUSB.h"
#include "device/rewrite/DoProgDevice.h"
#include "device/scan/DeviceScan.h"
#include "tests/device/ImageEdits.h"
#include "tests/device/RecordingSink.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace {

using Differences = std::vector<SettingDifference>;

// What a read with the version-2 header gives for a device that a rewrite
// has left as it should.
FT_PROGRAM_DATA Fixed(std::uint16_t productId) {
    FT_PROGRAM_DATA d = RequiredSettings(productId);
    d.VendorId = SupportedVendorId;
    d.ProductId = productId;
    return d;
}

// Each setting a rewrite fixes, off by itself, is named with both values;
// what the chip does not store, or what belongs to other chips, is not.
TEST(DeviceStateTest, EachSettingOffByItselfIsNamed) {
    struct Case {
        std::function<void(FT_PROGRAM_DATA&)> change;
        Differences expected;
    };
    const Case cases[] = {
        {[](auto& d) { d.MaxPower = 90; }, {{"Потребляемый ток", "90 мА", "100 мА"}}},
        {[](auto& d) { d.SelfPowered = 1; }, {{"Собственное питание", "да", "нет"}}},
        {[](auto& d) { d.RemoteWakeup = 0; }, {{"Пробуждение по USB", "нет", "да"}}},
        {[](auto& d) { d.UseExtOsc = 1; }, {{"Внешний генератор", "да", "нет"}}},
        {[](auto& d) { d.HighDriveIOs = 1; }, {{"Усиленные выходы", "да", "нет"}}},
        {[](auto& d) { d.EndpointSize = 32; }, {{"Размер конечной точки USB", "32", "64"}}},
        {[](auto& d) { d.PullDownEnableR = 1; }, {{"Подтяжка выводов в режиме сна", "да", "нет"}}},
        {[](auto& d) { d.SerNumEnableR = 0; }, {{"Сообщать серийный номер", "нет", "да"}}},
        {[](auto& d) { d.InvertTXD = 1; }, {{"Инверсия TXD", "да", "нет"}}},
        {[](auto& d) { d.InvertRXD = 1; }, {{"Инверсия RXD", "да", "нет"}}},
        {[](auto& d) { d.InvertRTS = 1; }, {{"Инверсия RTS", "да", "нет"}}},
        {[](auto& d) { d.InvertCTS = 1; }, {{"Инверсия CTS", "да", "нет"}}},
        {[](auto& d) { d.InvertDTR = 1; }, {{"Инверсия DTR", "да", "нет"}}},
        {[](auto& d) { d.InvertDSR = 1; }, {{"Инверсия DSR", "да", "нет"}}},
        {[](auto& d) { d.InvertDCD = 1; }, {{"Инверсия DCD", "да", "нет"}}},
        {[](auto& d) { d.InvertRI = 1; }, {{"Инверсия RI", "да", "нет"}}},
        {[](auto& d) { d.Cbus0 = FT_232R_CBUS_TXRXLED; }, {{"CBUS0", "TXRXLED", "TXLED"}}},
        {[](auto& d) { d.Cbus1 = FT_232R_CBUS_CLK48; }, {{"CBUS1", "CLK48", "RXLED"}}},
        {[](auto& d) { d.Cbus2 = FT_232R_CBUS_BITBANG_RD; }, {{"CBUS2", "BITBANG_RD", "TXDEN"}}},
        {[](auto& d) { d.Cbus3 = 0x0F; }, {{"CBUS3", "15", "PWRON"}}},
        {[](auto& d) { d.Cbus4 = FT_232R_CBUS_IOMODE; }, {{"CBUS4", "IOMODE", "SLEEP"}}},
        {[](auto& d) { d.RIsD2XX = 1; }, {{"Драйвер", "D2XX", "VCP"}}},
        // A flag is "non-zero if set": another non-zero value is the same.
        {[](auto& d) { d.RemoteWakeup = 2; }, {}},
        // Kept as found, not stored by an FT232R, or another chip's.
        {[](auto& d) { d.PnP = 0; }, {}},
        {[](auto& d) { d.USBVersion = 0x0200; }, {}},
        {[](auto& d) { d.SerNumEnable = 1; }, {}},
        {[](auto& d) { d.AIsVCP = 1; }, {}},
        {[](auto& d) { d.VendorId = 0x1234; }, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        FT_PROGRAM_DATA stored = Fixed(0xE378);
        cases[i].change(stored);
        const DeviceState state = StateOf(stored, false);
        EXPECT_EQ(state.Differences, cases[i].expected) << "case " << i;
        EXPECT_EQ(state.NeedsRewrite(), !cases[i].expected.empty()) << "case " << i;
    }
}

TEST(DeviceStateTest, InOrderWithEachProductsPowerAndNeverWithABadChecksum) {
    for (const std::uint16_t pid : SupportedProductIds) {
        const FT_PROGRAM_DATA stored = Fixed(pid);
        EXPECT_FALSE(StateOf(stored, false).NeedsRewrite()) << std::hex << pid;
        const DeviceState damaged = StateOf(stored, true);
        EXPECT_TRUE(damaged.ChecksumBad);
        EXPECT_TRUE(damaged.NeedsRewrite()) << "whatever its fields say";
    }
    // 250 mA for two products, 100 for the rest: the other figure is off.
    FT_PROGRAM_DATA k = Fixed(0xE37C);
    k.MaxPower = 100;
    EXPECT_EQ(StateOf(k, false).Differences,
              (Differences{{"Потребляемый ток", "100 мА", "250 мА"}}));
}

// What a rewrite can put back whole: each string within its record
// buffer without a zero byte, and all three within the chip's 46
// characters; the first string at fault is named.
// A device not opened, or with its product id erased, stands apart: however
// its stored configuration reads, none of the predicates that commands pick
// devices by holds for it, and a rewrite refuses it as listed.
TEST(DeviceStateTest, ADeviceThatStandsApartIsPickedByNoCommand) {
    DeviceState needy;
    needy.ChecksumBad = true;
    needy.Differences = {{"Потребляемый ток", "90 мА", "100 мА"}};
    needy.RunningDifferences = {{"Потребляемый ток", "90 мА", "100 мА"}};
    DeviceState unwritable;
    unwritable.Identity = IdentityFit::Of({0x0403, 0x0000, "K", "D", std::string("KV\0AB123", 8)});
    ASSERT_FALSE(unwritable.Identity.Writable());
    const struct {
        const char* name;
        DeviceState base;
        std::function<void(DeviceState&)> apart;
        const char* refusal;
    } cases[] = {
        {"held", needy, [](DeviceState& s) { s.Reach = DeviceReach::HeldElsewhere; },
         ProgramMessages::HeldElsewhere},
        {"no rights", needy, [](DeviceState& s) { s.Reach = DeviceReach::NoAccess; },
         ProgramMessages::NoAccess},
        {"erased", needy, [](DeviceState& s) { s.ProductErased = true; },
         ProgramMessages::ProductErased},
        {"erased, unwritable", unwritable, [](DeviceState& s) { s.ProductErased = true; },
         ProgramMessages::ProductErased},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceEntry entry;
        entry.State = c.base;
        c.apart(entry.State);
        EXPECT_TRUE(entry.State.StandsApart());
        EXPECT_FALSE(entry.State.NeedsRewrite());
        EXPECT_FALSE(entry.State.NeedsReplug());
        EXPECT_FALSE(entry.State.CannotBeRewritten());
        EXPECT_STREQ(RefusalOf(entry, std::nullopt), c.refusal);
    }
    // A restore is for an erased device alone, and to a family product.
    DeviceEntry erased;
    erased.State.ProductErased = true;
    EXPECT_EQ(RefusalOf(erased, 0xE378), nullptr);
    EXPECT_STREQ(RefusalOf(erased, 0x6001), ProgramMessages::NotFamilyProduct);
    EXPECT_STREQ(RefusalOf(DeviceEntry{}, 0xE378), ProgramMessages::ProductNotErased);
}

TEST(IdentityFitTest, EachLimitOfTheRecordAndTheChip) {
    using Problem = IdentityFit::Problem;
    using String = IdentityFit::String;
    struct Case {
        const char* name;
        DeviceIdentity identity;
        Problem problem;
        String which;
    };
    const auto id = [](std::string m, std::string d, std::string s) {
        return DeviceIdentity{0x0403, 0xE378, std::move(m), std::move(d), std::move(s)};
    };
    const std::string zero("KV\0\x34", 4);
    const Case cases[] = {
        {"at the chip's limit", id("Korvel", std::string(32, 'D'), "12345678"), Problem::None,
         String::SerialNumber},
        {"one over the chip's limit", id("Korvel", std::string(33, 'D'), "12345678"),
         Problem::TooLongTogether, String::SerialNumber},
        {"zero byte in the serial", id("Korvel", "D", zero), Problem::ZeroByte,
         String::SerialNumber},
        {"zero byte in the description", id("Korvel", zero, "12345678"), Problem::ZeroByte,
         String::Description},
        {"zero byte in the manufacturer", id(zero, "D", "12345678"), Problem::ZeroByte,
         String::Manufacturer},
        {"15-character serial", id("K", "D", std::string(15, 'S')), Problem::None,
         String::SerialNumber},
        {"16-character serial", id("K", "D", std::string(16, 'S')), Problem::TooLong,
         String::SerialNumber},
        {"64-character description", id("K", std::string(64, 'D'), "S"), Problem::TooLong,
         String::Description},
        {"32-character manufacturer", id(std::string(32, 'M'), "D", "S"), Problem::TooLong,
         String::Manufacturer},
    };
    for (const Case& c : cases) {
        const IdentityFit fit = IdentityFit::Of(c.identity);
        EXPECT_EQ(fit.Why(), c.problem) << c.name;
        EXPECT_EQ(fit.Writable(), c.problem == Problem::None) << c.name;
        if (c.problem == Problem::ZeroByte || c.problem == Problem::TooLong)
            EXPECT_EQ(fit.Which(), c.which) << c.name;
    }
}

class SimulatedStateTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(bus.OpenHandles(), 0); }
    SimulatedBus bus;
    RecordingSink sink;
};

// What the scan says before and after a rewrite, for every product: a
// device as it leaves production needs the rewrite, and after it (and the
// refresh that follows it) is in order.  So are one whose rewrite stopped
// half-way, with a bad checksum, once rewritten again.
TEST_F(SimulatedStateTest, ARewriteAlwaysReadsBackInOrder) {
    for (const std::uint16_t pid : SupportedProductIds)
        bus.Add(MakeSimulatedDevice(0x0403, pid, "Korvel", "K", "12345678"));
    Ft232rImage& damaged = bus.Device(0).Eeprom;
    damaged[Ft232rChecksumOffset] ^= 0x01;

    const ScanResult before = ScanDevices(bus);
    ASSERT_EQ(before.Entries.size(), SupportedProductIds.size());
    for (const DeviceEntry& e : before.Entries)
        EXPECT_TRUE(e.State.NeedsRewrite()) << std::hex << e.ProductId;
    EXPECT_TRUE(before.Entries[0].State.ChecksumBad);
    EXPECT_TRUE(before.Entries[0].State.Differences.empty()) << "its fields are not shown";
    EXPECT_FALSE(before.Entries[1].State.ChecksumBad);

    for (const DeviceEntry& e : before.Entries)
        ASSERT_EQ(ProgramDevice(bus, sink, e), FT_OK) << std::hex << e.ProductId;
    for (const DeviceEntry& e : ScanDevices(bus).Entries) {
        EXPECT_FALSE(e.State.NeedsRewrite()) << std::hex << e.ProductId;
        EXPECT_TRUE(e.State.Differences.empty());
    }
}

// The simulated devices' own ports.
TEST_F(SimulatedStateTest, PortsAreTheBussOwn) {
    SimulatedDevice d = MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "K", "12345678");
    d.SerialPort = "COM5";
    d.UsbPort = "1-2.4";
    bus.Add(d);
    const ScanResult r = ScanDevices(bus);
    ASSERT_EQ(r.Entries.size(), 1u);
    EXPECT_EQ(r.Entries[0].Port, "COM5");
    EXPECT_EQ(r.Entries[0].UsbPort, "1-2.4");

    // A serial driver that let its port go: the refresh after a plug-in
    // reads no EEPROM it read before, but shows the port as it is now.
    bus.Device(0).SerialPort.clear();
    const ScanResult again = ScanDevices(bus, r);
    ASSERT_EQ(again.Entries.size(), 1u);
    EXPECT_EQ(again.Entries[0].Port, "");
}

} // namespace
