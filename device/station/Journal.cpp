#include "device/station/Journal.h"

const std::string& Journal::Add(const std::string& time, const std::string& device,
                                const std::string& what) {
    lines_.push_back(time + "  " + device + ": " + what);
    return lines_.back();
}
