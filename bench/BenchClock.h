#pragma once
#include <algorithm>
#include <chrono>
#include <vector>

// The clock and the figures the window benchmarks share.
namespace BenchClock {

using Clock = std::chrono::steady_clock;

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

inline double MsSince(Clock::time_point start) {
    return MsBetween(start, Clock::now());
}

} // namespace BenchClock
