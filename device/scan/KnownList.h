#pragma once
#include "device/scan/DeviceScan.h"

// The list a look for devices starts from (ScanDevices with a previous
// scan), kept up with what a rewrite found: one place that patches it, so
// that every road of a rewrite reads again the same devices.
namespace KnownList {
// `was` is now `now`: where places are told, whatever was listed at `was`'s
// place gives way to `now`; where they are not, `now` joins the list unless
// a device with its ids and serial number is listed already (its twins are
// counted as the list stands).
void Replace(ScanResult& known, const DeviceEntry& was, const DeviceEntry& now);
} // namespace KnownList
