#include "device/scan/DeviceEntry.h"

bool SameIdentity(const DeviceEntry& a, const DeviceEntry& b) {
    return a.VendorId == b.VendorId && a.ProductId == b.ProductId &&
           a.SerialNumber == b.SerialNumber;
}

std::optional<std::size_t> FindEntry(const std::vector<DeviceEntry>& entries,
                                     const DeviceEntry& device, bool byPlace) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DeviceEntry& e = entries[i];
        if (!SameIdentity(e, device) || (byPlace && e.Place != device.Place))
            continue;
        if (found)
            return std::nullopt;
        found = i;
    }
    return found;
}
