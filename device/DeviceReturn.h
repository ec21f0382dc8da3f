#pragma once
#include "device/D2xxApi.h"
#include "device/DeviceScan.h"
#include "device/RewriteOutcome.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What a rewrite that was read back as written came to, once the device
// was enumerated again or could not be.
enum class ReturnVerdict {
    InOrder,     // back, running with what it holds (or never needed the cycle)
    OldSettings, // back, but its EEPROM holds the old configuration again
    NotBack,     // not back within the wait
    NotApplied,  // could not be enumerated again, or runs with the old one still
};

// Finds devices again after rewrites cycled their ports: each leaves the
// bus and comes back, enumerated with what its EEPROM holds now.  Each Look
// is one scan of the bus for all of them; the caller decides how long to
// wait and how often to look.  Devices the list had read at their places
// are not read again.
//
// Where the backend tells places, a device is back once a device is listed
// in its socket again at another address, or, from the second look on, at
// any.  Otherwise it is recognised by its
// ids and serial number, and is back once as many devices with them are
// listed as before the cycle, and it was seen away or three looks have
// passed (the cycle may not have taken it off the bus at the first one).
class DeviceReturn {
public:
    // `devices`: as listed before their rewrites; `listed`: the scan they
    // were listed by.
    DeviceReturn(D2xxApi& d2xx, std::vector<DeviceEntry> devices, const ScanResult& listed);

    // One look: each device as it is listed now, read anew, once it is back.
    const std::vector<std::optional<DeviceEntry>>& Look();
    bool AllBack() const;
    // Each device as the looks so far found it.
    const std::vector<std::optional<DeviceEntry>>& Back() const { return back_; }

    // The verdict on a rewrite read back as written: `cycle` as the rewrite
    // left it, `back` the device as a look found it (none: not back).
    static ReturnVerdict Verdict(Reenumeration cycle, const std::optional<DeviceEntry>& back);
    // A verdict that counts as a failed rewrite.
    static bool Failed(ReturnVerdict verdict) { return verdict == ReturnVerdict::OldSettings; }

    // The socket of a place "<socket>@<address>".
    static std::string SocketOf(const std::string& place);

private:
    struct Awaited {
        DeviceEntry Device;
        std::size_t Twins = 1; // listed with its ids and serial number, itself included
        bool SeenAway = false;
    };

    std::optional<DeviceEntry> Find(Awaited& device, const ScanResult& now) const;

    D2xxApi& d2xx_;
    std::vector<Awaited> awaited_;
    std::vector<std::optional<DeviceEntry>> back_;
    ScanResult known_; // the list without the awaited devices
    bool byPlace_;
    int looks_ = 0;
};
