#include "device/backends/DemoBus.h"

#include "device/state/DeviceState.h"

#include <stdexcept>
#include <string>

namespace {

// The n-th serial port (from 0) as the system names it.
std::string SerialPortName(int n) {
#ifdef _WIN32
    // Numbering starts at COM3: ordinal 0 gives COM3 and ordinal 5 gives COM8.
    return "COM" + std::to_string(n + 3);
#else
    return "ttyUSB" + std::to_string(n);
#endif
}

// A demo device with its serial port and its place on a hub at 1-1.
SimulatedDevice DemoDevice(const DeviceConfig& config, int n, std::string usbPort) {
    SimulatedDevice device = MakeSimulatedDevice(config);
    device.SerialPort = SerialPortName(n);
    device.UsbPort = std::move(usbPort);
    return device;
}

} // namespace

DeviceConfig MakeDeviceConfig(std::uint16_t vendorId, std::uint16_t productId,
                              std::string manufacturer, std::string description,
                              std::string serialNumber) {
    DeviceConfig config;
    FT_PROGRAM_DATA& d = config.Data;
    d.VendorId = vendorId;
    d.ProductId = productId;
    d.MaxPower = 90;
    d.PnP = 1;
    d.RemoteWakeup = 0;
    d.EndpointSize = 64;
    d.SerNumEnableR = 1;
    d.Cbus0 = FT_232R_CBUS_TXRXLED;
    d.Cbus1 = FT_232R_CBUS_PWRON;
    d.Cbus2 = FT_232R_CBUS_TXDEN;
    d.Cbus3 = FT_232R_CBUS_IOMODE;
    d.Cbus4 = FT_232R_CBUS_CLK12;
    d.RIsD2XX = 1;
    // The strings are kept beside the record, not in it, so replacing Data later leaves them
    // alone.
    config.Manufacturer = std::move(manufacturer);
    config.Description = std::move(description);
    config.SerialNumber = std::move(serialNumber);
    return config;
}

SimulatedDevice MakeSimulatedDevice(const DeviceConfig& config) {
    SimulatedDevice device;
    device.Eeprom = MakeFt232rImage(config);
    return device;
}

SimulatedDevice MakeSimulatedDevice(std::uint16_t vendorId, std::uint16_t productId,
                                    std::string manufacturer, std::string description,
                                    std::string serialNumber) {
    return MakeSimulatedDevice(MakeDeviceConfig(vendorId, productId, std::move(manufacturer),
                                                std::move(description), std::move(serialNumber)));
}

DeviceConfig MakeRewrittenConfig(std::uint16_t vendorId, std::uint16_t productId,
                                 std::string manufacturer, std::string description,
                                 std::string serialNumber) {
    DeviceConfig config = MakeDeviceConfig(vendorId, productId, std::move(manufacturer),
                                           std::move(description), std::move(serialNumber));
    // This replaces the whole record, ids included, so the ids have to be set again after it. The
    // three strings are outside the record and survive.
    config.Data = RequiredSettings(productId);
    config.Data.VendorId = vendorId;
    config.Data.ProductId = productId;
    return config;
}

std::unique_ptr<SimulatedBus> MakeDemoBus() {
    // The serial number literals below are split before their letter because a hex escape takes in
    // every hex digit after it: \x34 followed directly by A would be read as one escape, \x34A.
    // The explicit length 8 counts KV, two bytes, the letter and three bytes of digits.
    auto bus = std::make_unique<SimulatedBus>();
    // Descriptions are the devices' own Windows-1251 bytes.
    bus->Add(DemoDevice(MakeDeviceConfig(0x0403, 0xE378, "Korvel", "Korvel K-Link USB",
                                         std::string("KV\x12\x34"
                                                     "A\x23\x45\x67",
                                                     8)),
                        0, "1-1.1"));
    bus->Add(DemoDevice(MakeDeviceConfig(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A50285BI"), 1,
                        "1-1.2"));
    // One device already rewritten, so that the list shows both states.
    bus->Add(DemoDevice(MakeRewrittenConfig(0x0403, 0xE3B0, "Korvel",
                                            "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0 USB-232",
                                            std::string("KV\x05\x85"
                                                        "B\x11\x2A\x9A",
                                                        8)),
                        2, "1-1.3"));
    SimulatedDevice busy =
        DemoDevice(MakeDeviceConfig(0x0403, 0xE37C, "Korvel", "Korvel K-Term USB",
                                    std::string("KV\x20\x10"
                                                "C\x22\x33\x44",
                                                8)),
                   3, "1-1.4");
    // The device stays on the bus with a full EEPROM image; only opening it is set to fail, the
    // way it does for a device in use elsewhere.
    busy.OpenStatus = FT_DEVICE_NOT_OPENED;
    bus->Add(busy);
    return bus;
}

void PlugDemoLateDevice(SimulatedBus& bus) {
    // Inserting at Size() puts it after the devices already there, so their indexes do not move.
    // Ordinal, serial number and place are constants: a second call would plug in a twin with the
    // same port and place.
    bus.Plug(bus.Size(), DemoDevice(MakeDeviceConfig(0x0403, 0xE37D, "Korvel", "Korvel K-Port USB",
                                                     FamilySerial(0x31, 7, 102030)),
                                    4, "1-2"));
}

std::string FamilySerial(std::uint8_t batch, std::uint8_t week, std::uint32_t number) {
    // The limit on `number` keeps it to six digits, which the padding below relies on.
    if (batch == 0 || week == 0 || number >= 1000000)
        throw std::invalid_argument("FamilySerial");
    std::string serial = "KV";
    serial += static_cast<char>(batch);
    serial += static_cast<char>(week);
    serial += 'A';
    // The digits from the most significant, two to a byte, the first in the
    // high nibble.
    const std::string digits = std::to_string(1000000 + number).substr(1);
    // The count of digits is six, so i + 1 stays in range. Adding 1 keeps every nibble between 1
    // and 10, and no byte can be zero. For 102030 the pairs 10, 20 and 30 give the bytes 0x21,
    // 0x31 and 0x41; for 42 the padding first makes 000042, which gives 0x11, 0x11 and 0x53.
    for (std::size_t i = 0; i < digits.size(); i += 2)
        serial += static_cast<char>(((digits[i] - '0' + 1) << 4) | (digits[i + 1] - '0' + 1));
    return serial;
}

SimulatedDevice MakeDemoDevice(DemoKind kind, int n) {
    struct Model {
        std::uint16_t ProductId;
        const char* Description; // the device's own Windows-1251 bytes
    };
    const Model link{0xE378, "Korvel K-Link USB"};
    const Model port{0xE37D, "Korvel K-Port USB"};
    const Model term{0xE37C, "Korvel K-Term USB"};
    const Model adapter{0xE3B0, "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0 USB-232"};
    const Model model = kind == DemoKind::InOrder || kind == DemoKind::SlowToReturn      ? adapter
                        : kind == DemoKind::Counterfeit || kind == DemoKind::NoPortCycle ? port
                        : kind == DemoKind::LosesWritesAtCycle || kind == DemoKind::HeldElsewhere
                            ? term
                            : link;
    // Made in the weeks after the demo bus's devices, numbered on from them.
    std::string serial = FamilySerial(static_cast<std::uint8_t>(0x12 + n % 5),
                                      static_cast<std::uint8_t>(10 + n % 40),
                                      static_cast<std::uint32_t>(104217 + 1093 * n) % 1000000);
    if (kind == DemoKind::CannotBeRewritten)
        serial[4] = '\0'; // a byte the display form does not show
    const std::uint16_t productId = kind == DemoKind::ProductErased ? 0 : model.ProductId;
    const DeviceConfig config =
        kind == DemoKind::InOrder
            ? MakeRewrittenConfig(0x0403, productId, "Korvel", model.Description, serial)
            : MakeDeviceConfig(0x0403, productId, "Korvel", model.Description, serial);
    // After the demo bus's five serial ports, four to a hub.
    SimulatedDevice device = DemoDevice(
        config, 5 + n, "1-" + std::to_string(3 + n / 4) + "." + std::to_string(n % 4 + 1));
    switch (kind) {
    case DemoKind::Counterfeit:
        device.KeepsWrites = false;
        break;
    case DemoKind::LosesWritesAtCycle:
        device.KeepsWritesAcrossReset = false;
        break;
    case DemoKind::NoPortCycle:
        device.CycleStatus = FT_IO_ERROR;
        break;
    case DemoKind::SlowToReturn:
        device.AwayForCounts = SlowReturnCounts;
        break;
    case DemoKind::HeldElsewhere:
        device.OpenStatus = FT_DEVICE_NOT_OPENED;
        break;
    default:
        break;
    }
    return device;
}

std::optional<std::size_t> FindOnBus(const SimulatedBus& bus, const DeviceEntry& device) {
    for (std::size_t i = 0; i < bus.Size(); ++i) {
        if (!device.Place.empty()) {
            // Its socket stays its own across port cycles.
            if (bus.PlaceAt(i).SameSocket(device.Place))
                return i;
            continue;
        }
        const DeviceConfig config = bus.Config(i);
        if (config.Data.VendorId == device.VendorId && config.Data.ProductId == device.ProductId &&
            config.SerialNumber == device.SerialNumber)
            return i;
    }
    return std::nullopt;
}
