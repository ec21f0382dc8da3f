#pragma once
#include "device/account/ProductDescriptions.h"
#include "device/scan/DeviceEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One answer to the question which product a device whose product id was
// erased is: a family product id, the descriptions family devices of that
// product were listed with in this run, the serial number as the device
// would then show it, and whether one of those descriptions is its own.
struct RestoreChoice {
    std::uint16_t ProductId = 0;
    // The devices' own bytes (Windows-1251).
    std::vector<std::string> Descriptions;
    std::string SerialText;
    bool Fits = false;

    // The nine, in SupportedProductIds' order.
    static std::vector<RestoreChoice> For(const DeviceEntry& device,
                                          const ProductDescriptions& seen);
    // The one product to choose in advance: where exactly one fits.  Never
    // more than a suggestion; the user restores.
    static std::optional<std::uint16_t> Preselected(const std::vector<RestoreChoice>& choices);
    // Whether anything of this run ties the device to the family: its
    // description or its manufacturer is that of a family device listed.
    static bool TiedToFamily(const DeviceEntry& device, const ProductDescriptions& seen);
};
