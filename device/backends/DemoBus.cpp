#include "device/backends/DemoBus.h"

#include "device/DeviceState.h"

#include <string>

namespace {

// The n-th serial port (from 0) as the system names it.
std::string SerialPortName(int n) {
#ifdef _WIN32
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
    config.Data = RequiredSettings(productId);
    config.Data.VendorId = vendorId;
    config.Data.ProductId = productId;
    return config;
}

std::unique_ptr<SimulatedBus> MakeDemoBus() {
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
    busy.OpenStatus = FT_DEVICE_NOT_OPENED;
    bus->Add(busy);
    return bus;
}

void PlugDemoLateDevice(SimulatedBus& bus) {
    bus.Plug(bus.Size(), DemoDevice(MakeDeviceConfig(0x0403, 0xE37D, "Korvel", "Korvel K-Port USB",
                                                     std::string("KV\x31\x07"
                                                                 "D\x10\x20\x30",
                                                                 8)),
                                    4, "1-2"));
}
