#pragma once
#include "device/scan/DeviceEntry.h"

#include <string>
#include <string_view>

// How the program names a listed device to the user, in one place, so that
// the list, the journal, the status bar, the windows, a saved file and the
// clipboard agree.  UTF-8.  A device's strings are its own bytes, read as
// Windows-1251.
namespace DeviceText {
// A device's own bytes as text.
std::string Own(std::string_view bytes);
// A serial's text as shown: Windows-1251 text, or, where a byte has no
// printable character there (below 0x20, 0x7F, 0x98), every byte in hex
// after a mark, "hex: 4B 56 01 02 41 22 03 04", so that it is never taken
// for a serial number written in hex digits.  Three bytes at most for each
// byte given, and five for the mark.
std::string SerialText(std::string_view bytes);
std::string Description(const DeviceEntry& device);
std::string Serial(const DeviceEntry& device);
// "Korvel K-Link USB 979-52-252627": the status bar's.
std::string Name(const DeviceEntry& device);
// "Korvel K-Link USB (979-52-252627)": the batch's windows and report.
std::string Caption(const DeviceEntry& device);
// "Korvel K-Link USB, 979-52-252627, ttyUSB0": the journal's, with the
// serial port where there is one.
std::string JournalName(const DeviceEntry& device);
} // namespace DeviceText
