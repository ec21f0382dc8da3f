#include "device/controller/DeviceWorker.h"

#include <chrono>
#include <utility>

DeviceWorker::DeviceWorker() : thread_([this] { Run(); }) {}

DeviceWorker::~DeviceWorker() {
    Join();
}

void DeviceWorker::Join() {
    Stop();
    const std::lock_guard lock(joinMutex_);
    if (thread_.joinable() && !OnWorker())
        thread_.join();
}

void DeviceWorker::Post(Job job) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void DeviceWorker::Nudge() {
    {
        const std::lock_guard lock(mutex_);
        nudged_ = true;
    }
    wake_.notify_all();
}

void DeviceWorker::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
}

bool DeviceWorker::Stopping() const {
    const std::lock_guard lock(mutex_);
    return stopping_;
}

bool DeviceWorker::Wait(std::int64_t ms) {
    std::unique_lock lock(mutex_);
    if (ms > 0 && !stopping_ && !nudged_)
        wake_.wait_for(lock, std::chrono::milliseconds(ms),
                       [this] { return stopping_ || nudged_; });
    nudged_ = false;
    return !stopping_;
}

bool DeviceWorker::Pause(std::int64_t ms) {
    std::unique_lock lock(mutex_);
    if (ms > 0 && !stopping_)
        wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
    return !stopping_;
}

bool DeviceWorker::WaitUntil(const std::function<bool()>& ready) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || ready(); });
    return !stopping_;
}

void DeviceWorker::Notify() {
    {
        // Taken so that a change made before the call is seen by the
        // condition, and the wake-up cannot fall between its check and its sleep.
        const std::lock_guard lock(mutex_);
    }
    wake_.notify_all();
}

void DeviceWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // A word that came before this job is seen by the job's own look.
            nudged_ = false;
        }
        job();
    }
}
