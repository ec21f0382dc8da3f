// USB control transfers the libusb backend sends per device, for a scan and
// for a rewrite, beside the least the chip needs, and what the rewrite's
// port cycle adds: the reset, and the read of the device once it is back.
// Runs the real scan, rewrite and return on the stand-in libusb, which
// records every transfer and every reset.

#include "bench/TransferTally.h"
#include "device/backends/DemoBus.h"
#include "device/backends/LibUsbBackend.h"
#include "device/rewrite/DeviceReturn.h"
#include "device/rewrite/DoProgDevice.h"
#include "device/scan/DeviceScan.h"
#include "tests/device/InsightLender.h"
#include "tests/usbstandin/FamilyChip.h"
#include "tests/usbstandin/StandInUsb.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

constexpr int ImageWords = 64;

// Counts the reads a routine makes, passing each call on, and offers what
// the backend knows beyond the calls as the backend does.
class CountingApi : public InsightLender {
public:
    explicit CountingApi(D2xxApi& inner) : InsightLender(inner, *BackendInsight::Of(inner)) {}
    FT_STATUS FT_EE_Read(FT_HANDLE h, PFT_PROGRAM_DATA d) override {
        ++Reads;
        return InsightLender::FT_EE_Read(h, d);
    }
    int Reads = 0;
};

using Tally = TransferTally;

// Each with a serial number of its own, as devices of the family have.
StandInUsb::Device FamilyChip(std::uint8_t port, bool driverBound) {
    const char serial[] = {'K', 'V', 0x12, 0x34, 0x41, 0x23, 0x45, static_cast<char>(0x60 + port)};
    const Ft232rImage image = MakeFt232rImage(MakeDeviceConfig(
        0x0403, 0xE378, "Korvel", "Korvel K-Link USB", std::string(serial, sizeof serial)));
    StandInUsb::Device d;
    d.ProductId = 0xE378;
    d.Ports = {port};
    d.Address = static_cast<std::uint8_t>(port + 1);
    d.DriverBound = driverBound;
    for (int w = 0; w < ImageWords; ++w)
        d.Words[static_cast<std::size_t>(w)] =
            static_cast<std::uint16_t>(image[2 * w] | image[2 * w + 1] << 8);
    return d;
}

class NoMessages : public MessageSink {
public:
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
};

class Expected : public MessageSink {
public:
    void ShowMessage(const std::string&) override {}
};

} // namespace

int main() {
    // Stand-ins for sysfs and /proc: the two devices' interfaces, which
    // nothing holds.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / "korvel-transfer-count";
    for (const char* interface : {"1-1:1.0", "1-2:1.0", "1-3:1.0"})
        std::filesystem::create_directories(root / "sys/bus/usb/devices" / interface);
    std::filesystem::create_directories(root / "proc");
    LibUsbBackend::Roots roots;
    roots.Sysfs = root / "sys";
    roots.Proc = root / "proc";

    StandInUsb::Devices().push_back(FamilyChip(1, true));
    StandInUsb::Devices().push_back(FamilyChip(2, false));
    std::string error;
    auto usb = LibUsbBackend::Start(error, roots);
    if (usb == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    const ScanResult scan = ScanDevices(*usb);
    if (scan.Entries.size() != 2) {
        std::fprintf(stderr, "the scan did not list both devices\n");
        return 1;
    }
    const Tally scanned = TallyOf(StandInUsb::Devices()[0]);

    for (auto& d : StandInUsb::Devices())
        d.Transfers.clear();
    CountingApi counting(*usb);
    NoMessages messages;
    const RewriteOutcome outcome = RewriteDevice(counting, messages, scan.Entries[0]);
    if (!outcome.Rewritten())
        return 1;
    // The family's production configuration differs from the rewrite's, so
    // the rewrite resets the chip, which comes back at its port with a new
    // address.
    if (outcome.Cycle != Reenumeration::Started) {
        std::fprintf(stderr, "the rewrite did not cycle the device's port\n");
        return 1;
    }
    const Tally rewritten = TallyOf(StandInUsb::Devices()[0]);
    const int resets = StandInUsb::Devices()[0].Resets;
    const Tally bystander = TallyOf(StandInUsb::Devices()[1]);
    // The chip's least: each read the routine asks for is 64 words, and
    // the write is 64 words.
    const int floorReads = ImageWords * counting.Reads;

    // The window's look for the device once it is back: the other device
    // keeps what the list read of it.
    for (auto& d : StandInUsb::Devices())
        d.Transfers.clear();
    DeviceReturn awaited(*usb, {scan.Entries[0]}, scan);
    const std::optional<DeviceEntry> back = awaited.Look().front();
    if (!back || DeviceReturn::Verdict(outcome.Cycle, back) != ReturnVerdict::InOrder) {
        std::fprintf(stderr, "the device did not come back in order\n");
        return 1;
    }
    const Tally returned = TallyOf(StandInUsb::Devices()[0]);
    const Tally returnBystander = TallyOf(StandInUsb::Devices()[1]);

    // The chosen device unplugged right after its read: the device that
    // takes its index by the write is at another place, and is not written.
    for (auto& d : StandInUsb::Devices())
        d.Transfers.clear();
    int closes = 0;
    StandInUsb::SetCloseHook([&closes] {
        if (++closes == 1)
            StandInUsb::Devices().pop_front();
    });
    Expected stale;
    const FT_STATUS swapped = ProgramDevice(*usb, stale, *back);
    StandInUsb::SetCloseHook(nullptr);
    if (swapped != StaleDeviceStatus) {
        std::fprintf(stderr, "the device that took the index was not refused\n");
        return 1;
    }
    const Tally successor = TallyOf(StandInUsb::Devices()[0]);

    // A family chip whose product id a driver erased, given it back: the
    // same read, write and read-back as a rewrite's.
    StandInUsb::Devices().push_back(ErasedFamilyChip(3, "Korvel K-Link USB", "KV0000EE"));
    const ScanResult withErased = ScanDevices(*usb);
    const auto erased = std::find_if(withErased.Entries.begin(), withErased.Entries.end(),
                                     [](const DeviceEntry& e) { return e.State.ProductErased; });
    if (erased == withErased.Entries.end()) {
        std::fprintf(stderr, "the chip whose product id was erased was not listed\n");
        return 1;
    }
    for (auto& d : StandInUsb::Devices())
        d.Transfers.clear();
    CountingApi restoring(*usb);
    if (!RestoreDevice(restoring, messages, *erased, 0xE378).Rewritten()) {
        std::fprintf(stderr, "the restore failed\n");
        return 1;
    }
    const Tally restored = TallyOf(StandInUsb::Devices().back());

    std::printf("\nControl transfers per device, libusb backend on the stand-in libusb:\n");
    std::printf("  %-34s %6s %6s %6s %6s   %s\n", "", "reads", "writes", "other", "total", "floor");
    std::printf("  %-34s %6zu %6zu %6zu %6zu   %d reads\n", "scan, per FT232R", scanned.Reads,
                scanned.Writes, scanned.Others, scanned.Total(), ImageWords);
    std::printf("  %-34s %6zu %6zu %6zu %6zu   %d reads + %d writes\n", "rewrite of one device",
                rewritten.Reads, rewritten.Writes, rewritten.Others, rewritten.Total(), floorReads,
                ImageWords);
    std::printf("  %-34s %6zu %6zu %6zu %6zu   %d reads\n", "read once back from the cycle",
                returned.Reads, returned.Writes, returned.Others, returned.Total(), ImageWords);
    std::printf("  %-34s %6zu %6zu %6zu %6zu   %d reads + %d writes\n", "rewrite with its return",
                rewritten.Reads + returned.Reads, rewritten.Writes + returned.Writes,
                rewritten.Others + returned.Others, rewritten.Total() + returned.Total(),
                floorReads + ImageWords, ImageWords);
    std::printf("  %-34s %6zu %6zu %6zu %6zu   0\n", "rewrite, every other device",
                bystander.Reads + returnBystander.Reads, bystander.Writes + returnBystander.Writes,
                bystander.Others + returnBystander.Others,
                bystander.Total() + returnBystander.Total());
    std::printf("  %-34s %6zu %6zu %6zu %6zu   0\n", "rewrite, device taking its index",
                successor.Reads, successor.Writes, successor.Others, successor.Total());
    std::printf("  %-34s %6zu %6zu %6zu %6zu   %d reads + %d writes\n",
                "restore of an erased product id", restored.Reads, restored.Writes, restored.Others,
                restored.Total(), ImageWords * restoring.Reads, ImageWords);
    std::printf("  (the rewrite reads the device %d time(s) through FT_EE_Read, and resets it %d "
                "time(s), which is no control transfer)\n",
                counting.Reads, resets);

    usb.reset();
    std::filesystem::remove_all(root);
    return 0;
}
