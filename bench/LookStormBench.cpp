// The looks for a device after its rewrite's port cycle while the bus is
// told of a change every half millisecond (a storm of device-change words,
// as a misbehaving hub or driver can send), against a quiet bus: the
// controller and its worker on the simulated bus with 21 family devices,
// F9 on one of them, which is back 4 s after its cycle.  Counted from the
// cycle until the device is back: the looks (each a count of the bus and
// the reads of whatever it does not know where it is), and the EEPROM
// reads they made, seen as the vendor's library shows the bus (no places:
// every look reads every device) and as a backend that tells places
// shows it (a look reads only what is not at a known place).
//
//   look_storm_bench [--short] [rounds]   (bench/BenchRun.h)
//
// A short run has the device back 300 ms after its cycle.

#include "bench/BenchClock.h"
#include "bench/BenchRun.h"
#include "device/backends/DemoBus.h"
#include "device/backends/SimulatedBus.h"
#include "tests/device/InsightLender.h"
#include "tests/device/OwnerLoop.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using BenchClock::Clock;
using BenchClock::Median;
constexpr int FamilyDevices = 21;
constexpr int Chosen = 10;
constexpr auto StormEvery = std::chrono::microseconds(500);

// The bus's calls, the looks after the cycle counted; the chosen device
// comes back once `awayFor` has passed since its cycle, at the look after
// that.  On the worker.
class CountedLooks : public LibraryView {
public:
    CountedLooks(SimulatedBus& bus, std::chrono::milliseconds awayFor)
        : LibraryView(bus), bus_(bus), awayFor_(awayFor) {}
    FT_STATUS FT_ListDevices(void* a, void* b, DWORD f) override {
        if (counting_) {
            if (Back) {
                counting_ = false; // the refresh after the rewrite
            } else {
                ++Looks;
                if (Clock::now() - cycled_ >= awayFor_) {
                    away_->ReturnsAfterCycle = true;
                    AwayMs = BenchClock::MsSince(cycled_);
                    Back = true;
                }
            }
        }
        return LibraryView::FT_ListDevices(a, b, f);
    }
    FT_STATUS FT_EE_Read(FT_HANDLE h, PFT_PROGRAM_DATA d) override {
        if (counting_)
            ++Reads;
        return LibraryView::FT_EE_Read(h, d);
    }
    FT_STATUS FT_CyclePort(FT_HANDLE h) override {
        // The device object goes away with the cycle and comes back as it is.
        away_ = &bus_.Device(Chosen);
        away_->ReturnsAfterCycle = false;
        cycled_ = Clock::now();
        counting_ = true;
        return LibraryView::FT_CyclePort(h);
    }

    std::atomic<bool> Back = false;
    std::atomic<int> Looks = 0;
    std::atomic<int> Reads = 0;
    std::atomic<double> AwayMs = 0;

private:
    SimulatedBus& bus_;
    std::chrono::milliseconds awayFor_;
    SimulatedDevice* away_ = nullptr;
    Clock::time_point cycled_;
    bool counting_ = false;
};

// As CountedLooks, with the bus's insight lent: places told.
class CountedLooksWithPlaces : public CountedLooks, public InsightForward {
public:
    CountedLooksWithPlaces(SimulatedBus& bus, std::chrono::milliseconds awayFor)
        : CountedLooks(bus, awayFor), InsightForward(bus) {}
};

struct Figures {
    std::vector<double> Looks, LooksPerSecond, Reads, AwayMs;
};

bool Measure(bool places, bool storm, int rounds, std::chrono::milliseconds awayFor,
             Figures& figures) {
    for (int round = 0; round < rounds; ++round) {
        SimulatedBus bus;
        for (int n = 0; n < FamilyDevices; ++n)
            bus.Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB",
                                        "KV" + std::to_string(300000 + n)));
        std::unique_ptr<CountedLooks> counted =
            places ? std::make_unique<CountedLooksWithPlaces>(bus, awayFor)
                   : std::make_unique<CountedLooks>(bus, awayFor);
        OwnerLoop owner{std::chrono::seconds(120)};
        DeviceController controller(*counted, owner.Poster(), owner.DelayedPoster());
        controller.Refresh();
        if (!owner.RunUntil([&] { return !controller.Busy(); }))
            return false;
        const DeviceId chosen = controller.Listed().Entries.at(Chosen).Id;
        std::atomic<bool> storming = storm;
        std::thread words([&] {
            while (storming) {
                controller.DevicesMayHaveChanged();
                std::this_thread::sleep_for(StormEvery);
            }
        });
        controller.Rewrite(chosen);
        const bool done = owner.RunUntil([&] { return !controller.Busy() && counted->Back; });
        storming = false;
        words.join();
        controller.Shutdown();
        const DeviceRecord* record = controller.Account().Record(chosen);
        if (!done || record == nullptr || !record->LastRewrite || record->LastRewrite->Failed() ||
            !record->LastRewrite->Back) {
            std::fprintf(stderr, "the device did not come back in order\n");
            return false;
        }
        const double seconds = counted->AwayMs / 1000;
        figures.Looks.push_back(counted->Looks);
        figures.LooksPerSecond.push_back(counted->Looks / seconds);
        figures.Reads.push_back(counted->Reads);
        figures.AwayMs.push_back(counted->AwayMs);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    const BenchRun run = BenchRun::Parse(argc, argv, 3);
    const std::chrono::milliseconds awayFor(run.Short ? 300 : 4000);
    struct Case {
        const char* Name;
        bool Places;
        bool Storm;
        Figures Measured;
    };
    Case cases[] = {
        {"the library's view, a word every 0.5 ms", false, true, {}},
        {"the library's view, a quiet bus", false, false, {}},
        {"places told, a word every 0.5 ms", true, true, {}},
        {"places told, a quiet bus", true, false, {}},
    };
    for (Case& c : cases)
        if (!Measure(c.Places, c.Storm, run.Rounds, awayFor, c.Measured))
            return 2;
    std::printf("\nLooks for a device after its port cycle, back %lld ms after it, the controller "
                "on the simulated bus with %d family devices (median of %d):\n",
                static_cast<long long>(awayFor.count()), FamilyDevices, run.Rounds);
    std::printf("  %-44s %8s %12s %14s\n", "", "looks", "looks a s", "EEPROM reads");
    for (const Case& c : cases)
        std::printf("  %-44s %8.0f %12.1f %14.0f\n", c.Name, Median(c.Measured.Looks),
                    Median(c.Measured.LooksPerSecond), Median(c.Measured.Reads));
    std::printf("  (from the cycle to the look that found the device back, that look "
                "included; the reads include the device's own once it is back)\n");
    if (run.Short)
        std::fputs(BenchRun::ShortNote, stdout);
    return 0;
}
