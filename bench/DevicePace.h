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
// run: the floor of a rewrite with its return is its transfers (read,
// write, read-back, and the read once the chip is back) and its reset, at
// the pace the run's calls took.  The calls run on the window's worker;
// the figures are read once it is idle.
class DevicePace {
public:
    static constexpr std::chrono::milliseconds Transfer{1};
    static constexpr std::chrono::milliseconds Enumeration{250};
    // A rewrite's transfers with its return: the read, the write and the
    // chip programmers' preparation, the read-back, the read once back.
    static constexpr int RewriteTransfers = 64 + 64 + 5 + 64 + 64;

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
            (reset ? resetNs_ : transferNs_) +=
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
        transferNs_ = 0;
        resetNs_ = 0;
        transfers_ = 0;
        resets_ = 0;
    }
    // The time the device work took since Restart.
    double WorkMs() const {
        return static_cast<double>(transferNs_.load() + resetNs_.load()) / 1e6;
    }
    // The floor of `rewrites` rewrites with their returns, each its
    // transfers and one reset, at the pace the calls since Restart took.
    double FloorMs(int rewrites) const {
        const double transfer =
            transfers_ > 0 ? static_cast<double>(transferNs_) / 1e6 / transfers_ : 0;
        const double reset = resets_ > 0 ? static_cast<double>(resetNs_) / 1e6 / resets_ : 0;
        return rewrites * (RewriteTransfers * transfer + reset);
    }
    std::uint64_t Transfers() const { return transfers_; }
    std::uint64_t Resets() const { return resets_; }

private:
    using Clock = std::chrono::steady_clock;
    const bool paced_;
    std::atomic<bool> on_ = true;
    std::atomic<std::int64_t> transferNs_ = 0;
    std::atomic<std::int64_t> resetNs_ = 0;
    std::atomic<std::uint64_t> transfers_ = 0;
    std::atomic<std::uint64_t> resets_ = 0;
};
