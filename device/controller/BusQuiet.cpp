#include "device/controller/BusQuiet.h"

#include <algorithm>

void BusQuiet::SetShape(Curve curve) {
    curve_ = curve;
    quiet_ = std::clamp(quiet_, curve_.First, std::max(curve_.First, curve_.Longest));
}

BusQuiet::Clock::time_point BusQuiet::Changed(Clock::time_point at) {
    const auto gap = last_ ? std::chrono::duration_cast<Ms>(at - *last_) : Ms::max();
    // Twice the quiet time: a change that comes soon after the refresh the
    // last one brought still belongs to a bus that has not settled.
    if (gap <= 2 * quiet_)
        quiet_ = std::min(std::max(curve_.First, curve_.Longest), quiet_ + gap);
    else
        quiet_ = curve_.First;
    last_ = at;
    if (!first_)
        first_ = at;
    return DueAt();
}

BusQuiet::Clock::time_point BusQuiet::DueAt() const {
    return std::min(*last_ + quiet_, *first_ + curve_.LongestWait);
}
