// How long the main window goes without answering while slow devices are
// rewritten: the real window on the simulated bus (Qt's offscreen
// platform), each device's EEPROM read or written at 5 ms a word (five
// times the millisecond a transfer takes on real USB), so that a read or a
// write of its image takes 320 ms.  Each device rewritten needs the
// rewrite, comes back from its port cycle at the window's look half a second
// after it, and the list is refreshed.
// A 1 ms timer on the GUI thread ticks whenever the window's event loop
// runs; the longest time between two ticks, from the command until the
// window's controller is idle again and the quiet time that the bus's words
// of the port cycle started has run out, is the longest the window did not
// answer.  Measured for
//   - F9 on one of 4 family devices;
//   - the 4 as a batch: Ctrl+A, F9, "Перепрошить" in the confirmation, the
//     report read and closed;
//   - station mode, one device plugged in among the 4 attached when it was
//     turned on, until its journal line and the refresh after it.
//
//   stall_bench [--short] [rounds]   (bench/BenchRun.h)
//
// A short run takes the chips' words at once and the window's quiet time
// as 0.

#include "bench/BenchClock.h"
#include "bench/BenchProgram.h"
#include "bench/BenchRun.h"
#include "bench/BenchUser.h"
#include "bench/BenchWindow.h"
#include "device/account/RowState.h"
#include "device/backends/DemoBus.h"
#include "device/backends/SimulatedBus.h"
#include "device/texts/CoreTexts.h"
#include "tests/device/InsightLender.h"
#include "ui/TDeviceListModel.h"
#include "ui/TfrmBatchConfirm.h"
#include "ui/TfrmBatchReport.h"
#include "ui/TfrmMain.h"
#include "ui/WindowTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace {

using BenchClock::Median;
constexpr int FamilyDevices = 4;
constexpr int Chosen = 1;
constexpr int ImageWords = 64;
constexpr auto SlowWordTime = std::chrono::milliseconds(5);

SimulatedDevice Production(const std::string& serial) {
    SimulatedDevice device =
        MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", serial);
    // Listed again at the window's look half a second after the cycle (its
    // first is at once, and the word of the device leaving brings a second
    // one at once), so that the wait for it has to wait.
    device.AwayForCounts = 3;
    return device;
}

std::string AttachedSerial(int n) {
    return "KV00020" + std::to_string(n);
}

// The bus's calls at a slow chip's pace: each EEPROM word takes WordTime,
// on whatever thread asks for it.  Calls made on the GUI thread are
// counted, since each would hold up the window for as long.
class SlowChips : public InsightLender {
public:
    SlowChips(SimulatedBus& bus, std::chrono::milliseconds wordTime)
        : InsightLender(bus, bus), wordTime_(wordTime), gui_(std::this_thread::get_id()) {}
    FT_STATUS FT_ListDevices(void* a, void* b, DWORD f) override {
        Note();
        return InsightLender::FT_ListDevices(a, b, f);
    }
    FT_STATUS FT_Open(int n, FT_HANDLE* h) override {
        Note();
        return InsightLender::FT_Open(n, h);
    }
    FT_STATUS FT_EE_Read(FT_HANDLE h, PFT_PROGRAM_DATA d) override {
        Note();
        Transfer();
        return InsightLender::FT_EE_Read(h, d);
    }
    FT_STATUS FT_EE_Program(FT_HANDLE h, PFT_PROGRAM_DATA d) override {
        Note();
        Transfer();
        return InsightLender::FT_EE_Program(h, d);
    }
    FT_STATUS FT_Close(FT_HANDLE h) override {
        Note();
        return InsightLender::FT_Close(h);
    }
    FT_STATUS FT_CyclePort(FT_HANDLE h) override {
        Note();
        return InsightLender::FT_CyclePort(h);
    }
    std::atomic<int> GuiThreadCalls = 0;

private:
    void Note() {
        if (std::this_thread::get_id() == gui_)
            ++GuiThreadCalls;
    }
    // One word at a time, as the chip's transfers go.
    void Transfer() const {
        if (wordTime_.count() == 0)
            return;
        for (int w = 0; w < ImageWords; ++w)
            std::this_thread::sleep_for(wordTime_);
    }

    std::chrono::milliseconds wordTime_;
    std::thread::id gui_;
};

// Ticks every millisecond the GUI thread's loop lets it, and keeps the
// longest time between two ticks since Restart, with the CPU time the GUI
// thread itself used in it: on a busy machine a stall may be the thread
// waiting for a core rather than the window's own work.
class StallWatch {
public:
    StallWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 cpu = ThreadCpuNs();
            if (now - last_ > longest_) {
                longest_ = now - last_;
                longestCpu_ = cpu - lastCpu_;
            }
            mostCpu_ = std::max(mostCpu_, cpu - lastCpu_);
            last_ = now;
            lastCpu_ = cpu;
        });
        clock_.start();
        timer_.start();
    }
    // From now on; what runs right after, until the loop's next tick, is in
    // the first gap.
    void Restart() {
        last_ = clock_.nsecsElapsed();
        lastCpu_ = ThreadCpuNs();
        longest_ = 0;
        longestCpu_ = 0;
        mostCpu_ = 0;
    }
    double LongestMs() const { return static_cast<double>(longest_) / 1e6; }
    double LongestCpuMs() const { return static_cast<double>(longestCpu_) / 1e6; }
    // The most CPU time the GUI thread used between two ticks: the window's
    // longest piece of work, whatever the machine's load.
    double MostCpuMs() const { return static_cast<double>(mostCpu_) / 1e6; }
    double NowMs() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }

private:
    static qint64 ThreadCpuNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 lastCpu_ = 0;
    qint64 longest_ = 0;
    qint64 longestCpu_ = 0;
    qint64 mostCpu_ = 0;
};

// Runs the event loop until `done`, sleeping between events, so that the
// loop itself adds nothing to the window's stalls; false after 60 s.
bool RunUntil(const std::function<bool()>& done) {
    return BenchWindow::RunUntil(done, std::chrono::seconds(60), true);
}

using BenchWindow::Settled;

struct Run {
    double LongestMs = 0;
    double LongestCpuMs = 0;
    double MostCpuMs = 0;
    double TotalMs = 0;
};

struct Case {
    const char* Name;
    std::vector<Run> Runs;
};

// The longest stall from `command` until `done` and the window settled.
bool Measure(StallWatch& watch, TfrmMain& window, const std::function<void()>& command,
             const std::function<bool()>& done, Case& into) {
    const double start = watch.NowMs();
    watch.Restart();
    command();
    if (!RunUntil([&] { return done() && Settled(window); }))
        return false;
    into.Runs.push_back(
        {watch.LongestMs(), watch.LongestCpuMs(), watch.MostCpuMs(), watch.NowMs() - start});
    return true;
}

// What a row shows, as the core tells it.
int KindAt(const QTreeView& list, int row) {
    return list.model()->index(row, 0).data(TDeviceListModel::RowKindRole).toInt();
}

bool AllRows(const QTreeView& list, RowState::Kind state) {
    for (int i = 0; i < list.model()->rowCount(); ++i)
        if (KindAt(list, i) != static_cast<int>(state))
            return false;
    return list.model()->rowCount() > 0;
}

int JournalLines(TfrmMain& window) {
    return static_cast<int>(window.Controller().StationJournal().Lines().size());
}

} // namespace

int main(int argc, char* argv[]) {
    const BenchRun run = BenchRun::Parse(argc, argv, 5);
    const int rounds = run.Rounds;
    // The offscreen platform's warnings would break up the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication application(argc, argv);

    SimulatedBus bus;
    for (int n = 0; n < FamilyDevices; ++n)
        bus.Add(Production(AttachedSerial(n)));
    SlowChips slow(bus, run.Short ? std::chrono::milliseconds(0) : SlowWordTime);
    Case single{"F9, one device", {}};
    Case batch{"batch of 4: Ctrl+A, F9, confirmed, report closed", {}};
    Case station{"station mode, one device plugged in, to its journal line", {}};
    int status = 0;
    int guiThreadCalls = 0;
    {
        TProgram program(slow, BenchParts());
        TfrmMain& window = program.MainWindow();
        bus.SetChangeSink(&window.Controller());
        BenchUser user;
        StallWatch watch;
        if (run.Short)
            window.Controller().SetQuietMs(0);
        window.show();
        QTreeView& list = *window.lvDevices;
        const RowState::Kind inOrder = RowState::Kind::InOrder;
        // The devices as they left production, listed so: only the worker
        // touches the bus once the window runs.
        const auto freshDevices = [&] {
            window.Controller().RunOnWorker([&] {
                for (int n = 0; n < FamilyDevices; ++n) {
                    SimulatedDevice& device = bus.Device(static_cast<std::size_t>(n));
                    device.Eeprom = Production(AttachedSerial(n)).Eeprom;
                    device.Running = device.Eeprom;
                }
            });
            window.actRefresh->trigger();
            return RunUntil([&] { return Settled(window); }) &&
                   list.model()->rowCount() == FamilyDevices;
        };
        if (!RunUntil([&] { return Settled(window); }) ||
            list.model()->rowCount() != FamilyDevices) {
            std::fprintf(stderr, "the first scan did not list the devices\n");
            return 1;
        }

        for (int round = 0; round < rounds && status == 0; ++round) {
            if (!freshDevices()) {
                status = 2;
                break;
            }
            list.setCurrentIndex(list.model()->index(Chosen, 0));
            window.pnlStatus1->clear();
            if (!Measure(
                    watch, window, [&] { window.actReburnDevice->trigger(); },
                    [&] {
                        return window.pnlStatus1->text() ==
                               QString::fromUtf8(StatusTexts::Rewritten);
                    },
                    single) ||
                KindAt(list, Chosen) != static_cast<int>(inOrder)) {
                std::fprintf(stderr, "F9: the device did not come back in order\n");
                status = 2;
            }
        }

        for (int round = 0; round < rounds && status == 0; ++round) {
            if (!freshDevices()) {
                status = 2;
                break;
            }
            const int closed = user.ReportsClosed;
            if (!Measure(
                    watch, window,
                    [&] {
                        list.selectAll(); // Ctrl+A
                        window.actReburnDevice->trigger();
                    },
                    [&] { return user.ReportsClosed > closed; }, batch) ||
                !AllRows(list, inOrder)) {
                std::fprintf(stderr, "the batch did not bring every device back in order\n");
                status = 2;
            }
        }

        if (status == 0) {
            window.actAutoReburn->trigger();
            if (!RunUntil([&] { return window.actAutoReburn->isChecked() && Settled(window); }))
                status = 2;
        }
        for (int round = 0; round < rounds && status == 0; ++round) {
            const int lines = JournalLines(window);
            const std::string serial = "KV0003" + std::to_string(10 + round);
            if (!Measure(
                    watch, window,
                    [&] {
                        window.Controller().RunOnWorker(
                            [&] { bus.Plug(bus.Size(), Production(serial)); });
                    },
                    [&] { return JournalLines(window) > lines; }, station) ||
                !window.memJournal->toPlainText().endsWith(
                    QString::fromUtf8(StationTexts::RewrittenInOrder))) {
                std::fprintf(stderr, "station mode: no line \"%s\" for the device plugged in\n",
                             StationTexts::RewrittenInOrder);
                status = 2;
                break;
            }
            // Out again, and the refresh after it, before the next round.
            window.Controller().RunOnWorker([&] { bus.Unplug(bus.Size() - 1); });
            if (!RunUntil([&] { return Settled(window); }))
                status = 2;
        }
        if (user.Messages > 0)
            status = 2;
        bus.SetChangeSink(nullptr);
        guiThreadCalls = slow.GuiThreadCalls;
    }
    if (status != 0)
        return status;

    std::printf("\nThe window's longest stall while devices whose EEPROM takes %d ms a word are "
                "rewritten, awaited after their port cycle and the list refreshed, the window on "
                "the simulated bus with %d family devices (%d runs each):\n",
                run.Short ? 0 : static_cast<int>(SlowWordTime.count()), FamilyDevices, rounds);
    std::printf("  %-58s %13s %13s %13s %13s %15s\n", "", "median stall", "longest stall",
                "its GUI CPU", "most GUI CPU", "command to idle");
    for (const Case* c : {&single, &batch, &station}) {
        std::vector<double> longest, total;
        double mostCpu = 0;
        for (const Run& r : c->Runs) {
            longest.push_back(r.LongestMs);
            total.push_back(r.TotalMs);
            mostCpu = std::max(mostCpu, r.MostCpuMs);
        }
        const Run& worst =
            *std::max_element(c->Runs.begin(), c->Runs.end(),
                              [](const Run& a, const Run& b) { return a.LongestMs < b.LongestMs; });
        std::printf("  %-58s %10.1f ms %10.1f ms %10.1f ms %10.1f ms %13.2f s\n", c->Name,
                    Median(longest), worst.LongestMs, worst.LongestCpuMs, mostCpu,
                    Median(total) / 1000);
    }
    std::printf("  (its GUI CPU: the GUI thread's own CPU time within the longest stall; most GUI "
                "CPU: the most it used between two ticks in any run)\n");
    std::printf("  device calls made on the GUI thread: %d\n", guiThreadCalls);
    if (run.Short)
        std::fputs(BenchRun::ShortNote, stdout);
    return 0;
}
