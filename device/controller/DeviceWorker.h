#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The one thread that talks to the backend.  Jobs run on it one at a time,
// in the order they were posted, so no two device calls ever overlap and a
// backend needs no locking of its own.  A job that waits (for a device to
// come back from its port cycle) waits here, through Wait, so that a word
// from a watcher or a stop cuts the wait short.
class DeviceWorker {
public:
    using Job = std::function<void()>;

    DeviceWorker();
    // Stops (Stop), runs the jobs posted so far to their end, their waits
    // returning at once, and joins the thread.
    ~DeviceWorker();
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    // Any thread.
    void Post(Job job);
    // Ends any wait under way now, and the next one at once: devices may
    // have been plugged in or out, worth a look.  Any thread.
    void Nudge();
    // From here on every wait returns at once and no job is taken any more;
    // the jobs already posted run on to their end, so that whoever posted
    // one hears that it ended.  Any thread.
    void Stop();
    bool Stopping() const;
    // Stops, and returns once the jobs posted so far have run to their end
    // (their waits returning at once) and the thread has ended.  The worker
    // still takes words (Nudge, Notify) afterwards, and drops them.  Not on
    // the worker.
    void Join();

    // On the worker only: sleeps up to `ms`, or less when nudged or
    // stopped.  False once stopping.
    bool Wait(std::int64_t ms);
    // On the worker only: sleeps `ms`, less only when stopped; a nudge
    // meanwhile is kept, and ends the next Wait at once.  False once
    // stopping.
    bool Pause(std::int64_t ms);
    // On the worker only: sleeps until `ready` holds (checked under the
    // worker's lock whenever Notify is called) or stopping.  False once
    // stopping.
    bool WaitUntil(const std::function<bool()>& ready);
    // Wakes WaitUntil to look at its condition again.  Any thread.
    void Notify();

    bool OnWorker() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    bool nudged_ = false;
    std::mutex joinMutex_;
    std::thread thread_;
};
