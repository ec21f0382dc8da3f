// What a plug-in costs on the libusb backend: the real window, watcher and
// socket notifiers over the stand-in libusb, on a bus of family FT232R
// chips and one other FT232R.  Counts the control transfers the refresh
// sends to each device and times the way from the plug-in (the stand-in's
// hotplug event) to the refreshed list, with the program's quiet time (each
// event a second after the one before, as a user's hands take) and with
// none, beside F5 on the same bus, from the command until the window's
// worker has read the bus and the window shows the list.
//
//   hotplug_bench [--short] [rounds]   (bench/BenchRun.h)

#include "app/THotplugNotifier.h"
#include "bench/BenchProgram.h"
#include "bench/BenchRun.h"
#include "device/backends/LibUsbBackend.h"
#include "tests/usbstandin/FamilyChip.h"
#include "tests/usbstandin/StandInUsb.h"
#include "ui/TfrmMain.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int FamilyChips = 8;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The user's hands between one plug-in or unplug and the next, with the
// program's quiet time: events that come sooner are taken for a burst on a
// bus that has not settled, whose quiet time grows.
void Hands(bool withQuietTime) {
    if (!withQuietTime)
        return;
    const auto until = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the event loop until the list has `rows` rows; false after 10 s.
bool WaitForRows(const QTreeView& list, int rows) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (list.model()->rowCount() != rows) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop until the window's controller has no device work
// under way or waiting, so that the stand-in is not changed while the
// worker reads it; false after 10 s.
bool WaitUntilIdle(const TfrmMain& window) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (window.Busy()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Transfers {
    std::size_t NewDevice = 0;
    std::size_t MostToAnother = 0;
};

Transfers Count(std::size_t newIndex) {
    Transfers t;
    for (std::size_t i = 0; i < StandInUsb::Devices().size(); ++i) {
        const std::size_t n = StandInUsb::Devices()[i].Transfers.size();
        if (i == newIndex)
            t.NewDevice = n;
        else
            t.MostToAnother = std::max(t.MostToAnother, n);
    }
    return t;
}

void ClearTransfers() {
    for (StandInUsb::Device& d : StandInUsb::Devices())
        d.Transfers.clear();
}

} // namespace

int main(int argc, char* argv[]) {
    const BenchRun run = BenchRun::Parse(argc, argv, 5);
    const int rounds = run.Rounds;
    QApplication application(argc, argv);

    // Empty stand-ins for sysfs and /proc: nothing holds the devices.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / "korvel-hotplug-bench";
    std::filesystem::create_directories(root / "sys");
    std::filesystem::create_directories(root / "proc");
    for (int i = 1; i <= FamilyChips; ++i)
        StandInUsb::Devices().push_back(
            FamilyChip(static_cast<std::uint8_t>(i), 0xE378, "Korvel K-Link USB"));
    StandInUsb::Devices().push_back(FamilyChip(FamilyChips + 1, 0x6001, "FT232R USB UART"));
    std::string error;
    auto usb = LibUsbBackend::Start(error, {(root / "sys").string(), (root / "proc").string()});
    if (usb == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    int status = 0;
    {
        // Composed as start-up does, with its listener to libusb's hotplug
        // events, which the stand-in libusb answers.
        TProgram program(*usb, {});
        TfrmMain& window = program.MainWindow();
        if (!program.ListensForChanges()) {
            std::fprintf(stderr, "the stand-in libusb reports no hotplug\n");
            return 1;
        }
        window.show();
        auto* list = window.findChild<QTreeView*>(QStringLiteral("lvDevices"));
        const int listed = FamilyChips;
        if (list == nullptr || !WaitUntilIdle(window) || list->model()->rowCount() != listed) {
            std::fprintf(stderr, "the first scan did not list the family chips\n");
            return 1;
        }
        const std::int64_t quietMs = window.Controller().QuietMs();
        const std::int64_t longestQuietMs = window.Controller().LongestQuietMs();

        // One plug-in and unplug per round; `quiet`: the program's quiet time.
        std::vector<double> plugged[2], unplugged[2];
        Transfers plugIn;
        std::size_t unplugTransfers = 0;
        for (int quiet = 1; quiet >= 0 && status == 0; --quiet) {
            if (quiet)
                window.Controller().SetQuietMs(quietMs, longestQuietMs);
            else
                window.Controller().SetQuietMs(0);
            for (int round = 0; round < rounds && status == 0; ++round) {
                ClearTransfers();
                Hands(quiet != 0 && !run.Short);
                auto start = Clock::now();
                StandInUsb::Plug(FamilyChip(FamilyChips + 2, 0xE3B0, "Korvel K-Adapter"));
                if (!WaitForRows(*list, listed + 1))
                    status = 2;
                plugged[quiet].push_back(MsSince(start));
                if (!WaitUntilIdle(window))
                    status = 2;
                plugIn = Count(StandInUsb::Devices().size() - 1);

                ClearTransfers();
                Hands(quiet != 0 && !run.Short);
                start = Clock::now();
                StandInUsb::Unplug(StandInUsb::Devices().size() - 1);
                if (!WaitForRows(*list, listed))
                    status = 2;
                unplugged[quiet].push_back(MsSince(start));
                if (!WaitUntilIdle(window))
                    status = 2;
                unplugTransfers = Count(StandInUsb::Devices().size()).MostToAnother;
            }
        }
        window.Controller().SetQuietMs(quietMs, longestQuietMs);

        std::vector<double> f5;
        ClearTransfers();
        for (int round = 0; round < rounds; ++round) {
            const auto start = Clock::now();
            window.actRefresh->trigger();
            if (!WaitUntilIdle(window))
                status = 2;
            f5.push_back(MsSince(start));
        }
        const std::size_t f5PerChip = StandInUsb::Devices()[0].Transfers.size() / rounds;
        if (status != 0) {
            std::fprintf(stderr, "the list did not follow the bus\n");
            return status;
        }

        std::printf(
            "\nA plug-in on the libusb backend: the window, watcher and socket notifiers on "
            "the stand-in libusb,\n%d family FT232R and another FT232R attached "
            "(median of %d):\n",
            FamilyChips, rounds);
        std::printf("  control transfers, plug-in refresh: %zu to the new device, at most %zu to "
                    "any other\n",
                    plugIn.NewDevice, plugIn.MostToAnother);
        std::printf("  control transfers, unplug refresh:  at most %zu to any device\n",
                    unplugTransfers);
        std::printf("  control transfers, F5:              %zu to each FT232R\n", f5PerChip);
        std::printf("  plug-in to refreshed list: %7.1f ms (quiet time %d ms), %5.1f ms without "
                    "it\n",
                    Median(plugged[1]), static_cast<int>(quietMs), Median(plugged[0]));
        std::printf("  unplug to refreshed list:  %7.1f ms (quiet time %d ms), %5.1f ms without "
                    "it\n",
                    Median(unplugged[1]), static_cast<int>(quietMs), Median(unplugged[0]));
        std::printf("  F5 on the same bus:        %7.1f ms\n", Median(f5));
    }
    usb.reset();
    std::filesystem::remove_all(root);
    if (run.Short)
        std::fputs(BenchRun::ShortNote, stdout);
    return 0;
}
