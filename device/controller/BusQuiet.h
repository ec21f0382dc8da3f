#pragma once
#include <chrono>
#include <optional>

// How long the bus must stay quiet after devices were plugged in or out
// before the list is read again, as the bus behaves.  A change on a bus
// that had settled is waited out for a short while (First): one device
// plugged in, which the system tells in one word or a few within
// milliseconds.  A change that comes while the bus has not settled (within
// twice the quiet time of the one before: a hub bringing its devices one
// after another, a device that keeps dropping off and coming back) makes
// the quiet time longer by the time since that change, up to Longest.  The
// changes that await one refresh are a burst, and a burst is read at the
// latest LongestWait after its first change, however the changes go on, so
// that a device plugged in for good is listed beside a flapping one.
//
// Plain time arithmetic on the moments given: the caller keeps the clock
// and the timer.
class BusQuiet {
public:
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::milliseconds;

    struct Curve {
        Ms First;
        Ms Longest;
        Ms LongestWait;
    };

    explicit BusQuiet(Curve curve) : curve_(curve), quiet_(curve.First) {}

    const Curve& Shape() const { return curve_; }
    void SetShape(Curve curve);

    // A change at `at`; the moment the burst's refresh is due now.
    Clock::time_point Changed(Clock::time_point at);
    // Whether changes await their refresh.
    bool Pending() const { return first_.has_value(); }
    // When the burst's refresh is due; only while Pending.
    Clock::time_point DueAt() const;
    // The refresh starts: it sees every change so far, and the next one
    // starts another burst.  The quiet time stays as the changes made it.
    void Refreshed() { first_.reset(); }
    // The quiet time the latest change started.
    Ms Quiet() const { return quiet_; }

private:
    Curve curve_;
    Ms quiet_;
    std::optional<Clock::time_point> first_; // of the burst awaiting its refresh
    std::optional<Clock::time_point> last_;  // the latest change, refreshed or not
};
