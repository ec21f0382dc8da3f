#pragma once
#include "device/backends/SimulatedBus.h"

#include <cstdint>
#include <memory>
#include <string>

// A configuration as a device leaves the family's production: the given
// identity and a plausible, not yet rewritten FT232R configuration.
DeviceConfig MakeDeviceConfig(std::uint16_t vendorId, std::uint16_t productId,
                              std::string manufacturer, std::string description,
                              std::string serialNumber);

// A configuration as a rewrite leaves it: the given identity with the
// settings a rewrite writes for its product id.
DeviceConfig MakeRewrittenConfig(std::uint16_t vendorId, std::uint16_t productId,
                                 std::string manufacturer, std::string description,
                                 std::string serialNumber);

// A simulated device whose EEPROM holds `config` (MakeFt232rImage); throws
// std::invalid_argument when the configuration does not fit an FT232R.
SimulatedDevice MakeSimulatedDevice(const DeviceConfig& config);
SimulatedDevice MakeSimulatedDevice(std::uint16_t vendorId, std::uint16_t productId,
                                    std::string manufacturer, std::string description,
                                    std::string serialNumber);

// The bus the demo runs on: two family devices (one of them already in the
// configuration a rewrite writes), one device of another product, and one
// family device held by another program; each with a serial port (COM3…
// on Windows, ttyUSB0… elsewhere) and a USB port of its own.
std::unique_ptr<SimulatedBus> MakeDemoBus();

// The device the demo plugs in a few seconds after start: a third free
// family device, on the last place of the bus.
void PlugDemoLateDevice(SimulatedBus& bus);
