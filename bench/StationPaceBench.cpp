// Station mode at the pace of the devices: the real window, its hotplug
// listener and socket notifiers, over the libusb backend on the stand-in
// libusb (Qt's offscreen platform), each control transfer taking 1 ms and
// each reset 250 ms, the time a chip takes to be enumerated again
// (bench/DevicePace.h).  The chips plugged in hold the rewrite's
// configuration but for their CBUS pins, so that the reset after the
// rewrite keeps them at their address.  Timed from the plug-in (the
// stand-in's hotplug event) to the journal's line "перепрошито, в норме",
// and set against the floor at the pace the same run's calls took: each
// chip's transfers (its read, write, read-back and read once back) and its
// reset:
//   - one chip plugged in, with 1 and with 64 family chips attached when
//     the mode was turned on (a round per chip, each unplugged after, the
//     next plugged in a second later);
//   - 8 chips at once (a hub): the first plug-in to the 8th line.
// With the scans of the bus before the first write (the refreshes the
// plug-ins brought), the transfers each chip plugged in got, and those the
// chips attached got (none).
//
//   station_pace_bench [--short] [rounds]   (bench/BenchRun.h)
//
// A short run gives the calls no time, with 1 and 4 chips attached and a
// hub of 2.

#include "app/TProgram.h"
#include "bench/BenchClock.h"
#include "bench/BenchRun.h"
#include "bench/BenchUser.h"
#include "bench/BenchWindow.h"
#include "bench/DevicePace.h"
#include "bench/JournalWatch.h"
#include "device/backends/LibUsbBackend.h"
#include "device/texts/CoreTexts.h"
#include "tests/device/InsightLender.h"
#include "tests/usbstandin/FamilyChip.h"
#include "ui/TfrmMain.h"

#include <QAction>
#include <QPlainTextEdit>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using BenchClock::Clock;
using BenchClock::Median;
// From one device unplugged to the next plugged in.
constexpr std::chrono::milliseconds HandsTime{1000};

// The backend's calls passed on, with its insight; the scans of the bus
// before the first write since Restart counted: those the plug-ins brought.
class CountedScans : public InsightLender {
public:
    explicit CountedScans(LibUsbBackend& usb) : InsightLender(usb, usb) {}
    FT_STATUS FT_ListDevices(void* a, void* b, DWORD f) override {
        if (!written_)
            ++ScansBeforeWrite;
        return InsightLender::FT_ListDevices(a, b, f);
    }
    FT_STATUS FT_EE_Program(FT_HANDLE h, PFT_PROGRAM_DATA d) override {
        written_ = true;
        return InsightLender::FT_EE_Program(h, d);
    }
    void Restart() {
        ScansBeforeWrite = 0;
        written_ = false;
    }
    std::atomic<int> ScansBeforeWrite = 0;

private:
    std::atomic<bool> written_ = false;
};

using BenchWindow::RunUntil;
using BenchWindow::Settled;

std::string Serial(int n) {
    return "KV" + std::to_string(200000 + n);
}

struct Figures {
    std::vector<double> Ms, FloorMs, WorkMs;
    std::size_t ToEach = 0;   // control transfers to each chip plugged in
    std::size_t ToOthers = 0; // to the chips attached, over every round
    int BurstScans = 0;       // scans of the bus before the first write, in the last round
};

// `attached` chips when the mode is turned on; `hub` plugged in at once
// per round (1: one chip a round).
bool Measure(int attached, int hub, int rounds, bool paced, Figures& figures) {
    StandInUsb::Reset();
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / "korvel-station-pace-bench";
    std::filesystem::create_directories(root / "sys");
    std::filesystem::create_directories(root / "proc");
    for (int n = 0; n < attached; ++n)
        StandInUsb::Devices().push_back(SameDescriptorsChip(
            static_cast<std::uint8_t>(n + 1), 0xE378, "Korvel K-Link USB", Serial(n)));
    std::string error;
    auto usb = LibUsbBackend::Start(error, {(root / "sys").string(), (root / "proc").string()});
    if (usb == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    CountedScans counted(*usb);
    DevicePace pace(paced);
    bool ok = true;
    {
        // Composed as start-up does, with its listener to libusb's hotplug
        // events, which the stand-in answers.
        TProgram program(counted, {});
        TfrmMain& window = program.MainWindow();
        if (!program.ListensForChanges()) {
            std::fprintf(stderr, "the stand-in libusb reports no hotplug\n");
            return false;
        }
        BenchUser user;
        window.show();
        ok = RunUntil([&] { return Settled(window); });
        window.actAutoReburn->trigger();
        ok = ok && RunUntil([&] { return window.actAutoReburn->isChecked() && Settled(window); });
        JournalWatch journal(*window.memJournal);
        int serial = 1000;
        for (int round = 0; round < rounds && ok; ++round) {
            for (StandInUsb::Device& d : StandInUsb::Devices())
                d.Transfers.clear();
            journal.Rewritten.clear();
            pace.Restart();
            counted.Restart();
            const auto start = Clock::now();
            for (int k = 0; k < hub; ++k) {
                StandInUsb::Device chip =
                    SameDescriptorsChip(static_cast<std::uint8_t>(attached + 1 + k), 0xE378,
                                        "Korvel K-Link USB", Serial(serial));
                // A bus address of its own, as the kernel gives each device
                // plugged in.
                chip.Address = static_cast<std::uint8_t>(80 + serial++ % 40);
                StandInUsb::Plug(std::move(chip));
            }
            ok =
                RunUntil([&] { return journal.Rewritten.size() == static_cast<std::size_t>(hub); });
            if (!ok) {
                std::fprintf(stderr, "%d attached: no line \"%s\" for each chip plugged in\n",
                             attached, StationTexts::RewrittenInOrder);
                break;
            }
            figures.Ms.push_back(BenchClock::MsBetween(start, journal.Rewritten.back()));
            figures.FloorMs.push_back(pace.FloorMs(hub));
            figures.WorkMs.push_back(pace.WorkMs());
            ok = RunUntil([&] { return Settled(window); });
            for (std::size_t i = 0; i < StandInUsb::Devices().size(); ++i) {
                const std::size_t sent = StandInUsb::Devices()[i].Transfers.size();
                if (i < static_cast<std::size_t>(attached))
                    figures.ToOthers += sent;
                else
                    figures.ToEach = sent;
            }
            figures.BurstScans = counted.ScansBeforeWrite;
            // Out again, and the refresh after it, before the next round.
            while (StandInUsb::Devices().size() > static_cast<std::size_t>(attached))
                StandInUsb::Unplug(StandInUsb::Devices().size() - 1);
            ok = ok && RunUntil([&] {
                     return window.Controller().Listed().Entries.size() ==
                                static_cast<std::size_t>(attached) &&
                            Settled(window);
                 });
            // The technician's hands, from one device to the next: a bus
            // that settled, not the same burst still.
            const auto hands = Clock::now() + (paced ? HandsTime : std::chrono::milliseconds(0));
            ok = ok && RunUntil([&] { return Clock::now() >= hands; });
        }
        ok = ok && user.Messages == 0;
    }
    usb.reset();
    StandInUsb::Reset();
    std::filesystem::remove_all(root);
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    const BenchRun run = BenchRun::Parse(argc, argv, 5);
    // The offscreen platform's warnings would break up the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication application(argc, argv);

    struct Case {
        std::string Name;
        int Attached;
        int Hub;
        Figures Measured;
    };
    std::vector<Case> cases;
    if (run.Short)
        cases = {{"one chip, 1 attached", 1, 1, {}},
                 {"one chip, 4 attached", 4, 1, {}},
                 {"a hub of 2, 1 attached", 1, 2, {}}};
    else
        cases = {{"one chip, 1 attached", 1, 1, {}},
                 {"one chip, 64 attached", 64, 1, {}},
                 {"a hub of 8, 1 attached", 1, 8, {}}};
    for (Case& c : cases)
        if (!Measure(c.Attached, c.Hub, c.Hub > 1 ? std::max(1, run.Rounds / 3) : run.Rounds,
                     !run.Short, c.Measured))
            return 2;

    std::printf("\nStation mode at the devices' pace: the window, its hotplug listener and the "
                "libusb backend on the stand-in libusb, %lld ms a transfer, %lld ms a reset; "
                "from the plug-in to the line \"%s\" (median of %d; a hub: of %d):\n",
                static_cast<long long>(DevicePace::Transfer.count()),
                static_cast<long long>(DevicePace::Enumeration.count()),
                StationTexts::RewrittenInOrder, run.Rounds, std::max(1, run.Rounds / 3));
    std::printf("  %-24s %15s %10s %10s %7s %13s %17s %17s %6s\n", "", "plug-in to line",
                "its floor", "beyond it", "ratio", "work done", "transfers to each",
                "to those attached", "scans");
    for (const Case& c : cases) {
        std::vector<double> beyond, ratios;
        for (std::size_t i = 0; i < c.Measured.Ms.size(); ++i) {
            beyond.push_back(c.Measured.Ms[i] - c.Measured.FloorMs[i]);
            ratios.push_back(c.Measured.FloorMs[i] > 0 ? c.Measured.Ms[i] / c.Measured.FloorMs[i]
                                                       : 0);
        }
        std::printf("  %-24s %12.0f ms %7.0f ms %7.0f ms %7.3f %10.0f ms %17zu %17zu %6d\n",
                    c.Name.c_str(), Median(c.Measured.Ms), Median(c.Measured.FloorMs),
                    Median(beyond), Median(ratios), Median(c.Measured.WorkMs), c.Measured.ToEach,
                    c.Measured.ToOthers, c.Measured.BurstScans);
    }
    std::printf("  (its floor: %d transfers and a reset for each chip plugged in, at the pace of "
                "the round's calls; work done: the transfers and resets the chips got, as timed; "
                "scans: of the bus before the first write, the refreshes the plug-ins brought)\n",
                DevicePace::RewriteTransfers);
    if (run.Short)
        std::fputs(BenchRun::ShortNote, stdout);
    return 0;
}
