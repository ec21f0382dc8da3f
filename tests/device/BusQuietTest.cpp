#include "device/controller/BusQuiet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Ms = BusQuiet::Ms;
const BusQuiet::Curve Shipped{Ms(150), Ms(1000), Ms(3000)};

// Changes at the given moments (ms from the first), each refreshed once
// due before the next: the quiet time after the last change, the refreshes
// the changes brought (each at the moment it came due), and when the last
// burst's refresh is due.
struct Played {
    Ms Quiet{};
    std::vector<Ms> Refreshes;
    Ms Due{};
};

Played Play(const std::vector<int>& changesAt) {
    BusQuiet quiet(Shipped);
    const BusQuiet::Clock::time_point start{};
    Played run;
    for (const int at : changesAt) {
        const auto now = start + Ms(at);
        if (quiet.Pending() && quiet.DueAt() <= now) {
            run.Refreshes.push_back(std::chrono::duration_cast<Ms>(quiet.DueAt() - start));
            quiet.Refreshed();
        }
        quiet.Changed(now);
    }
    run.Quiet = quiet.Quiet();
    run.Due = std::chrono::duration_cast<Ms>(quiet.DueAt() - start);
    return run;
}

std::vector<int> Every(int periodMs, int untilMs, int from = 0) {
    std::vector<int> moments;
    for (int at = from; at <= untilMs; at += periodMs)
        moments.push_back(at);
    return moments;
}

// The quiet time starts short after a change on a settled bus, grows while
// changes keep coming, to a second at most, and starts short again once
// the bus has settled; a burst is read within three seconds of its first
// change however the changes go on.
TEST(BusQuietTest, TheQuietTimeFollowsTheBus) {
    struct Case {
        const char* name;
        std::vector<int> changes;
        Ms quiet;
        std::vector<Ms> refreshes;
        Ms due;
    };
    std::vector<int> flapping = Every(100, 5000);
    std::vector<int> settledAgain = Every(100, 2000);
    settledAgain.push_back(4500);
    const Case cases[] = {
        {"one device", {0}, Ms(150), {}, Ms(150)},
        {"one device told in three words", {0, 2, 5}, Ms(155), {}, Ms(160)},
        {"a hub's sixteen devices, 10 ms apart", Every(10, 150), Ms(300), {}, Ms(450)},
        {"two devices a second apart", {0, 1000}, Ms(150), {Ms(150)}, Ms(1150)},
        // Read at the longest wait of each burst, never sooner: the quiet
        // time stays long while the flapping goes on.
        {"a device flapping every 100 ms", flapping, Ms(1000), {Ms(3000)}, Ms(6000)},
        {"the flapping over, a device plugged in later",
         settledAgain,
         Ms(150),
         {Ms(3000)},
         Ms(4650)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played run = Play(c.changes);
        EXPECT_EQ(run.Quiet, c.quiet);
        EXPECT_EQ(run.Refreshes, c.refreshes);
        EXPECT_EQ(run.Due, c.due);
    }
}

// A quiet time set to stay as it is does not grow, and the longest wait
// still bounds a burst.
TEST(BusQuietTest, AFixedQuietTimeStaysAsSet) {
    BusQuiet quiet({Ms(50), Ms(50), Ms(300)});
    const BusQuiet::Clock::time_point start{};
    for (int at = 0; at <= 200; at += 20)
        quiet.Changed(start + Ms(at));
    EXPECT_EQ(quiet.Quiet(), Ms(50));
    EXPECT_EQ(quiet.DueAt(), start + Ms(250));
    quiet.Changed(start + Ms(290));
    EXPECT_EQ(quiet.DueAt(), start + Ms(300));
    quiet.Refreshed();
    EXPECT_FALSE(quiet.Pending());
}

} // namespace
