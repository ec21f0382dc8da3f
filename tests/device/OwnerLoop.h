#pragma once
#include "device/controller/DeviceController.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

// The window's event loop, as far as the controller knows it, for tests and
// benchmarks that run a controller without a window: what the worker posts
// waits here until the caller runs it, on the caller's thread.
class OwnerLoop {
public:
    explicit OwnerLoop(std::chrono::seconds patience = std::chrono::seconds(10))
        : patience_(patience) {}
    DeviceController::Poster Poster() {
        return [this](DeviceController::Job job) {
            {
                const std::lock_guard lock(mutex_);
                jobs_.push_back(std::move(job));
            }
            posted_.notify_all();
        };
    }
    // Its timer: each job posted to run once its time has come, in turn
    // with the others.  On the test's thread.
    DeviceController::DelayedPoster DelayedPoster() {
        return [this](std::int64_t ms, DeviceController::Job job) {
            const std::lock_guard lock(mutex_);
            timed_.emplace(Clock::now() + std::chrono::milliseconds(ms), std::move(job));
        };
    }
    // Runs what was posted, in order, and each timed job once its time has
    // come, until `done` holds; false when it does not within the loop's
    // patience.
    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + patience_;
        while (!done()) {
            DeviceController::Job job;
            {
                std::unique_lock lock(mutex_);
                for (;;) {
                    if (!jobs_.empty()) {
                        job = std::move(jobs_.front());
                        jobs_.pop_front();
                        break;
                    }
                    if (!timed_.empty() && timed_.begin()->first <= Clock::now()) {
                        job = std::move(timed_.begin()->second);
                        timed_.erase(timed_.begin());
                        break;
                    }
                    const auto until =
                        timed_.empty() ? deadline : std::min(deadline, timed_.begin()->first);
                    if (!posted_.wait_until(lock, until, [this] { return !jobs_.empty(); }) &&
                        Clock::now() >= deadline)
                        return false;
                }
            }
            job();
        }
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;
    const std::chrono::seconds patience_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<DeviceController::Job> jobs_;
    std::multimap<Clock::time_point, DeviceController::Job> timed_;
};
