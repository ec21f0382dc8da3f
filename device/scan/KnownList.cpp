#include "device/scan/KnownList.h"

#include <algorithm>

namespace KnownList {

void Replace(ScanResult& known, const DeviceEntry& was, const DeviceEntry& now) {
    if (!was.Place.empty()) {
        std::erase_if(known.Entries, [&](const DeviceEntry& e) { return e.Place == was.Place; });
        known.Entries.push_back(now);
    } else if (std::none_of(known.Entries.begin(), known.Entries.end(),
                            [&](const DeviceEntry& e) { return SameIdentity(e, now); })) {
        known.Entries.push_back(now);
    }
}

} // namespace KnownList
