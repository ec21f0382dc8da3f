#pragma once
#include "device/controller/DeviceController.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

// The owner's thread of a controller that runs without a window: what the
// worker posts, and what is posted to run once its time has come, each run
// in turn by RunUntil on the benchmark's own thread.
class BenchOwner {
public:
    using Clock = std::chrono::steady_clock;

    DeviceController::Poster Poster() {
        return [this](DeviceController::Job job) {
            {
                const std::lock_guard lock(mutex_);
                jobs_.push_back(std::move(job));
            }
            posted_.notify_all();
        };
    }
    DeviceController::DelayedPoster DelayedPoster() {
        return [this](std::int64_t ms, DeviceController::Job job) {
            const std::lock_guard lock(mutex_);
            timed_.emplace(Clock::now() + std::chrono::milliseconds(ms), std::move(job));
        };
    }
    // Runs the jobs as they come due until `done` holds; false when it does
    // not within `patience`.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::seconds patience = std::chrono::seconds(120)) {
        const auto deadline = Clock::now() + patience;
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
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<DeviceController::Job> jobs_;
    std::multimap<Clock::time_point, DeviceController::Job> timed_;
};
