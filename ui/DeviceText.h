#pragma once
#include "device/scan/DeviceScan.h"

#include <QString>

#include <string>

// A device's own text (Windows-1251 bytes) as the windows show it.  Our own
// table, not Qt's codec, which needs ICU and gives empty text where Qt was
// built without it.
QString FromDeviceText(const std::string& bytes);

// "description (serial text)": how a window names one listed device.
QString DeviceCaption(const DeviceEntry& device);
