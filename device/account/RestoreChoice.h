#pragma once
#include "device/account/ProductDescriptions.h"
#include "device/scan/DeviceEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One answer to the question which product a device whose product id was
// erased is: a family product id, the serial number as the device would
// then show it, and whether a family device with its description was
// listed as that product in this run.
struct RestoreChoice {
    std::uint16_t ProductId = 0;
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
