#include "device/controller/DeviceWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Jobs run in the order posted; a nudge ends a wait early, and so does a
// stop, after which every wait returns at once.  Join waits for the job
// under way, may be called twice, and leaves a worker that still takes
// words from other threads and drops new jobs.
TEST(DeviceWorkerTest, JobsInOrderWaitsCutShortAndAJoinThatCanBeRepeated) {
    DeviceWorker worker;
    std::vector<int> order; // the worker's until it is joined
    std::atomic<int> done = 0;
    std::atomic<bool> waiting = false;
    std::atomic<bool> woke = false;
    worker.Post([&] {
        order.push_back(1);
        ++done;
    });
    worker.Post([&] {
        waiting = true;
        // Far beyond the test's patience: only the nudge ends it.
        woke = worker.Wait(60000);
        order.push_back(2);
        ++done;
    });
    while (!waiting)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    worker.Nudge();
    std::atomic<bool> ended = false;
    worker.Post([&] {
        // Ended by the stop, not by a condition that never holds.
        EXPECT_FALSE(worker.WaitUntil([] { return false; }));
        EXPECT_FALSE(worker.Wait(60000));
        ended = true;
    });
    while (done < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker.Join();
    EXPECT_TRUE(woke) << "a nudge is no stop";
    EXPECT_TRUE(ended);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    worker.Join();
    worker.Nudge();
    worker.Notify();
    bool ran = false;
    worker.Post([&] { ran = true; });
    EXPECT_FALSE(ran);
}

// A pause is ended by a stop alone: a nudge meanwhile is kept for the
// wait after it, which it ends at once.
TEST(DeviceWorkerTest, APauseOutlastsANudgeAndPassesItOn) {
    using Clock = std::chrono::steady_clock;
    DeviceWorker worker;
    std::atomic<bool> pausing = false;
    std::atomic<bool> woke = false;
    Clock::duration paused{};
    std::atomic<bool> stopped = false;
    worker.Post([&] {
        const auto start = Clock::now();
        pausing = true;
        EXPECT_TRUE(worker.Pause(50));
        paused = Clock::now() - start;
        // Far beyond the test's patience: only the nudge kept ends it.
        woke = worker.Wait(60000);
    });
    worker.Post([&] { stopped = !worker.Pause(60000); });
    while (!pausing)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker.Nudge();
    while (!woke)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker.Join();
    EXPECT_GE(paused, std::chrono::milliseconds(50));
    EXPECT_TRUE(stopped);
}

} // namespace
