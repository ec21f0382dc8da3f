// F9 and a batch at the pace of the devices: the real window over the libusb
// backend on the stand-in libusb (Qt's offscreen platform), each control
// transfer taking 1 ms and each reset 250 ms, the time a chip takes to be
// enumerated again (bench/DevicePace.h).  Every family chip on the bus holds
// the rewrite's configuration but for its CBUS pins, which no descriptor
// shows, so that the reset after its rewrite keeps it at its address and
// the backend can tell the reset is over.  Timed from the command until the
// refresh after it has listed the bus, and set against the floor at the
// pace the same run's calls took: each chosen chip's transfers (its read,
// write, read-back and read once back) and its reset:
//   - F9 on one chip among 1, 16 and 64, with the transfers every other
//     chip got meanwhile (none: the refreshes do not read them again);
//   - a batch of 16: Ctrl+A, F9, "Перепрошить", the report closed.
//
//   return_pace_bench [--short] [rounds]   (bench/BenchRun.h)
//
// A short run gives the calls no time, on 1 and 4 chips and a batch of 4.

#include "bench/BenchClock.h"
#include "bench/BenchProgram.h"
#include "bench/BenchRun.h"
#include "bench/BenchUser.h"
#include "bench/BenchWindow.h"
#include "bench/DevicePace.h"
#include "device/account/RowState.h"
#include "device/backends/LibUsbBackend.h"
#include "device/texts/CoreTexts.h"
#include "tests/usbstandin/FamilyChip.h"
#include "ui/TDeviceListModel.h"
#include "ui/TfrmMain.h"

#include <QAction>
#include <QLabel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using BenchClock::Clock;
using BenchClock::Median;

std::string Serial(int n) {
    return "KV" + std::to_string(100000 + n);
}

using BenchWindow::RunUntil;
using BenchWindow::Settled;

struct Figures {
    std::vector<double> Ms, FloorMs, WorkMs;
    std::size_t ToChosen = 0; // control transfers to each chip rewritten, in the last round
    std::size_t ToOthers = 0; // to all the others, over every round
    std::uint64_t Resets = 0; // per round
};

// The chips as production left them (needing the rewrite), listed so by a
// refresh that takes no device time.
bool Fresh(TfrmMain& window, DevicePace& pace, const std::vector<int>& chosen) {
    pace.SetOn(false);
    for (const int c : chosen)
        StandInUsb::Devices()[static_cast<std::size_t>(c)] = SameDescriptorsChip(
            static_cast<std::uint8_t>(c + 1), 0xE378, "Korvel K-Link USB", Serial(c));
    window.actRefresh->trigger();
    const bool ok = RunUntil([&] { return Settled(window); });
    for (StandInUsb::Device& d : StandInUsb::Devices())
        d.Transfers.clear();
    pace.SetOn(true);
    pace.Restart();
    return ok;
}

// F9 on the chip in the middle of `chips`, or (`batch`) all of them as a
// batch, `rounds` times.
bool Measure(int chips, bool batch, int rounds, bool paced, Figures& figures) {
    StandInUsb::Reset();
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / "korvel-return-pace-bench";
    std::filesystem::create_directories(root / "sys");
    std::filesystem::create_directories(root / "proc");
    for (int n = 0; n < chips; ++n)
        StandInUsb::Devices().push_back(SameDescriptorsChip(
            static_cast<std::uint8_t>(n + 1), 0xE378, "Korvel K-Link USB", Serial(n)));
    std::string error;
    auto usb = LibUsbBackend::Start(error, {(root / "sys").string(), (root / "proc").string()});
    if (usb == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    DevicePace pace(paced);
    bool ok = true;
    {
        TProgram program(*usb, BenchParts());
        TfrmMain& window = program.MainWindow();
        BenchUser user;
        window.show();
        QTreeView& list = *window.lvDevices;
        ok = RunUntil([&] { return Settled(window); }) && list.model()->rowCount() == chips;
        std::vector<int> chosen;
        for (int n = 0; n < chips; ++n)
            if (batch || n == chips / 2)
                chosen.push_back(n);
        for (int round = 0; round < rounds && ok; ++round) {
            ok = Fresh(window, pace, chosen);
            const int reports = user.ReportsClosed;
            window.pnlStatus1->clear();
            const auto start = Clock::now();
            if (batch) {
                list.selectAll(); // Ctrl+A
            } else {
                list.setCurrentIndex(list.model()->index(chosen.front(), 0));
            }
            window.actReburnDevice->trigger();
            ok = ok && RunUntil([&] {
                     return (batch ? user.ReportsClosed > reports
                                   : !window.pnlStatus1->text().isEmpty()) &&
                            Settled(window);
                 });
            const auto end = Clock::now();
            for (const int c : chosen)
                ok = ok && list.model()->index(c, 0).data(TDeviceListModel::RowKindRole).toInt() ==
                               static_cast<int>(RowState::Kind::InOrder);
            if (!batch)
                ok = ok && window.pnlStatus1->text() == QString::fromUtf8(StatusTexts::Rewritten);
            if (!ok) {
                std::fprintf(stderr, "%d chips%s: not rewritten and back in order\n", chips,
                             batch ? ", a batch" : "");
                break;
            }
            figures.Ms.push_back(BenchClock::MsBetween(start, end));
            figures.FloorMs.push_back(pace.FloorMs(static_cast<int>(chosen.size())));
            figures.WorkMs.push_back(pace.WorkMs());
            figures.Resets = pace.Resets();
            for (int n = 0; n < chips; ++n) {
                const std::size_t sent =
                    StandInUsb::Devices()[static_cast<std::size_t>(n)].Transfers.size();
                if (std::find(chosen.begin(), chosen.end(), n) != chosen.end())
                    figures.ToChosen = sent;
                else
                    figures.ToOthers += sent;
            }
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
        int Chips;
        bool Batch;
        Figures Measured;
    };
    std::vector<Case> cases;
    if (run.Short) {
        cases = {{"F9, 1 chip", 1, false, {}},
                 {"F9 on one of 4 chips", 4, false, {}},
                 {"a batch of 4", 4, true, {}}};
    } else {
        cases = {{"F9, 1 chip", 1, false, {}},
                 {"F9 on one of 16 chips", 16, false, {}},
                 {"F9 on one of 64 chips", 64, false, {}},
                 {"a batch of 16", 16, true, {}}};
    }
    for (Case& c : cases)
        if (!Measure(c.Chips, c.Batch, c.Batch ? std::max(1, run.Rounds / 3) : run.Rounds,
                     !run.Short, c.Measured))
            return 2;

    std::printf("\nF9 and a batch on chips whose rewrite keeps their descriptors (the reset keeps "
                "the address), the window over the libusb backend on the stand-in libusb, "
                "%lld ms a transfer, %lld ms a reset (median of %d; a batch: of %d):\n",
                static_cast<long long>(DevicePace::Transfer.count()),
                static_cast<long long>(DevicePace::Enumeration.count()), run.Rounds,
                std::max(1, run.Rounds / 3));
    std::printf("  %-24s %15s %10s %7s %13s %15s %18s\n", "", "command to list", "its floor",
                "ratio", "work done", "transfers to it", "to the other chips");
    for (const Case& c : cases) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < c.Measured.Ms.size(); ++i)
            ratios.push_back(c.Measured.FloorMs[i] > 0 ? c.Measured.Ms[i] / c.Measured.FloorMs[i]
                                                       : 0);
        std::printf("  %-24s %12.0f ms %7.0f ms %7.3f %10.0f ms %15zu %18zu\n", c.Name.c_str(),
                    Median(c.Measured.Ms), Median(c.Measured.FloorMs), Median(ratios),
                    Median(c.Measured.WorkMs), c.Measured.ToChosen, c.Measured.ToOthers);
    }
    std::printf("  (its floor: %d transfers and a reset for each chip rewritten, at the pace of "
                "the round's calls; work done: the transfers and resets the chips got, as timed; "
                "transfers to it: to each chip rewritten)\n",
                DevicePace::RewriteTransfers);
    if (run.Short)
        std::fputs(BenchRun::ShortNote, stdout);
    return 0;
}
