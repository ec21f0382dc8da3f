#include "device/texts/DeviceText.h"

#include "util/Cp1251.h"

namespace DeviceText {

std::string Description(const DeviceEntry& device) {
    return Cp1251ToUtf8(device.Description);
}

std::string Serial(const DeviceEntry& device) {
    return Cp1251ToUtf8(device.SerialText);
}

std::string Name(const DeviceEntry& device) {
    return Description(device) + " " + Serial(device);
}

std::string JournalName(const DeviceEntry& device) {
    std::string name = Description(device) + ", " + Serial(device);
    if (!device.Port.empty())
        name += ", " + device.Port;
    return name;
}

} // namespace DeviceText
