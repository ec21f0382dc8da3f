#pragma once
#include "device/scan/DeviceScan.h"

#include <cstdint>

// Why the devices a scan counted are not all listed, for the device
// count's tooltip: another maker's, held by another program (or would not
// open), without the rights to open it, opened but not read.
struct CountReasons {
    std::uint32_t Counted = 0;
    // Opened and listed: the rows of devices that could not be opened are
    // in Held and NoAccess, and in ListedNotOpened besides.
    std::uint32_t Listed = 0;
    std::uint32_t ListedNotOpened = 0;
    std::uint32_t Foreign = 0;
    std::uint32_t Held = 0;
    std::uint32_t NoAccess = 0;
    std::uint32_t NotRead = 0;
    // Of Held and NoAccess, those with no row of their own, which the
    // tooltip names as not listed.
    std::uint32_t HeldUnlisted = 0;
    std::uint32_t NoAccessUnlisted = 0;
    // What the backend counts as without rights, listed or not.
    std::uint32_t WithoutAccess = 0;

    // `withoutAccess`: the backend's word on devices the user may not open.
    static CountReasons Of(const ScanResult& scan, std::uint32_t withoutAccess);
};
