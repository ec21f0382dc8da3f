#pragma once
#include "tests/usbstandin/StandInUsb.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

// Real USB's pace, given to the stand-in libusb's chips: each control
// transfer takes a millisecond, each reset 250 ms, the time the chip takes
// to be enumerated again.  The time the calls really took is kept, so that
// a figure can be set against the device's own work measured in the same
// run.  The calls run on the window's worker; the figures are read once it
// is idle.
class DevicePace {
public:
    static constexpr std::chrono::milliseconds Transfer{1};
    static constexpr std::chrono::milliseconds Enumeration{250};

    // `paced`: false lets every call take no time of its own (a short run).
    explicit DevicePace(bool paced) : paced_(paced) {
        StandInUsb::SetCallHook([this](const char* call, std::uint8_t, std::uint16_t) {
            const bool reset = std::strcmp(call, "libusb_reset_device") == 0;
            if (!reset && std::strcmp(call, "libusb_control_transfer") != 0)
                return;
            (reset ? resets_ : transfers_) += 1;
            if (!paced_ || !on_)
                return;
            const auto start = Clock::now();
            std::this_thread::sleep_for(reset ? Enumeration : Transfer);
            workNs_ +=
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        });
    }
    ~DevicePace() { StandInUsb::SetCallHook(nullptr); }
    DevicePace(const DevicePace&) = delete;
    DevicePace& operator=(const DevicePace&) = delete;

    // Off, the calls take no time (the bus set up between rounds).
    void SetOn(bool on) { on_ = on; }
    // Counts from now on.
    void Restart() {
        workNs_ = 0;
        transfers_ = 0;
        resets_ = 0;
    }
    // The time the device work took since Restart.
    double WorkMs() const { return static_cast<double>(workNs_.load()) / 1e6; }
    std::uint64_t Transfers() const { return transfers_; }
    std::uint64_t Resets() const { return resets_; }

private:
    using Clock = std::chrono::steady_clock;
    const bool paced_;
    std::atomic<bool> on_ = true;
    std::atomic<std::int64_t> workNs_ = 0;
    std::atomic<std::uint64_t> transfers_ = 0;
    std::atomic<std::uint64_t> resets_ = 0;
};
