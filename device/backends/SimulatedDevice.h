#pragma once
#include "device/eeprom/Ft232rEeprom.h"

#include <functional>
#include <string>

// One device on the simulated bus: its FT232R EEPROM image, read and
// written through the same codec as a real chip's, and the status each call
// on it answers with, so a test can make any step fail.
struct SimulatedDevice {
    Ft232rImage Eeprom{};
    FT_STATUS OpenStatus = FT_OK; // e.g. FT_DEVICE_NOT_OPENED: held by another program
    // With OpenStatus FT_DEVICE_NOT_OPENED: refused for lack of rights, not
    // held by another program.
    bool NoAccess = false;
    FT_STATUS ReadStatus = FT_OK;
    FT_STATUS ProgramStatus = FT_OK;
    // Chips that acknowledge a write they did not make: a counterfeit that
    // keeps nothing, or one that keeps the image changed by AfterWrite.
    bool KeepsWrites = true;
    std::function<void(Ft232rImage&)> AfterWrite;
    // A write cut short (unplugged in the middle of it, a chip that gave
    // up): the words before this one go in, the rest stay as they were,
    // and FT_EE_Program fails.  Negative: none.
    int CutsWriteAtWord = -1;
    // What the system would tell of it: its serial port ("COM5", "ttyUSB0")
    // and the USB port it is plugged into ("1-2.4"); empty: none known.
    std::string SerialPort;
    std::string UsbPort;

    // A port cycle: the status FT_CyclePort answers with, whether the device
    // comes back, and after how many device counts it is listed again (0: at
    // once, within the cycle).
    FT_STATUS CycleStatus = FT_OK;
    bool ReturnsAfterCycle = true;
    int AwayForCounts = 0;
    // A cycle that takes effect a moment after FT_CyclePort returned: the
    // device stays listed, unchanged, for this many device counts first.
    int LeavesAfterCounts = 0;
    // A counterfeit that keeps what was written only until it is enumerated
    // again, and then holds its old image once more.
    bool KeepsWritesAcrossReset = true;
    // The image it was enumerated with, which it runs with: set by the bus
    // when the device is put on it and when it comes back from a cycle.
    Ft232rImage Running{};
};
