#include "device/backends/DemoBus.h"

#include "device/family/SerNumUSB.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace {

// "NNN-NN-NNNNNN", digits only: what a family serial number shows.
bool Plausible(const std::string& shown) {
    if (shown.size() != 13 || shown[3] != '-' || shown[6] != '-')
        return false;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (i != 3 && i != 6 && std::isdigit(static_cast<unsigned char>(shown[i])) == 0)
            return false;
    return true;
}

std::string Shown(const DeviceConfig& config) {
    return FormatSerialNumber(config.SerialNumber, GetSerialBase(config.Data.ProductId));
}

TEST(DemoBusTest, FamilySerialShowsItsNumber) {
    const std::string serial = FamilySerial(0x12, 7, 90412);
    ASSERT_EQ(serial.size(), 8u);
    EXPECT_EQ(serial.find('\0'), std::string::npos);
    EXPECT_EQ(FormatSerialNumber(serial, 928), "946-07-090412");
    EXPECT_EQ(FormatSerialNumber(FamilySerial(1, 52, 999999), 60), "061-52-999999");
    EXPECT_THROW(FamilySerial(0, 7, 1), std::invalid_argument);
    EXPECT_THROW(FamilySerial(1, 7, 1000000), std::invalid_argument);
}

// Every demo device shows a serial number as the family's do, none twice,
// and has ports of its own: those of the bus at start, its late device's,
// and those the menu plugs in, many of each kind.
TEST(DemoBusTest, DemoDevicesHaveSerialsAndPortsOfTheirOwn) {
    auto bus = MakeDemoBus();
    PlugDemoLateDevice(*bus);
    for (int n = 0; n < 40; ++n)
        for (DemoKind kind : DemoKinds)
            bus->Add(MakeDemoDevice(kind, n * static_cast<int>(std::size(DemoKinds)) +
                                              static_cast<int>(kind)));
    std::set<std::string> serials, serialPorts, usbPorts;
    for (std::size_t i = 0; i < bus->Size(); ++i) {
        const DeviceConfig config = bus->Config(i);
        if (!IsSupportedDevice(config.Data.VendorId, config.Data.ProductId))
            continue;
        EXPECT_TRUE(Plausible(Shown(config))) << i << ": " << Shown(config);
        EXPECT_TRUE(serials.insert(config.SerialNumber).second) << i;
        EXPECT_TRUE(serialPorts.insert(bus->Device(i).SerialPort).second) << i;
        EXPECT_TRUE(usbPorts.insert(bus->Device(i).UsbPort).second) << i;
    }
}

// The device to unplug is found in its socket, across its port cycle and
// its index's moves; without a place, by its ids and serial number.
TEST(DemoBusTest, FindOnBusFollowsTheSocket) {
    SimulatedBus bus;
    bus.Add(MakeDemoDevice(DemoKind::NeedsRewrite, 0));
    bus.Add(MakeDemoDevice(DemoKind::InOrder, 1));
    const DeviceConfig config = bus.Config(1);
    DeviceEntry listed;
    listed.VendorId = config.Data.VendorId;
    listed.ProductId = config.Data.ProductId;
    listed.SerialNumber = config.SerialNumber;
    listed.Place = bus.PlaceAt(1);

    FT_HANDLE handle = nullptr;
    ASSERT_EQ(bus.FT_Open(1, &handle), FT_OK);
    ASSERT_EQ(bus.FT_CyclePort(handle), FT_OK);
    ASSERT_EQ(bus.FT_Close(handle), FT_OK);
    bus.Insert(0, MakeDemoDevice(DemoKind::Counterfeit, 2));
    ASSERT_NE(bus.PlaceAt(2), listed.Place) << "back at a new address";
    EXPECT_EQ(FindOnBus(bus, listed), std::optional<std::size_t>(2));

    DeviceEntry placeless = listed;
    placeless.Place = {};
    EXPECT_EQ(FindOnBus(bus, placeless), std::optional<std::size_t>(2));

    bus.Remove(2);
    EXPECT_EQ(FindOnBus(bus, listed), std::nullopt);
    EXPECT_EQ(FindOnBus(bus, placeless), std::nullopt);
}

} // namespace
