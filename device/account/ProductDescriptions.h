#pragma once
#include "device/scan/DeviceEntry.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The descriptions the family's devices were listed with in this run, by
// product id, and their manufacturers: which product a device whose
// product id was erased may be, and whether anything ties it to the family
// at all.  A string is the device's own bytes, compared whole.
class ProductDescriptions {
public:
    // Takes in the family devices of a list that were read (not those that
    // could not be opened, nor those erased).
    void Note(const std::vector<DeviceEntry>& entries);
    // The family's product ids, in SupportedProductIds' order, that a
    // device with `description` was listed as; none for an empty one.
    std::vector<std::uint16_t> Fitting(const std::string& description) const;
    // Whether a family device with that manufacturer was listed; none for
    // an empty one.
    bool FamilyManufacturer(const std::string& manufacturer) const;
    // The descriptions a device of `productId` was listed with, in their
    // bytes' order; none where no such device was.
    std::vector<std::string> Seen(std::uint16_t productId) const;

private:
    std::map<std::uint16_t, std::set<std::string>> seen_;
    std::set<std::string> manufacturers_;
};
