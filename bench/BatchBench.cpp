// What a batch of rewrites costs on the libusb backend, against the same
// devices rewritten one at a time: the real scan, rewrite and batch on the
// stand-in libusb's emulated FT232R chips, which record every transfer.
// Every device needs the rewrite, so each rewrite cycles its port and the
// device is read once it is back, as the window does: after each single
// rewrite, and after the batch for all of them at once.  A single rewrite
// is then followed by the window's refresh, a full scan; the batch by one.  Where the windows are
// built, the batch also runs with its progress window as the sink (Qt's offscreen platform), which
// paints and takes events between devices.
//
//   batch_bench [--short] [rounds]   (bench/BenchRun.h)

#include "bench/BenchRun.h"
#include "bench/TransferTally.h"
#include "device/backends/LibUsbBackend.h"
#include "device/rewrite/BatchRewrite.h"
#include "device/rewrite/DeviceReturn.h"
#include "device/rewrite/DoProgDevice.h"
#include "tests/usbstandin/FamilyChip.h"
#include "tests/usbstandin/StandInUsb.h"

#ifdef KORVEL_BATCH_BENCH_WINDOW
#include "ui/TfrmBatchProgress.h"

#include <QApplication>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Devices = 16;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

class Silent : public MessageSink {
public:
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        Failed = true;
    }
    bool Failed = false;
};

class GoOn : public BatchSink {
public:
    bool CancelRequested() override { return false; }
    void DeviceStarting(std::size_t, std::size_t, const DeviceEntry&) override {}
    void DeviceDone(std::size_t, std::size_t, const BatchOutcome&) override {}
};

using Tally = TransferTally;

std::size_t AllTransfers() {
    std::size_t n = 0;
    for (const auto& d : StandInUsb::Devices())
        n += d.Transfers.size();
    return n;
}

void ClearTransfers() {
    for (auto& d : StandInUsb::Devices())
        d.Transfers.clear();
}

StandInUsb::Device Chip(int port) {
    const char serial[] = {'K', 'V', 0x12, 0x34, 0x41, 0x23, 0x45, static_cast<char>(0x40 + port)};
    return FamilyChip(static_cast<std::uint8_t>(port), 0xE378, "Korvel K-Link USB",
                      std::string(serial, sizeof serial));
}

// The devices as they leave production, plugged in anew and listed, so
// that each rewrite of a round does the whole work, its port cycle
// included; the transfers of the listing are not counted.
ScanResult FreshDevices(D2xxApi& usb) {
    while (!StandInUsb::Devices().empty())
        StandInUsb::Unplug(StandInUsb::Devices().size() - 1);
    for (int port = 1; port <= Devices; ++port)
        StandInUsb::Plug(Chip(port));
    ScanResult listed = ScanDevices(usb);
    ClearTransfers();
    return listed;
}

// The window's wait for cycled devices, without its pauses: one look (on
// the stand-in the devices are back at once), which reads only them: the
// others are as the last scan `listed` read them.
bool AllBack(D2xxApi& usb, const std::vector<DeviceEntry>& devices, const ScanResult& listed) {
    DeviceReturn awaited(usb, devices, listed);
    awaited.Look();
    if (!awaited.AllBack())
        return false;
    for (const auto& back : awaited.Back())
        if (DeviceReturn::Verdict(Reenumeration::Started, back) != ReturnVerdict::InOrder)
            return false;
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    const BenchRun run = BenchRun::Parse(argc, argv, 5);
    const int rounds = run.Rounds;
#ifdef KORVEL_BATCH_BENCH_WINDOW
    // The offscreen platform warns at each resize of the window's layout.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication application(argc, argv);
    std::vector<double> windowed;
#endif
    // Stand-ins for sysfs and /proc: the devices' interfaces, which nothing holds.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / "korvel-batch-bench";
    std::filesystem::create_directories(root / "proc");
    for (int port = 1; port <= Devices; ++port) {
        StandInUsb::Devices().push_back(Chip(port));
        std::filesystem::create_directories(root / "sys/bus/usb/devices" /
                                            ("1-" + std::to_string(port) + ":1.0"));
    }
    std::string error;
    auto usb = LibUsbBackend::Start(error, {(root / "sys").string(), (root / "proc").string()});
    if (usb == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (ScanDevices(*usb).Entries.size() != Devices) {
        std::fprintf(stderr, "the scan did not list the %d devices\n", Devices);
        return 1;
    }

    Silent messages;
    GoOn goOn;
    std::vector<double> singles, batches, singleRewrites, batchRewrites;
    std::vector<Tally> single(Devices), batched(Devices);
    std::size_t singleTotal = 0, batchTotal = 0;
    int singleScans = 0, batchScans = 0;
    for (int round = 0; round < rounds; ++round) {
        // One at a time, as F9 does it: the rewrite and the device's
        // return, then the refresh.
        ScanResult listed = FreshDevices(*usb);
        ScanResult latest = listed;
        singleScans = 0;
        double rewriting = 0;
        auto start = Clock::now();
        for (const DeviceEntry& device : listed.Entries) {
            const auto rewrite = Clock::now();
            if (ProgramDevice(*usb, messages, device) != FT_OK)
                return 1;
            rewriting += MsSince(rewrite);
            if (!AllBack(*usb, {device}, latest))
                return 1;
            latest = ScanDevices(*usb);
            ++singleScans;
        }
        singles.push_back(MsSince(start));
        singleRewrites.push_back(rewriting);
        singleTotal = AllTransfers();
        // Each device's own rewrite: every refresh read it as well.
        for (int i = 0; i < Devices; ++i) {
            single[i] = TallyOf(StandInUsb::Devices()[i]);
            single[i].Reads -= static_cast<std::size_t>(singleScans) * 64;
        }

        listed = FreshDevices(*usb);
        start = Clock::now();
        const BatchReport report = BatchRewrite(*usb, listed.Entries).Run(goOn);
        batchRewrites.push_back(MsSince(start));
        if (!AllBack(*usb, listed.Entries, listed))
            return 1;
        ScanDevices(*usb);
        batchScans = 1;
        batches.push_back(MsSince(start));
        if (report.Count(BatchOutcome::Result::Rewritten) != Devices)
            return 1;
        batchTotal = AllTransfers();
        for (int i = 0; i < Devices; ++i) {
            batched[i] = TallyOf(StandInUsb::Devices()[i]);
            batched[i].Reads -= 64;
        }
#ifdef KORVEL_BATCH_BENCH_WINDOW
        {
            listed = FreshDevices(*usb);
            TfrmBatchProgress progress;
            progress.Start(listed.Entries.size());
            QApplication::processEvents();
            start = Clock::now();
            if (BatchRewrite(*usb, listed.Entries)
                    .Run(progress)
                    .Count(BatchOutcome::Result::Rewritten) != Devices)
                return 1;
            windowed.push_back(MsSince(start));
        }
#endif
    }
    if (messages.Failed)
        return 1;

    const auto minmax = [](const std::vector<Tally>& t) {
        const auto [lo, hi] =
            std::minmax_element(t.begin(), t.end(), [](const Tally& a, const Tally& b) {
                return a.Total() < b.Total();
            });
        return std::pair(lo->Total(), hi->Total());
    };
    const auto [singleLo, singleHi] = minmax(single);
    const auto [batchLo, batchHi] = minmax(batched);
    std::printf("\nA batch of %d devices on the libusb backend, on the stand-in libusb's "
                "emulated FT232R chips (median of %d):\n",
                Devices, rounds);
    std::printf("  %-40s %8s %8s %12s %10s\n", "", "scans", "time", "transfers", "per device");
    std::printf("  %-40s %8d %6.1f ms %12zu %4zu..%zu\n", "16 single rewrites, each refreshed",
                singleScans, Median(singles), singleTotal, singleLo, singleHi);
    std::printf("  %-40s %8d %6.1f ms %12zu %4zu..%zu\n", "the batch, then one refresh", batchScans,
                Median(batches), batchTotal, batchLo, batchHi);
    std::printf("  batch against single rewrites: time %.2f, transfers %.2f; the rewrites alone, "
                "without the returns and refreshes: %.1f ms against %.1f ms (%.2f)\n",
                Median(batches) / Median(singles),
                static_cast<double>(batchTotal) / static_cast<double>(singleTotal),
                Median(batchRewrites), Median(singleRewrites),
                Median(batchRewrites) / Median(singleRewrites));
#ifdef KORVEL_BATCH_BENCH_WINDOW
    std::printf(
        "  the batch with its progress window, without the returns and refresh: %.1f ms (%.2f ms a "
        "device more than without)\n",
        Median(windowed), (Median(windowed) - Median(batchRewrites)) / Devices);
#endif
    std::printf("  at about 1 ms per control transfer on real USB: %.1f s against %.1f s\n",
                static_cast<double>(batchTotal) / 1000, static_cast<double>(singleTotal) / 1000);
    std::printf("  each device's rewrite in the batch: %zu reads, %zu writes, %zu other "
                "(alone: %zu, %zu, %zu)\n",
                batched[0].Reads, batched[0].Writes, batched[0].Others, single[0].Reads,
                single[0].Writes, single[0].Others);

    usb.reset();
    std::filesystem::remove_all(root);
    if (run.Short)
        std::fputs(BenchRun::ShortNote, stdout);
    return 0;
}
