// The core's memory over a long station run: the controller and its worker
// on the simulated bus with station mode on, a device plugged in, rewritten
// and journalled, then unplugged, again and again, each with a serial
// number of its own, as at a service station.  The heap in use (glibc's
// mallinfo2) is taken after a warm-up that fills every bounded log and
// list, and again after the run; the journal's lines, which are kept for
// the user, are set apart (measured as a copy of the journal costs), and
// what is left, per plug-in, is what the core keeps for every device it
// ever saw.  The quiet time is 0, so that the run takes seconds.
//
//   station_memory_bench [--short] [plug-ins]   (bench/BenchRun.h)
//
// A short run plugs in 200 devices after a warm-up of 200.

#include "bench/BenchClock.h"
#include "bench/BenchRun.h"
#include "device/backends/DemoBus.h"
#include "device/backends/SimulatedBus.h"
#include "device/station/Journal.h"
#include "tests/device/OwnerLoop.h"

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int Attached = 8;
constexpr int WarmUp = 4000;

// In the heap's arenas and in blocks of their own (large ones).
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What the journal's lines take on the heap: each allocation of theirs, as
// the heap counts it (what it can be used for, and the size word before it).
std::size_t JournalBytes(const Journal& journal) {
    const auto chunk = [](const void* p) {
        return malloc_usable_size(const_cast<void*>(p)) + sizeof(std::size_t);
    };
    const auto& lines = journal.Lines();
    std::size_t bytes = lines.capacity() > 0 ? chunk(lines.data()) : 0;
    for (const Journal::Line& line : lines)
        // A text short enough for the string itself has no allocation.
        if (line.Text.capacity() > std::string().capacity())
            bytes += chunk(line.Text.data());
    return bytes;
}

std::string Serial(int n) {
    return "KV" + std::to_string(100000 + n % 900000);
}

} // namespace

int main(int argc, char* argv[]) {
    const BenchRun run = BenchRun::Parse(argc, argv, 100000);
    const int warmUp = run.Short ? 200 : WarmUp;
    const int plugIns = run.Short ? 200 : run.Rounds;

    // On the heap: the worker's jobs name it.
    const auto owned = std::make_unique<SimulatedBus>();
    SimulatedBus& bus = *owned;
    for (int n = 0; n < Attached; ++n)
        bus.Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", Serial(n)));
    OwnerLoop owner{std::chrono::seconds(120)};
    DeviceController controller(bus, owner.Poster(), owner.DelayedPoster());
    bus.SetChangeSink(&controller);
    controller.SetQuietMs(0);
    controller.Refresh();
    controller.TurnStationOn();
    const auto idle = [&] { return !controller.Busy() && !controller.BusChangePending(); };
    if (!owner.RunUntil(idle))
        return 2;
    const SimulatedDevice arrival =
        MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", Serial(0));
    int serial = Attached;
    // One device plugged in, its line awaited, unplugged, the list
    // refreshed.
    const auto plugIn = [&] {
        const std::size_t lines = controller.StationJournal().Lines().size();
        SimulatedDevice device = arrival;
        device.Eeprom =
            MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", Serial(serial++))
                .Eeprom;
        controller.RunOnWorker([bus = owned.get(), device] { bus->Plug(bus->Size(), device); });
        if (!owner.RunUntil(
                [&] { return controller.StationJournal().Lines().size() > lines && idle(); }))
            return false;
        controller.RunOnWorker([bus = owned.get()] { bus->Unplug(bus->Size() - 1); });
        return owner.RunUntil(
            [&] { return controller.Listed().Entries.size() == Attached && idle(); });
    };
    for (int n = 0; n < warmUp; ++n)
        if (!plugIn()) {
            std::fprintf(stderr, "a device plugged in in the warm-up got no line\n");
            return 2;
        }
    const std::size_t journalBefore = JournalBytes(controller.StationJournal());
    const std::size_t heapBefore = HeapInUse();
    const auto start = BenchClock::Clock::now();
    for (int n = 0; n < plugIns; ++n)
        if (!plugIn()) {
            std::fprintf(stderr, "a device plugged in got no line\n");
            return 2;
        }
    const double seconds = BenchClock::MsSince(start) / 1000;
    const std::size_t heapAfter = HeapInUse();
    const std::size_t journalAfter = JournalBytes(controller.StationJournal());
    const std::size_t lines = controller.StationJournal().Lines().size();
    controller.Shutdown();
    bus.SetChangeSink(nullptr);

    const double heapGrowth = static_cast<double>(heapAfter) - static_cast<double>(heapBefore);
    const double journalGrowth =
        static_cast<double>(journalAfter) - static_cast<double>(journalBefore);
    std::printf("\nThe core's heap over a station run on the simulated bus, %d attached: %d "
                "plug-ins after a warm-up of %d (%.1f s, %zu journal lines in all):\n",
                Attached, plugIns, warmUp, seconds, lines);
    std::printf("  %-40s %14.0f bytes %10.1f bytes a plug-in\n", "heap in use, grown by",
                heapGrowth, heapGrowth / plugIns);
    std::printf("  %-40s %14.0f bytes %10.1f bytes a plug-in\n", "of which the journal's lines",
                journalGrowth, journalGrowth / plugIns);
    std::printf("  %-40s %14.0f bytes %10.1f bytes a plug-in\n", "the core besides them",
                heapGrowth - journalGrowth, (heapGrowth - journalGrowth) / plugIns);
    if (run.Short)
        std::fputs(BenchRun::ShortNote, stdout);
    return 0;
}
