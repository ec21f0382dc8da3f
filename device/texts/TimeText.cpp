/*
 * Turns clock readings into fixed-width local time text: both formatters split the time into
 * calendar fields through one helper, then print them zero-padded.
 */
#include "device/texts/TimeText.h"

#include <cstdio>
#include <ctime>

namespace {

std::tm Local(std::chrono::system_clock::time_point when) {
    const std::time_t time = std::chrono::system_clock::to_time_t(when);
    // Both calls below fill this struct, not the static one std::localtime shares between threads;
    // their argument orders are opposite.
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    return local;
}

} // namespace

namespace TimeText {

std::string DateTime(std::chrono::system_clock::time_point when) {
    const std::tm local = Local(when);
    char text[40];
    // tm_mon counts from 0 and tm_year from 1900: December 2026 arrives as 11 and 126.
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", local.tm_mday,
                  local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return text;
}

std::string TimeOfDay(std::chrono::system_clock::time_point when) {
    const std::tm local = Local(when);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace TimeText
