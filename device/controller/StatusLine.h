#pragma once
#include "device/rewrite/RewritePolicy.h"
#include "device/scan/DeviceEntry.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// The status bar's second panel, decided by the controller: while a device
// is written or awaited, the job, its device and its stage (with the
// seconds left of a wait); else the latest outcome, whichever road it came
// by, so that no older success stands over a later failure.  Before any
// rewrite, "Прошивок не производилось".  UTF-8.
class StatusLine {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;

    // What the panel shows at a moment.
    struct Shown {
        // While a job is under way: "Перепрошивка 2 из 5", the device's name,
        // "запись…" or "ожидание переподключения, осталось 7 с"; all empty
        // otherwise.
        std::string Job;
        std::string Device;
        std::string Stage;
        // The whole text: "<job>: <device> — <stage>", else the outcome.
        std::string Text;
        // The text whole, with the device and the time of the outcome.
        std::string Tooltip;
        // A wait's seconds are counting down: worth showing again each second.
        bool Counting = false;
    };

    // A device's rewrite starts; `position` and `count` place it in a batch.
    void Started(RewriteRoad road, const DeviceEntry& device, std::size_t position = 0,
                 std::size_t count = 1);
    // Rewritten and its port cycled: awaited until `waitEnds`.
    void Reconnecting(SteadyTime waitEnds);
    // A device's rewrite came to `succeeded`: the job under way ends.
    void Outcome(bool succeeded, const DeviceEntry& device, WallTime when);
    // A batch ended, summed up in `summary` ("Перепрошито успешно: 3 из 3").
    void BatchOutcome(const std::string& summary, std::size_t count, WallTime when);
    // The job ended without an outcome of its own (a device refused before
    // it was touched keeps the outcome shown before).
    void Ended() { job_.reset(); }
    bool UnderWay() const { return job_.has_value(); }

    Shown At(SteadyTime now) const;

private:
    struct Job {
        RewriteRoad Road = RewriteRoad::Single;
        DeviceEntry Device;
        std::size_t Position = 0;
        std::size_t Count = 1;
        std::optional<SteadyTime> WaitEnds;
    };
    std::optional<Job> job_;
    std::string outcome_;
    std::string outcomeTooltip_;
};
