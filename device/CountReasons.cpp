#include "device/CountReasons.h"

#include <algorithm>

CountReasons CountReasons::Of(const ScanResult& scan, std::uint32_t withoutAccess) {
    CountReasons reasons;
    reasons.Counted = scan.DeviceCount;
    reasons.ListedNotOpened = static_cast<std::uint32_t>(
        std::count_if(scan.Entries.begin(), scan.Entries.end(),
                      [](const DeviceEntry& e) { return e.State.NotOpened(); }));
    reasons.Listed = static_cast<std::uint32_t>(scan.Entries.size()) - reasons.ListedNotOpened;
    reasons.Foreign = scan.Foreign;
    // The backend's word on rights covers devices it could not open; what
    // it does not cover was held by another program, or would not open.
    reasons.NoAccess = std::min(withoutAccess, scan.NotOpened);
    reasons.Held = scan.NotOpened - reasons.NoAccess;
    reasons.NotRead = scan.NotRead;
    reasons.WithoutAccess = withoutAccess;
    return reasons;
}
