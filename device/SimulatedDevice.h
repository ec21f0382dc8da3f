#pragma once
#include "device/DeviceConfig.h"

// One device on the simulated bus: its stored configuration and the status
// each call on it answers with, so a test can make any step fail.
struct SimulatedDevice {
    DeviceConfig Config;
    FT_STATUS OpenStatus = FT_OK; // e.g. FT_DEVICE_NOT_OPENED: held by another program
    FT_STATUS ReadStatus = FT_OK;
    FT_STATUS ProgramStatus = FT_OK;
};
