#pragma once
#include "device/scan/DeviceEntry.h"

#include <string>

// How the program names a listed device to the user, in one place, so that
// the list, the journal, the status bar, a saved file and the clipboard
// agree.  UTF-8.  The description is the device's own bytes, read as
// Windows-1251.
namespace DeviceText {
std::string Description(const DeviceEntry& device);
std::string Serial(const DeviceEntry& device);
// "Korvel K-Link USB 979-52-252627": the status bar's.
std::string Name(const DeviceEntry& device);
// "Korvel K-Link USB, 979-52-252627, ttyUSB0": the journal's, with the
// serial port where there is one.
std::string JournalName(const DeviceEntry& device);
} // namespace DeviceText
