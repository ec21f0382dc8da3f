#include "device/scan/CountReasons.h"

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
    // The backend's word on rights need not agree with each row's reach (a
    // bus that cannot tell held from refused): the rows take their share of
    // the not opened first, and the rest are what has no row.
    const std::uint32_t unlisted =
        scan.NotOpened - std::min(scan.NotOpened, reasons.ListedNotOpened);
    const auto heldRows = static_cast<std::uint32_t>(
        std::count_if(scan.Entries.begin(), scan.Entries.end(), [](const DeviceEntry& e) {
            return e.State.Reach == DeviceReach::HeldElsewhere;
        }));
    reasons.HeldUnlisted = std::min(unlisted, reasons.Held - std::min(reasons.Held, heldRows));
    reasons.NoAccessUnlisted = unlisted - reasons.HeldUnlisted;
    reasons.WithoutAccess = withoutAccess;
    return reasons;
}
