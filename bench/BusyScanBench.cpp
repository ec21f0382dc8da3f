// A scan on the libusb backend while other programs keep many descriptors
// open, as on a busy workstation: which serial ports they hold takes a walk
// of every process's descriptors, and the walks a scan takes are counted.
// The real scan runs on the stand-in libusb's emulated FT232R chips, each
// bound to its serial driver with a port of its own, under a stand-in /proc
// whose processes hold many descriptors, none of them a device's port.  Its
// time is set against its transfers' floor, taken in the same rounds: the
// same devices opened and their 64 words read straight through libusb, with
// nothing of the backend's around them.
//
//   busy_scan_bench [--short] [rounds]   (bench/BenchRun.h)

#include "bench/BenchClock.h"
#include "bench/BenchRun.h"
#include "bench/TransferTally.h"
#include "device/backends/LibUsbBackend.h"
#include "device/scan/DeviceScan.h"
#include "tests/usbstandin/FamilyChip.h"
#include "tests/usbstandin/StandInUsb.h"

#include <libusb.h>

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using BenchClock::Clock;
using BenchClock::Median;
using BenchClock::MsSince;

constexpr int ImageWords = 64;

struct Size {
    int Devices;
    int Processes;
    int DescriptorsEach;
};

// What the scan does to the chips, bare: the device list, then each
// FT232R opened, its words read and closed again.
bool ReadEveryChip(libusb_context* usb) {
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(usb, &list);
    if (n < 0)
        return false;
    bool read = true;
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) != 0 || d.idVendor != 0x0403)
            continue;
        libusb_device_handle* handle = nullptr;
        if (libusb_open(list[i], &handle) != 0) {
            read = false;
            continue;
        }
        for (std::uint16_t w = 0; w < ImageWords; ++w) {
            unsigned char word[2];
            read = libusb_control_transfer(handle, 0xC0, 0x90, 0, w, word, 2, 1000) == 2 && read;
        }
        libusb_close(handle);
    }
    libusb_free_device_list(list, 1);
    return read;
}

// Every process's descriptors looked into once, with the calls the
// backend's walk makes: the least one walk costs on this machine.
std::size_t WalkProc(const std::string& proc) {
    std::size_t seen = 0;
    DIR* processes = ::opendir(proc.c_str());
    if (processes == nullptr)
        return 0;
    while (const dirent* process = ::readdir(processes)) {
        if (process->d_name[0] == '.')
            continue;
        const std::string fds = proc + "/" + process->d_name + "/fd";
        DIR* dir = ::opendir(fds.c_str());
        if (dir == nullptr)
            continue;
        while (const dirent* fd = ::readdir(dir)) {
            char target[PATH_MAX];
            if (fd->d_name[0] != '.' &&
                ::readlink((fds + "/" + fd->d_name).c_str(), target, sizeof target) > 0)
                ++seen;
        }
        ::closedir(dir);
    }
    ::closedir(processes);
    return seen;
}

} // namespace

int main(int argc, char* argv[]) {
    const BenchRun run = BenchRun::Parse(argc, argv, 21);
    const Size size = run.Short ? Size{2, 4, 10} : Size{8, 200, 100};
    const fs::path root = fs::temp_directory_path() / "korvel-busy-scan-bench";
    fs::remove_all(root);
    for (int port = 1; port <= size.Devices; ++port) {
        const auto p = static_cast<std::uint8_t>(port);
        StandInUsb::Devices().push_back(
            FamilyChip(p, 0xE378, "Korvel K-Link USB", "KV0000" + std::to_string(10 + port)));
        fs::create_directories(root / "sys/bus/usb/devices" /
                               ("1-" + std::to_string(port) + ":1.0") /
                               ("ttyUSB" + std::to_string(port - 1)));
    }
    // Sockets, pipes and files, as a desktop's programs hold them.
    for (int process = 0; process < size.Processes; ++process) {
        const fs::path fds = root / "proc" / std::to_string(2000 + process) / "fd";
        fs::create_directories(fds);
        for (int fd = 0; fd < size.DescriptorsEach; ++fd)
            fs::create_symlink("socket:[" + std::to_string(process * 1000 + fd) + "]",
                               fds / std::to_string(fd));
    }

    std::string error;
    auto backend = LibUsbBackend::Start(error, {(root / "sys").string(), (root / "proc").string()});
    libusb_context* bare = nullptr;
    if (backend == nullptr || libusb_init(&bare) != 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    std::vector<double> scans, floors, walks;
    std::uint64_t walksTaken = 0;
    std::size_t transfers = 0, floorTransfers = 0;
    for (int round = 0; round < run.Rounds; ++round) {
        for (auto& d : StandInUsb::Devices())
            d.Transfers.clear();
        const std::uint64_t walksBefore = backend->ProcessWalks();
        auto start = Clock::now();
        const ScanResult scan = ScanDevices(*backend);
        scans.push_back(MsSince(start));
        walksTaken += backend->ProcessWalks() - walksBefore;
        if (scan.Entries.size() != static_cast<std::size_t>(size.Devices)) {
            std::fprintf(stderr, "the scan did not list the %d devices\n", size.Devices);
            return 1;
        }
        transfers = 0;
        for (const auto& d : StandInUsb::Devices())
            transfers += TallyOf(d).Total();

        for (auto& d : StandInUsb::Devices())
            d.Transfers.clear();
        start = Clock::now();
        if (!ReadEveryChip(bare))
            return 1;
        floors.push_back(MsSince(start));
        floorTransfers = 0;
        for (const auto& d : StandInUsb::Devices())
            floorTransfers += TallyOf(d).Total();

        start = Clock::now();
        if (WalkProc((root / "proc").string()) !=
            static_cast<std::size_t>(size.Processes) *
                static_cast<std::size_t>(size.DescriptorsEach))
            return 1;
        walks.push_back(MsSince(start));
    }
    libusb_exit(bare);
    backend.reset();
    fs::remove_all(root);

    const double scan = Median(scans), floor = Median(floors), walk = Median(walks);
    const double perScan = static_cast<double>(walksTaken) / run.Rounds;
    std::printf("\nA scan of %d family FT232R chips, each with its serial port, on the libusb "
                "backend and the stand-in libusb, with %d descriptors open in %d other processes "
                "(median of %d):\n",
                size.Devices, size.Processes * size.DescriptorsEach, size.Processes, run.Rounds);
    std::printf("  %-44s %10.3f ms   %zu control transfers\n", "the scan", scan, transfers);
    std::printf("  %-44s %10.3f ms   %zu control transfers\n", "its transfers' floor, bare libusb",
                floor, floorTransfers);
    std::printf("  %-44s %10.3f ms\n", "one walk of every process's descriptors", walk);
    std::printf("  walks of /proc per scan: %.2f (%d devices); the scan against its floor: %.1f, "
                "against the floor and one walk: %.2f\n",
                perScan, size.Devices, floor > 0 ? scan / floor : 0,
                floor + walk > 0 ? scan / (floor + walk) : 0);
    std::printf("  at about 1 ms per control transfer on real USB, the floor is %d ms and the "
                "walks add %.1f%%\n",
                size.Devices * ImageWords, perScan * walk / (size.Devices * ImageWords) * 100);
    if (run.Short)
        std::printf("%s", BenchRun::ShortNote);
    return 0;
}
