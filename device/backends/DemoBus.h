#pragma once
#include "device/backends/SimulatedBus.h"
#include "device/scan/DeviceScan.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// A family serial number as production writes it: 8 bytes whose display
// form (FormatSerialNumber) is "<base + batch>-<week>-<number>", the six
// digits of `number` (below 1000000) one a nibble each, digit d as d + 1.
// `batch` and `week` are never 0: a zero byte would make the serial number
// one that a rewrite cannot put back.
std::string FamilySerial(std::uint8_t batch, std::uint8_t week, std::uint32_t number);

// What the demo's menu plugs in: one device for each state the list shows
// and each way a rewrite can end.
enum class DemoKind {
    NeedsRewrite,
    InOrder,
    Counterfeit,        // acknowledges every write and keeps none
    LosesWritesAtCycle, // keeps a write only until its port is cycled
    CannotBeRewritten,  // a zero byte in its serial number
    NoPortCycle,        // its port will not cycle: rewritten, it needs replugging
    SlowToReturn,       // back from its port cycle only after a few seconds
    HeldElsewhere,      // another program holds it open
    // A counterfeit whose product id a driver erased: 0403:0000, its
    // strings and serial number intact; a K-Link, as the demo bus's first.
    ProductErased,
};
inline constexpr DemoKind DemoKinds[] = {
    DemoKind::NeedsRewrite,       DemoKind::InOrder,           DemoKind::Counterfeit,
    DemoKind::LosesWritesAtCycle, DemoKind::CannotBeRewritten, DemoKind::NoPortCycle,
    DemoKind::SlowToReturn,       DemoKind::HeldElsewhere,     DemoKind::ProductErased,
};

// How many device counts a SlowToReturn device stays away after its port
// cycle: a few seconds at the half-second looks of the wait for it.
constexpr int SlowReturnCounts = 9;

// The `n`-th device (from 0) the demo plugs in while it runs: of `kind`,
// with a serial number, a serial port and a USB port that neither the demo
// bus's devices nor the other plugged-in ones have.
SimulatedDevice MakeDemoDevice(DemoKind kind, int n);

// Where `device`, as a scan listed it, is on `bus` now: the device in its
// socket, or where the scan told no place, the first with its ids and
// serial number; none when it has left.
std::optional<std::size_t> FindOnBus(const SimulatedBus& bus, const DeviceEntry& device);
