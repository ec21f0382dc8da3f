#include "device/account/RestoreChoice.h"

#include "device/family/SerNumUSB.h"

#include <algorithm>

std::vector<RestoreChoice> RestoreChoice::For(const DeviceEntry& device,
                                              const ProductDescriptions& seen) {
    const std::vector<std::uint16_t> fitting = seen.Fitting(device.Description);
    std::vector<RestoreChoice> choices;
    for (const std::uint16_t productId : SupportedProductIds) {
        RestoreChoice choice;
        choice.ProductId = productId;
        choice.Descriptions = seen.Seen(productId);
        choice.SerialText = FormatSerialNumber(device.SerialNumber, GetSerialBase(productId));
        choice.Fits = std::find(fitting.begin(), fitting.end(), productId) != fitting.end();
        choices.push_back(std::move(choice));
    }
    return choices;
}

bool RestoreChoice::TiedToFamily(const DeviceEntry& device, const ProductDescriptions& seen) {
    return !seen.Fitting(device.Description).empty() ||
           seen.FamilyManufacturer(device.Manufacturer);
}

std::optional<std::uint16_t> RestoreChoice::Preselected(const std::vector<RestoreChoice>& choices) {
    std::optional<std::uint16_t> only;
    for (const RestoreChoice& choice : choices) {
        if (!choice.Fits)
            continue;
        if (only)
            return std::nullopt;
        only = choice.ProductId;
    }
    return only;
}
