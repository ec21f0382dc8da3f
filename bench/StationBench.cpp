// How soon station mode has rewritten a device plugged in: the real window
// on the simulated bus (Qt's offscreen platform), with 8 family devices
// attached when the mode is turned on.  Timed from the moment the bus tells
// the window of the device to the moment the journal's line for it reads
// "перепрошито, в норме", for
//   - one device plugged in (a round per device, each unplugged after);
//   - 16 devices plugged in one after another, each once the journal has
//     the line of the one before, as a technician works at a station;
//   - 16 devices plugged in at once (a hub), all queued by one refresh.
// Each case runs with the program's own quiet time and with none, which
// leaves the window's own work.  With the quiet time each device is
// plugged in a second after the word before it, as a technician's hands
// take; that second is left out of the 16's total.  The devices come back from
// their port cycle within it, as the demo's do, so no wait for a return is
// in the figures.  The bus is touched only on the window's worker, as the
// window's own device calls are: the devices are plugged in there.
//
//   station_bench [--short] [rounds]   (bench/BenchRun.h)
//
// A short run plugs in 2 devices where the full one plugs in 16, and only
// with no quiet time.

#include "bench/BenchClock.h"
#include "bench/BenchProgram.h"
#include "bench/BenchRun.h"
#include "bench/BenchWindow.h"
#include "bench/JournalWatch.h"
#include "device/backends/DemoBus.h"
#include "device/backends/SimulatedBus.h"
#include "device/texts/CoreTexts.h"
#include "ui/TfrmMain.h"
#include "ui/WindowTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using BenchClock::Clock;
using BenchClock::Median;
using BenchClock::MsBetween;
constexpr int Attached = 8;
constexpr int Arriving = 16;

SimulatedDevice Production(const std::string& serial) {
    return MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", serial);
}

// Passes the bus's word on to the window, noting when it told of each
// device plugged in.  The bus speaks on the window's worker; Told is read
// once the window has shown what followed.
class ArrivalWatch : public DeviceChangeSink {
public:
    explicit ArrivalWatch(TfrmMain& window) : window_(window) {}
    void DevicesMayHaveChanged() override {
        if (plugging_)
            Told.push_back(Clock::now());
        window_.Controller().DevicesMayHaveChanged();
    }
    // Plugs `devices` in one after another, at once, on the worker in its
    // turn.
    void Plug(SimulatedBus& bus, std::vector<SimulatedDevice> devices) {
        window_.Controller().RunOnWorker([this, &bus, devices = std::move(devices)]() mutable {
            for (SimulatedDevice& device : devices) {
                plugging_ = true;
                bus.Plug(bus.Size(), std::move(device));
                plugging_ = false;
            }
        });
    }
    std::vector<Clock::time_point> Told;

private:
    TfrmMain& window_;
    bool plugging_ = false;
};

using BenchWindow::RunUntil;
using BenchWindow::Settled;

// Turns the mode on as the user does, answering its question with
// "Включить"; false when it did not come on.
bool TurnOn(TfrmMain& window) {
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            for (QAbstractButton* b : box->buttons())
                if (b->text() == WindowText(MainTexts::TurnOn))
                    b->click();
    });
    answer.start(5);
    window.actAutoReburn->trigger();
    return RunUntil([&] { return window.actAutoReburn->isChecked(); });
}

struct Figures {
    double Single = 0;        // one device: its word to its line, median
    double OneByOne = 0;      // 16, one after another: each one's word to its line, median
    double OneByOneTotal = 0; // the first word to the 16th line
    double QueuedTotal = 0;   // 16 at once: the first word to the 16th line
    int QuietMs = 0;
};

// One window, one bus, the mode on; every case of one quiet time.
bool Measure(int quietMs, int rounds, std::size_t arriving, Figures& figures) {
    SimulatedBus bus;
    for (int n = 0; n < Attached; ++n)
        bus.Add(Production("ATTACH0" + std::to_string(n)));
    TProgram program(bus, BenchParts());
    TfrmMain& window = program.MainWindow();
    ArrivalWatch arrivals(window);
    bus.SetChangeSink(&arrivals);
    window.show();
    if (quietMs >= 0)
        window.Controller().SetQuietMs(quietMs);
    const int quiet = static_cast<int>(window.Controller().QuietMs());
    figures.QuietMs = quiet;
    // With the program's quiet time, each device comes a second after the
    // word before it, as a technician's hands take: a device plugged in
    // sooner belongs to a burst on a bus that has not settled, and waits
    // the quiet time that grows while it lasts.
    const auto hands = quietMs < 0 ? std::chrono::milliseconds(1000) : std::chrono::milliseconds(0);
    const auto waitHands = [&hands] {
        const auto until = Clock::now() + hands;
        return RunUntil([&] { return Clock::now() >= until; });
    };
    bool ok = RunUntil([&] { return Settled(window); }) && TurnOn(window);
    JournalWatch journal(*window.memJournal);
    int serial = 0;
    auto next = [&] { return Production("ARRIV" + std::to_string(100 + serial++)); };
    // Unplugs the devices plugged in since `from` and lets the refresh
    // that follows run, so that each case starts on the same bus.
    auto unplugFrom = [&](std::size_t from) {
        window.Controller().RunOnWorker([&bus, from] {
            while (bus.Size() > from)
                bus.Unplug(bus.Size() - 1);
        });
        return RunUntil([&] { return Settled(window); });
    };

    std::vector<double> single;
    for (int round = 0; round < rounds && ok; ++round) {
        arrivals.Told.clear();
        journal.Rewritten.clear();
        ok = waitHands();
        arrivals.Plug(bus, {next()});
        ok = RunUntil([&] { return journal.Rewritten.size() == 1; });
        if (ok)
            single.push_back(MsBetween(arrivals.Told.at(0), journal.Rewritten[0]));
        ok = ok && unplugFrom(Attached);
    }

    arrivals.Told.clear();
    journal.Rewritten.clear();
    std::vector<double> each;
    for (std::size_t k = 0; k < arriving && ok; ++k) {
        ok = waitHands();
        arrivals.Plug(bus, {next()});
        ok = RunUntil([&] { return journal.Rewritten.size() == k + 1; });
        if (ok)
            each.push_back(MsBetween(arrivals.Told.at(k), journal.Rewritten[k]));
    }
    if (ok)
        figures.OneByOneTotal =
            MsBetween(arrivals.Told.front(), journal.Rewritten.back()) -
            static_cast<double>(hands.count()) * static_cast<double>(arriving - 1);
    ok = ok && unplugFrom(Attached);

    arrivals.Told.clear();
    journal.Rewritten.clear();
    ok = ok && waitHands();
    std::vector<SimulatedDevice> hub;
    for (std::size_t k = 0; k < arriving; ++k)
        hub.push_back(next());
    if (ok)
        arrivals.Plug(bus, std::move(hub));
    ok = ok && RunUntil([&] { return journal.Rewritten.size() == arriving; });
    if (ok)
        figures.QueuedTotal = MsBetween(arrivals.Told.front(), journal.Rewritten.back());
    // The refresh after the last rewrite, before the bus goes.
    ok = ok && RunUntil([&] { return Settled(window); });
    bus.SetChangeSink(nullptr);
    figures.Single = Median(single);
    figures.OneByOne = Median(each);
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    const BenchRun run = BenchRun::Parse(argc, argv, 5);
    const int rounds = run.Rounds;
    // The offscreen platform's warnings would break up the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication application(argc, argv);

    // A short run plugs in a few devices, with no quiet time to wait.
    const std::size_t arriving = run.Short ? 2 : Arriving;
    Figures shipped, none;
    if ((!run.Short && !Measure(-1, rounds, arriving, shipped)) ||
        !Measure(0, rounds, arriving, none)) {
        std::fprintf(stderr, "a device plugged in did not get its line \"%s\"\n",
                     StationTexts::RewrittenInOrder);
        return 2;
    }
    std::printf("\nStation mode, the window on the simulated bus with %d family devices attached, "
                "from the bus's word of a device to its line \"%s\" (single: median of %d):\n",
                Attached, StationTexts::RewrittenInOrder, rounds);
    const std::string quiet = "quiet time " + std::to_string(shipped.QuietMs) + " ms";
    std::printf("  %-58s %14s %14s\n", "", run.Short ? "(not run)" : quiet.c_str(),
                "no quiet time");
    const auto line = [&](const std::string& what, double Figures::*figure) {
        std::printf("  %-58s %11.1f ms %11.1f ms\n", what.c_str(), shipped.*figure, none.*figure);
    };
    const std::string n = std::to_string(arriving);
    line("one device", &Figures::Single);
    line(n + " one after another, each device (median)", &Figures::OneByOne);
    line(n + " one after another, first word to the last line", &Figures::OneByOneTotal);
    line(n + " at once, first word to the last line", &Figures::QueuedTotal);
    std::printf("  (with the quiet time each device plugged in a second after the word before it, "
                "that second left out of the total)\n");
    if (run.Short)
        std::fputs(BenchRun::ShortNote, stdout);
    return 0;
}
