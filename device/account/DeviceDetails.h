#pragma once
#include "device/account/DeviceAccount.h"

#include <string>

// What the program says of a listed device beside its state: why it reads
// as it does, what differs, where it is plugged in, and its last rewrite in
// this run.  The row's tooltip and the details panel under the list, both
// decided here.  UTF-8, one line per fact.
namespace DeviceDetails {
// The row's tooltip: a failed rewrite first, then what the scan read.
std::string Tooltip(const DeviceEntry& device, const DeviceRecord* record);
// The details panel: what is under way, a failed rewrite, what the scan
// read, the serial port, and the last rewrite when it did not fail.
std::string Panel(const DeviceEntry& device, const DeviceRecord* record);
} // namespace DeviceDetails
