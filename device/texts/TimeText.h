#pragma once
#include <chrono>
#include <string>

// How the program tells the time of what it did, in local time.
namespace TimeText {
// "31.12.2026 23:59:59": the journal's lines, a saved file's head.
std::string DateTime(std::chrono::system_clock::time_point when);
// "23:59:59": the status bar's tooltip.
std::string TimeOfDay(std::chrono::system_clock::time_point when);
} // namespace TimeText
