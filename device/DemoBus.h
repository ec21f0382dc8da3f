#pragma once
#include "device/SimulatedBus.h"

#include <cstdint>
#include <memory>
#include <string>

// A device as it leaves the family's production: the given identity and a
// plausible, not yet rewritten FT232R configuration.
SimulatedDevice MakeSimulatedDevice(std::uint16_t vendorId, std::uint16_t productId,
                                    std::string manufacturer, std::string description,
                                    std::string serialNumber);

// The bus the demo runs on: two family devices, one device of another
// product, and one family device held by another program.
std::unique_ptr<SimulatedBus> MakeDemoBus();
