#include "device/account/ProductDescriptions.h"

#include "device/family/SerNumUSB.h"

void ProductDescriptions::Note(const std::vector<DeviceEntry>& entries) {
    for (const DeviceEntry& e : entries) {
        if (e.State.StandsApart() || !IsSupportedDevice(e.VendorId, e.ProductId))
            continue;
        if (!e.Description.empty())
            seen_[e.ProductId].insert(e.Description);
        if (!e.Manufacturer.empty())
            manufacturers_.insert(e.Manufacturer);
    }
}

bool ProductDescriptions::FamilyManufacturer(const std::string& manufacturer) const {
    return !manufacturer.empty() && manufacturers_.contains(manufacturer);
}

std::vector<std::uint16_t> ProductDescriptions::Fitting(const std::string& description) const {
    std::vector<std::uint16_t> fitting;
    if (description.empty())
        return fitting;
    for (const std::uint16_t productId : SupportedProductIds) {
        const auto it = seen_.find(productId);
        if (it != seen_.end() && it->second.contains(description))
            fitting.push_back(productId);
    }
    return fitting;
}

std::vector<std::string> ProductDescriptions::Seen(std::uint16_t productId) const {
    const auto it = seen_.find(productId);
    if (it == seen_.end())
        return {};
    return {it->second.begin(), it->second.end()};
}
