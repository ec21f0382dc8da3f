// The libusb backend's own code on a stand-in libusb (tests/usbstandin),
// through the real scan and rewrite.

#include "device/backends/LibUsbBackend.h"
#include "device/backends/DemoBus.h"
#include "device/family/FixedConfig.h"
#include "device/family/SerNumUSB.h"
#include "device/rewrite/DoProgDevice.h"
#include "device/rewrite/RewriteFlow.h"
#include "device/scan/DeviceScan.h"
#include "tests/device/LibraryView.h"
#include "tests/device/RecordingSink.h"
#include "tests/usbstandin/FamilyChip.h"
#include "tests/usbstandin/StandInUsb.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;
using Chip = StandInUsb::Chip;

constexpr std::uint8_t In = 0xC0;
constexpr std::uint8_t Out = 0x40;
const std::string KLinkSerial("KV\x12\x34"
                              "A\x23\x45\x67",
                              8);

Ft232rImage ImageOf(const StandInUsb::Device& d) {
    Ft232rImage image{};
    for (std::size_t w = 0; w < d.Words.size(); ++w) {
        image[2 * w] = static_cast<std::uint8_t>(d.Words[w] & 0xFF);
        image[2 * w + 1] = static_cast<std::uint8_t>(d.Words[w] >> 8);
    }
    return image;
}

void Store(StandInUsb::Device& d, const Ft232rImage& image) {
    for (std::size_t w = 0; w < d.Words.size(); ++w)
        d.Words[w] = static_cast<std::uint16_t>(image[2 * w] | image[2 * w + 1] << 8);
}

// An FT232R at `port` of bus 1, holding the configuration and enumerated
// with it.
StandInUsb::Device Chip232r(std::uint8_t port, const DeviceConfig& config,
                            Chip kind = Chip::Genuine) {
    StandInUsb::Device d;
    d.VendorId = config.Data.VendorId;
    d.ProductId = config.Data.ProductId;
    d.Ports = {port};
    d.Address = static_cast<std::uint8_t>(10 + port);
    d.Kind = kind;
    Store(d, MakeFt232rImage(config));
    StandInUsb::Enumerate(d);
    return d;
}

StandInUsb::Device Family(std::uint8_t port, std::uint16_t pid, const std::string& description,
                          Chip kind = Chip::Genuine) {
    DeviceConfig config = MakeDeviceConfig(0x0403, pid, "Korvel", description, KLinkSerial);
    // Options unlike what a rewrite writes, so that each field shows.
    config.Data.SelfPowered = 1;
    config.Data.InvertRXD = config.Data.InvertRI = 1;
    config.Data.UseExtOsc = config.Data.PullDownEnableR = 1;
    return Chip232r(port, config, kind);
}

int Count(const StandInUsb::Device& d, std::uint8_t type, std::uint8_t request) {
    int n = 0;
    for (const auto& t : d.Transfers)
        n += t.RequestType == type && t.Request == request;
    return n;
}

// The three string descriptors one after another from 0x18, and the
// checksum, encoded here on their own from the chip's documented layout
// rather than by the program's codec, so that they can hold what the
// codec would refuse to write.
void PutStrings(Ft232rImage& e, const std::string& manufacturer, const std::string& description,
                const std::string& serial) {
    std::size_t at = 0x18;
    std::size_t pointer = 0x0E;
    for (const std::string* text : {&manufacturer, &description, &serial}) {
        const std::size_t length = 2 + 2 * text->size();
        e[pointer] = static_cast<std::uint8_t>(0x80 | at);
        e[pointer + 1] = static_cast<std::uint8_t>(length);
        e[at] = static_cast<std::uint8_t>(length);
        e[at + 1] = 0x03;
        for (std::size_t i = 0; i < text->size(); ++i) {
            e[at + 2 + 2 * i] = static_cast<std::uint8_t>((*text)[i]);
            e[at + 3 + 2 * i] = 0;
        }
        at += length;
        pointer += 2;
    }
    std::uint16_t sum = 0xAAAA;
    for (std::size_t i = 0; i < 0x7E; i += 2) {
        sum = static_cast<std::uint16_t>(sum ^ (e[i] | e[i + 1] << 8));
        sum = static_cast<std::uint16_t>((sum << 1) | (sum >> 15));
    }
    e[0x7E] = static_cast<std::uint8_t>(sum & 0xFF);
    e[0x7F] = static_cast<std::uint8_t>(sum >> 8);
}

// The image a rewrite must leave, encoded on its own as above: identity
// and the bytes no field owns kept, the fixed configuration written.
Ft232rImage ExpectedRewrite(const Ft232rImage& before, const std::string& manufacturer,
                            const std::string& description, const std::string& serial,
                            unsigned maxPowerMa) {
    Ft232rImage e = before;
    e[0x00] = static_cast<std::uint8_t>(before[0x00] & ~0x0E); // VCP, no ext. osc., no high drive
    e[0x01] = 64;                                              // endpoint size
    e[0x08] = static_cast<std::uint8_t>((before[0x08] & ~0x60) | 0x20); // bus powered, wake-up
    e[0x09] = static_cast<std::uint8_t>(maxPowerMa / 2);
    e[0x0A] = static_cast<std::uint8_t>((before[0x0A] & ~0x0C) | 0x08); // serial number on
    e[0x0B] = 0;                                                        // no inversions
    e[0x14] = 0x23;                                                     // CBUS0 TXLED, CBUS1 RXLED
    e[0x15] = 0x10;                                                     // CBUS2 TXDEN, CBUS3 PWRON
    e[0x16] = static_cast<std::uint8_t>((before[0x16] & 0xF0) | 0x05);  // CBUS4 SLEEP
    PutStrings(e, manufacturer, description, serial);
    return e;
}

void ExpectFieldByField(const Ft232rImage& actual, const Ft232rImage& expected) {
    struct Field {
        const char* name;
        std::size_t offset;
        std::size_t size;
    };
    static const Field fields[] = {
        {"chip options", 0x00, 1},
        {"endpoint size", 0x01, 1},
        {"vendor id", 0x02, 2},
        {"product id", 0x04, 2},
        {"device release", 0x06, 2},
        {"USB attributes", 0x08, 1},
        {"maximum power", 0x09, 1},
        {"chip configuration", 0x0A, 1},
        {"inversions", 0x0B, 1},
        {"reserved 0x0C", 0x0C, 2},
        {"manufacturer pointer", 0x0E, 2},
        {"description pointer", 0x10, 2},
        {"serial pointer", 0x12, 2},
        {"CBUS0/1", 0x14, 1},
        {"CBUS2/3", 0x15, 1},
        {"CBUS4", 0x16, 1},
        {"reserved 0x17", 0x17, 1},
        {"strings and user area", 0x18, 0x7E - 0x18},
        {"checksum", 0x7E, 2},
    };
    for (const Field& f : fields)
        for (std::size_t i = f.offset; i < f.offset + f.size; ++i)
            EXPECT_EQ(int(actual[i]), int(expected[i])) << f.name << ", byte 0x" << std::hex << i;
}

class LibUsbBackendTest : public ::testing::Test {
public:
    void SetUp() override {
        StandInUsb::Reset();
        char pattern[] = "/tmp/korvel-usb-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        roots_.Sysfs = root_ / "sys";
        roots_.Proc = root_ / "proc";
        fs::create_directories(root_ / "sys/bus/usb/devices");
        fs::create_directories(root_ / "proc");
        std::string error;
        usb_ = LibUsbBackend::Start(error, roots_);
        ASSERT_NE(usb_, nullptr) << error;
    }
    void TearDown() override {
        EXPECT_EQ(StandInUsb::OpenHandles(), 0) << "a device was left open";
        usb_.reset();
        EXPECT_EQ(StandInUsb::DeviceReferences(), 0);
        EXPECT_EQ(StandInUsb::OpenContexts(), 0);
        StandInUsb::Reset();
        fs::remove_all(root_);
    }

    // Plugs a device in, with its interface in sysfs.
    StandInUsb::Device& Add(StandInUsb::Device d) {
        if (!d.Ports.empty())
            fs::create_directories(InterfaceFolder(d));
        StandInUsb::Devices().push_back(std::move(d));
        return StandInUsb::Devices().back();
    }
    fs::path InterfaceFolder(const StandInUsb::Device& d) const {
        return root_ / "sys/bus/usb/devices" / ("1-" + std::to_string(d.Ports.at(0)) + ":1.0");
    }
    // The serial driver's port under the device's interface, as sysfs shows it.
    void GiveTty(const StandInUsb::Device& d, const std::string& tty) {
        fs::create_directories(InterfaceFolder(d) / tty);
    }
    // A process of the user's with the port open, as a terminal program has.
    void HoldTty(const std::string& tty) {
        const fs::path fd = root_ / "proc/4242/fd";
        fs::create_directories(fd);
        const auto open = std::distance(fs::directory_iterator(fd), fs::directory_iterator());
        fs::create_symlink("/dev/" + tty, fd / std::to_string(5 + open));
    }
    // The driver sysfs names for the device's interface: "usbfs" once a
    // program has claimed it.
    void BindDriver(const StandInUsb::Device& d, const std::string& driver) {
        fs::create_symlink("../../../../bus/usb/drivers/" + driver, InterfaceFolder(d) / "driver");
    }
    // No process holds a port, and no program an interface, any more; the
    // devices go with the bus.
    void ReleaseHolds() {
        fs::remove_all(root_ / "proc/4242");
        fs::remove_all(root_ / "sys/bus/usb/devices");
        fs::create_directories(root_ / "sys/bus/usb/devices");
    }
    void ClearTransfers() {
        for (auto& d : StandInUsb::Devices())
            d.Transfers.clear();
    }

    fs::path root_;
    LibUsbBackend::Roots roots_;
    // The device at `index` as its list row has it; the scan's opens and
    // transfers are not counted against the rewrite that follows.
    DeviceEntry Listed(std::int32_t index) {
        const DeviceEntry entry = ListedAt(*usb_, index);
        for (StandInUsb::Device& d : StandInUsb::Devices()) {
            d.Transfers.clear();
            d.Opens = 0;
        }
        return entry;
    }
    std::unique_ptr<LibUsbBackend> usb_;
    RecordingSink sink_;
};

// Two family chips (one with its serial driver, one without any), an FT232R
// serial adapter whose port a terminal has open, an FT2232 and another
// vendor's device.  The scan reads each free FT232R's 64 words, in order,
// and sends nothing else anywhere; no driver loses its device.
TEST_F(LibUsbBackendTest, ScanReadsEachFreeFt232rOnceAndDisturbsNothing) {
    // Added out of port order: the index follows the port.
    StandInUsb::Device& noDriver = Add(Family(2, 0xE3B0, "Korvel B", Chip::Counterfeit));
    noDriver.DriverBound = false;
    StandInUsb::Device& claimed = Add(Family(6, 0xE378, "Korvel C"));
    claimed.DriverBound = false;
    claimed.ClaimedElsewhere = true;
    BindDriver(claimed, "usbfs");
    StandInUsb::Device& withDriver = Add(Family(1, 0xE378, "Korvel A"));
    GiveTty(withDriver, "ttyUSB0");
    StandInUsb::Device& terminal =
        Add(Chip232r(3, MakeDeviceConfig(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A5")));
    GiveTty(terminal, "ttyUSB1");
    HoldTty("ttyUSB1");
    StandInUsb::Device& ft2232 = Add(StandInUsb::Device{});
    ft2232.ProductId = 0x6010;
    ft2232.Release = 0x0700;
    ft2232.Ports = {4};
    StandInUsb::Device& mouse = Add(StandInUsb::Device{});
    mouse.VendorId = 0x046D;
    mouse.ProductId = 0xC077;
    mouse.Ports = {5};

    for (int scan = 1; scan <= 2; ++scan) {
        ClearTransfers();
        const ScanResult r = ScanDevices(*usb_);
        ASSERT_TRUE(r.Success);
        EXPECT_EQ(r.DeviceCount, 5u) << "every FTDI device counts";
        ASSERT_EQ(r.Entries.size(), 4u);
        EXPECT_EQ(r.Entries[0].Description, "Korvel A");
        EXPECT_EQ(r.Entries[0].DeviceIndex, 0);
        EXPECT_EQ(r.Entries[1].Description, "Korvel B");
        EXPECT_EQ(r.Entries[1].DeviceIndex, 1);
        EXPECT_EQ(r.Entries[1].SerialText, FormatSerialNumber(KLinkSerial, 918));
        // The serial driver's node from sysfs; none where no driver is bound.
        EXPECT_EQ(r.Entries[0].Port, "ttyUSB0");
        EXPECT_EQ(r.Entries[1].Port, "");
        // The two held ones are listed as such, with what enumeration told:
        // their ids, their ports, and no serial number read.
        EXPECT_EQ(r.Entries[2].State.Reach, DeviceReach::HeldElsewhere);
        EXPECT_EQ(r.Entries[2].DeviceIndex, 2);
        EXPECT_EQ(r.Entries[2].ProductId, 0x6001);
        EXPECT_EQ(r.Entries[2].Port, "ttyUSB1");
        EXPECT_EQ(r.Entries[2].UsbPort, "1-3");
        EXPECT_EQ(r.Entries[2].Place, DevicePlace::InSocket("1-3", 13));
        EXPECT_EQ(r.Entries[3].State.Reach, DeviceReach::HeldElsewhere);
        EXPECT_EQ(r.Entries[3].DeviceIndex, 4);
        EXPECT_EQ(r.Entries[3].ProductId, 0xE378);
        EXPECT_EQ(r.Entries[3].UsbPort, "1-6");
        EXPECT_EQ(r.NotOpened, 2u);

        for (const StandInUsb::Device* d : {&withDriver, &noDriver}) {
            ASSERT_EQ(d->Transfers.size(), 64u) << d->ProductId;
            for (std::size_t w = 0; w < 64; ++w) {
                EXPECT_EQ(d->Transfers[w].RequestType, In);
                EXPECT_EQ(d->Transfers[w].Request, 0x90);
                EXPECT_EQ(d->Transfers[w].Index, w);
            }
        }
        EXPECT_TRUE(terminal.Transfers.empty()) << "a held port's device gets no request";
        EXPECT_TRUE(claimed.Transfers.empty()) << "nor does a claimed interface's";
        EXPECT_TRUE(ft2232.Transfers.empty());
        EXPECT_TRUE(mouse.Transfers.empty());
    }
    // Not even an interface that nothing holds is claimed to find out: a
    // program claiming it at that moment would be refused.
    for (const auto& d : StandInUsb::Devices())
        EXPECT_EQ(d.Claims, 0) << d.ProductId;
    EXPECT_EQ(ft2232.Opens + mouse.Opens, 0) << "other products are not even opened";
    for (const auto& d : StandInUsb::Devices())
        EXPECT_EQ(d.Disturbances + d.Resets, 0) << d.ProductId;
    EXPECT_TRUE(withDriver.DriverBound);
    EXPECT_TRUE(terminal.DriverBound) << "the terminal's session stays up";
    EXPECT_EQ(usb_->DevicesWithoutAccess(), 0u);

    // A driver bound since: the refresh after a plug-in reads no EEPROM it
    // read before, and shows the port all the same.
    const ScanResult first = ScanDevices(*usb_);
    ASSERT_EQ(first.Entries.size(), 4u);
    EXPECT_EQ(first.Entries[0].UsbPort, "1-1");
    EXPECT_EQ(first.Entries[1].UsbPort, "1-2");
    noDriver.DriverBound = true;
    GiveTty(noDriver, "ttyUSB2");
    ClearTransfers();
    const ScanResult refreshed = ScanDevices(*usb_, first);
    ASSERT_EQ(refreshed.Entries.size(), 4u);
    EXPECT_EQ(refreshed.Entries[1].Port, "ttyUSB2");
    EXPECT_TRUE(noDriver.Transfers.empty());
}

class LibUsbRewriteTest : public LibUsbBackendTest, public ::testing::WithParamInterface<Chip> {};

// The rewrite touches only its device: one read, the preparation, 64
// writes in ascending order (so a genuine chip commits every pair), and the
// latency timer put back.  The image is what the chip's layout says.
TEST_P(LibUsbRewriteTest, WritesAscendingPairsAndOnlyTheChosenDevice) {
    StandInUsb::Device& bystander = Add(Family(1, 0xE378, "Korvel A"));
    StandInUsb::Device& target = Add(Family(2, 0xE3B0, "Korvel B", GetParam()));
    target.Latency = 3; // not the chip's default, which a fixed value would match
    const Ft232rImage before = ImageOf(target);

    ASSERT_EQ(ProgramDevice(*usb_, sink_, Listed(1)), FT_OK);
    EXPECT_TRUE(sink_.Messages.empty());
    ExpectFieldByField(ImageOf(target),
                       ExpectedRewrite(before, "Korvel", "Korvel B", KLinkSerial, 250));
    EXPECT_TRUE(bystander.Transfers.empty());
    EXPECT_EQ(bystander.Opens, 0);

    const auto& t = target.Transfers;
    std::size_t i = 0;
    for (; i < 64; ++i)
        ASSERT_EQ(t.at(i).Request, 0x90) << "the identity read, once";
    EXPECT_EQ(t.at(i).Request, 0x0A) << "the latency timer is read to put it back";
    EXPECT_EQ(t.at(++i).Request, 0x00) << "serial reset";
    EXPECT_EQ(t.at(++i).Request, 0x05) << "modem status";
    EXPECT_EQ(t.at(++i).Request, 0x09);
    EXPECT_EQ(t.at(i).Value, 0x77);
    for (std::uint16_t w = 0; w < 64; ++w) {
        ++i;
        ASSERT_EQ(t.at(i).RequestType, Out);
        ASSERT_EQ(t.at(i).Request, 0x91);
        ASSERT_EQ(t.at(i).Index, w);
    }
    EXPECT_EQ(t.at(++i).Request, 0x09);
    EXPECT_EQ(t.at(i).Value, 3);
    // Whatever follows (a read-back) only reads.
    for (++i; i < t.size(); ++i)
        EXPECT_EQ(t[i].Request, 0x90);
    EXPECT_EQ(target.Claims + target.Disturbances, 0);
    // Then the port is cycled, once, which resets the chip's latency timer
    // to its default along with the rest.
    EXPECT_EQ(target.Resets, 1);
    EXPECT_EQ(target.Latency, 16);
}

// The scan's state from the chip's own words agrees with what the rewrite
// writes, for every product: each needs the rewrite before and is in order
// after it, on the refresh that follows.
TEST_P(LibUsbRewriteTest, ARewriteAlwaysReadsBackInOrder) {
    std::uint8_t port = 1;
    for (const std::uint16_t pid : SupportedProductIds)
        Add(Family(port++, pid, "Korvel", GetParam()));
    const ScanResult before = ScanDevices(*usb_);
    ASSERT_EQ(before.Entries.size(), SupportedProductIds.size());
    for (const DeviceEntry& e : before.Entries) {
        EXPECT_TRUE(e.State.NeedsRewrite()) << std::hex << e.ProductId;
        ASSERT_EQ(ProgramDevice(*usb_, sink_, e), FT_OK) << std::hex << e.ProductId;
    }
    for (const DeviceEntry& e : ScanDevices(*usb_).Entries)
        EXPECT_FALSE(e.State.NeedsRewrite()) << std::hex << e.ProductId;
}

INSTANTIATE_TEST_SUITE_P(Chips, LibUsbRewriteTest,
                         ::testing::Values(Chip::Genuine, Chip::Counterfeit), [](const auto& info) {
                             return info.param == Chip::Genuine ? "Genuine" : "Counterfeit";
                         });

// A word read that fails passes the device over and stops a rewrite
// before anything is written.
TEST_F(LibUsbBackendTest, FailingWordReadListsNothingAndWritesNothing) {
    StandInUsb::Device& d = Add(Family(1, 0xE378, "Korvel A"));
    d.FailReadAt = 10;
    const ScanResult r = ScanDevices(*usb_);
    EXPECT_EQ(r.DeviceCount, 1u);
    EXPECT_TRUE(r.Entries.empty());
    EXPECT_EQ(d.Transfers.size(), 11u) << "the read stops at the word that failed";

    EXPECT_EQ(ProgramDevice(*usb_, sink_, Listed(0)), FT_EEPROM_READ_FAILED);
    EXPECT_EQ(sink_.Messages, std::vector<std::string>{ProgramMessages::Read});
    EXPECT_EQ(Count(d, Out, 0x91) + Count(d, Out, 0x00) + Count(d, Out, 0x09), 0);
}

// A word write that fails half-way: the latency timer still goes back, the
// device (now with a bad checksum) is still listed, and a second rewrite
// repairs it.
TEST_F(LibUsbBackendTest, HalfWrittenDeviceIsListedAndRepaired) {
    StandInUsb::Device& d = Add(Family(1, 0xE37C, "Korvel K-Term USB"));
    const Ft232rImage before = ImageOf(d);
    d.FailWriteAt = 41;

    EXPECT_EQ(ProgramDevice(*usb_, sink_, Listed(0)), FT_EEPROM_WRITE_FAILED);
    EXPECT_EQ(sink_.Messages, std::vector<std::string>{ProgramMessages::WritePartly});
    EXPECT_EQ(d.Transfers.back().Request, 0x09);
    EXPECT_EQ(d.Latency, 16);
    const Ft232rImage half = ImageOf(d);
    EXPECT_NE(half[0x7E] | half[0x7F] << 8, Ft232rChecksum(half)) << "left damaged";

    ScanResult r = ScanDevices(*usb_);
    ASSERT_EQ(r.Entries.size(), 1u) << "a damaged device stays in the list";
    EXPECT_EQ(r.Entries[0].Description, "Korvel K-Term USB");
    EXPECT_TRUE(r.Entries[0].State.ChecksumBad);

    d.FailWriteAt = -1;
    sink_.Messages.clear();
    ASSERT_EQ(ProgramDevice(*usb_, sink_, Listed(0)), FT_OK);
    ExpectFieldByField(ImageOf(d),
                       ExpectedRewrite(before, "Korvel", "Korvel K-Term USB", KLinkSerial, 250));
    r = ScanDevices(*usb_);
    ASSERT_EQ(r.Entries.size(), 1u);
    EXPECT_FALSE(r.Entries[0].State.NeedsRewrite());
}

// A device unplugged in the middle of its write, plugged in again: its
// EEPROM no longer checks out, so it enumerates with the chip's defaults
// (0403:6001, no serial number), and is listed all the same with the ids,
// description and serial number its EEPROM holds.  F9 finishes its
// rewrite, its identity intact.
TEST_F(LibUsbBackendTest, ADeviceUnpluggedInTheMiddleOfItsWriteIsFoundAgainAndFinished) {
    Add(Family(1, 0xE37C, "Korvel K-Term USB"));
    const Ft232rImage before = ImageOf(StandInUsb::Devices()[0]);
    const DeviceEntry listed = Listed(0);
    std::optional<StandInUsb::Device> pulled;
    StandInUsb::SetCallHook([&](const char* call, std::uint8_t request, std::uint16_t index) {
        if (std::string(call) == "libusb_control_transfer" && request == 0x91 && index == 30) {
            pulled = StandInUsb::Devices()[0];
            StandInUsb::Unplug(0);
        }
    });
    const RewriteOutcome cut = RewriteDevice(*usb_, sink_, listed);
    StandInUsb::SetCallHook(nullptr);
    ASSERT_TRUE(pulled);
    EXPECT_EQ(cut.FailedStep, RewriteStep::Write);
    EXPECT_TRUE(cut.ReachedChip);

    pulled->Transfers.clear();
    pulled->Claimed = false;
    pulled->Address = 40;
    StandInUsb::Enumerate(*pulled);
    ASSERT_EQ(pulled->ProductId, 0x6001) << "the chip's defaults, its checksum failing";
    ASSERT_FALSE(pulled->Serial);
    StandInUsb::Device& back = Add(*pulled);

    const ScanResult r = ScanDevices(*usb_);
    ASSERT_EQ(r.Entries.size(), 1u);
    const DeviceEntry& e = r.Entries[0];
    EXPECT_EQ(e.ProductId, 0xE37C);
    EXPECT_EQ(e.Description, "Korvel K-Term USB");
    EXPECT_EQ(e.SerialNumber, KLinkSerial);
    EXPECT_TRUE(e.State.ChecksumBad);
    EXPECT_TRUE(e.State.NeedsRewrite());

    sink_.Messages.clear();
    const RewriteOutcome finished = RewriteDevice(*usb_, sink_, e);
    EXPECT_TRUE(finished.Rewritten()) << (sink_.Messages.empty() ? "" : sink_.Messages[0]);
    ExpectFieldByField(ImageOf(back),
                       ExpectedRewrite(before, "Korvel", "Korvel K-Term USB", KLinkSerial, 250));
    EXPECT_EQ(back.ProductId, 0xE37C) << "enumerated again with its own ids";
}

// A device another program holds is counted, listed as held and never sent
// a request; F9 on its row opens nothing, and a rewrite that finds it held
// by then writes nothing.
TEST_F(LibUsbBackendTest, DeviceHeldByAnotherProgramIsLeftAlone) {
    struct Holder {
        const char* name;
        std::function<void(LibUsbBackendTest&, StandInUsb::Device&)> hold;
    };
    const Holder holders[] = {
        {"serial port open",
         [](LibUsbBackendTest& t, StandInUsb::Device&) { t.HoldTty("ttyUSB0"); }},
        {"interface claimed",
         [](LibUsbBackendTest& t, StandInUsb::Device& d) {
             d.DriverBound = false;
             d.ClaimedElsewhere = true;
             t.BindDriver(d, "usbfs");
         }},
        // Nothing to tell a claim by: left alone, as one might be there.
        {"interface not in sysfs",
         [](LibUsbBackendTest& t, StandInUsb::Device& d) {
             d.DriverBound = false;
             fs::remove_all(t.InterfaceFolder(d));
         }},
    };
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.name);
        StandInUsb::Reset();
        ReleaseHolds();
        sink_.Messages.clear();
        Add(Family(1, 0xE378, "Korvel A"));
        GiveTty(StandInUsb::Devices()[0], "ttyUSB0");

        h.hold(*this, StandInUsb::Devices()[0]);
        const ScanResult r = ScanDevices(*usb_);
        EXPECT_EQ(r.DeviceCount, 1u);
        ASSERT_EQ(r.Entries.size(), 1u);
        EXPECT_EQ(r.Entries[0].State.Reach, DeviceReach::HeldElsewhere);
        EXPECT_EQ(r.NotOpened, 1u);
        // F9 on its row writes nothing and opens nothing.
        sink_.Messages.clear();
        EXPECT_EQ(ProgramDevice(*usb_, sink_, r.Entries[0]), FT_DEVICE_NOT_OPENED);
        EXPECT_EQ(sink_.Messages, std::vector<std::string>{ProgramMessages::HeldElsewhere});
        sink_.Messages.clear();
        // Its place is known all the same, without a word to it: station
        // mode leaves it alone once it is freed.
        ASSERT_EQ(r.AttachedPlaces.size(), 1u);
        EXPECT_FALSE(r.AttachedPlaces[0].empty());
        const StandInUsb::Device& d = StandInUsb::Devices()[0];
        EXPECT_TRUE(d.Transfers.empty());
        EXPECT_EQ(d.Claims + d.Releases + d.Disturbances + d.Resets, 0);

        // Free for the read, taken by the time of the write.
        StandInUsb::Reset();
        ReleaseHolds();
        Add(Family(1, 0xE378, "Korvel A"));
        GiveTty(StandInUsb::Devices()[0], "ttyUSB0");
        const DeviceEntry listed = Listed(0);
        int closes = 0;
        StandInUsb::SetCloseHook([&] {
            if (++closes == 1)
                h.hold(*this, StandInUsb::Devices()[0]);
        });
        EXPECT_EQ(ProgramDevice(*usb_, sink_, listed), FT_DEVICE_NOT_OPENED);
        EXPECT_EQ(sink_.Messages, std::vector<std::string>{ProgramMessages::OpenForWrite});
        EXPECT_EQ(StandInUsb::Devices()[0].Transfers.size(), 64u) << "the identity read only";
        EXPECT_EQ(StandInUsb::Devices()[0].Disturbances, 0);
        StandInUsb::SetCloseHook(nullptr);
    }
}

// Which ports other programs hold is one walk of every process's
// descriptors per scan, whatever the number of devices (none without a
// port to look for), and one more right before a write: a port opened
// since the scan keeps its device from being written, though the rewrite's
// read went ahead on the scan's walk.
TEST_F(LibUsbBackendTest, TheProcessesAreWalkedOncePerScanAndAgainBeforeAWrite) {
    for (std::uint8_t port = 1; port <= 3; ++port)
        GiveTty(Add(Family(port, 0xE378, "Korvel " + std::string(1, char('A' + port - 1)))),
                "ttyUSB" + std::to_string(port - 1));
    StandInUsb::Device& noPort = Add(Family(4, 0xE3B0, "Korvel D"));
    noPort.DriverBound = false;
    HoldTty("ttyUSB2");
    // Some other program's descriptors, which are walked past.
    fs::create_directories(root_ / "proc/77/fd");
    for (int fd = 0; fd < 20; ++fd)
        fs::create_symlink("/dev/pts/3", root_ / "proc/77/fd" / std::to_string(fd));

    const ScanResult first = ScanDevices(*usb_);
    ASSERT_EQ(first.Entries.size(), 4u);
    EXPECT_EQ(first.Entries[2].State.Reach, DeviceReach::HeldElsewhere);
    EXPECT_EQ(usb_->ProcessWalks(), 1u);
    ScanDevices(*usb_, first);
    EXPECT_EQ(usb_->ProcessWalks(), 2u) << "a refresh opens every device too";

    HoldTty("ttyUSB0");
    ClearTransfers();
    sink_.Messages.clear();
    const RewriteOutcome taken = RewriteDevice(*usb_, sink_, first.Entries[0]);
    EXPECT_EQ(taken.FailedStep, RewriteStep::OpenForWrite);
    EXPECT_EQ(sink_.Messages, std::vector<std::string>{ProgramMessages::OpenForWrite});
    EXPECT_EQ(Count(StandInUsb::Devices()[0], Out, 0x91), 0) << "not a word written";
    EXPECT_EQ(usb_->ProcessWalks(), 3u);

    sink_.Messages.clear();
    EXPECT_TRUE(RewriteDevice(*usb_, sink_, first.Entries[1]).Rewritten());
    EXPECT_EQ(Count(StandInUsb::Devices()[1], Out, 0x91), 64);
    EXPECT_EQ(usb_->ProcessWalks(), 4u) << "the write's own walk alone";

    StandInUsb::Devices().erase(StandInUsb::Devices().begin(), StandInUsb::Devices().begin() + 3);
    ScanDevices(*usb_);
    EXPECT_EQ(usb_->ProcessWalks(), 4u) << "no port to look for";
}

// A family FT232R whose product id a driver erased enumerates as 0403:0000.
// It is read as gently as any device (its 64 words, nothing else) and
// listed in its own state, its description and raw serial number from its
// EEPROM; another chip at 0403:0000, an EEPROM whose serial number is not
// the family's, and a blank one are not listed.  Restored as 0xE378
// through the real flow, it holds the fixed configuration with that
// product id and its own strings, and is back at its port in order.
TEST_F(LibUsbBackendTest, AnErasedProductIdIsFoundGentlyAndRestored) {
    StandInUsb::Device& bystander = Add(FamilyChip(1, 0xE378, "Korvel K-Link USB", KLinkSerial));
    StandInUsb::Device& erased = Add(ErasedFamilyChip(2, "Korvel K-Link USB", "KV0000EE"));
    StandInUsb::Device other; // an FT2232 whose product id went the same way
    other.ProductId = 0x0000;
    other.Release = 0x0700;
    other.Ports = {3};
    StandInUsb::Device& ft2232 = Add(other);
    Add(Chip232r(4, MakeDeviceConfig(0x0403, 0x0000, "FTDI", "FT232R USB UART", "A5")));
    StandInUsb::Device blank;
    blank.ProductId = 0x0000;
    blank.Ports = {5};
    blank.Words.fill(0xFFFF);
    Add(blank);
    ASSERT_EQ(erased.ProductId, 0x0000);

    const ScanResult r = ScanDevices(*usb_);
    EXPECT_EQ(r.DeviceCount, 5u);
    ASSERT_EQ(r.Entries.size(), 2u);
    const DeviceEntry& row = r.Entries[1];
    EXPECT_TRUE(row.State.ProductErased);
    EXPECT_FALSE(row.State.NeedsRewrite() || row.State.NeedsReplug() ||
                 row.State.CannotBeRewritten());
    EXPECT_EQ(row.Description, "Korvel K-Link USB");
    EXPECT_EQ(row.SerialText, "KV0000EE");
    EXPECT_EQ(row.UsbPort, "1-2");
    // The FT2232 answers no EEPROM call, as any other FTDI product.
    EXPECT_EQ(r.Foreign + r.NotRead, 3u);
    ASSERT_EQ(erased.Transfers.size(), 64u);
    for (const auto& t : erased.Transfers)
        EXPECT_EQ(t.Request, 0x90);
    EXPECT_TRUE(ft2232.Transfers.empty());
    for (const auto& d : StandInUsb::Devices())
        EXPECT_EQ(d.Claims + d.Disturbances + d.Resets, 0) << d.ProductId;

    // F9 writes nothing; the restore does.
    EXPECT_EQ(ProgramDevice(*usb_, sink_, row), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(sink_.Messages, std::vector<std::string>{ProgramMessages::ProductErased});
    sink_.Messages.clear();
    ClearTransfers();
    struct : ReturnWait {
        bool Wait(std::int64_t) override { return true; }
        bool Pause(std::int64_t) override { return true; }
    } wait;
    struct : FlowSteps {
        void Rewriting(const DeviceEntry&) override {}
        void Reconnecting(const DeviceEntry&) override {}
    } steps;
    RewriteFlow flow(*usb_, &wait, 2000);
    RewriteFlow::Options options;
    options.RestoreProductId = 0xE378;
    const FlowResult result = flow.Run(row, r, sink_, steps, options);
    EXPECT_TRUE(sink_.Messages.empty());
    ASSERT_TRUE(result.Outcome.Rewritten());
    EXPECT_EQ(result.Verdict, ReturnVerdict::InOrder);
    ASSERT_TRUE(result.Back.has_value());
    EXPECT_EQ(result.Back->ProductId, 0xE378);
    EXPECT_EQ(result.Back->UsbPort, "1-2");
    EXPECT_NE(result.Back->Place, row.Place) << "enumerated anew, at another address";
    EXPECT_FALSE(result.Back->State.StandsApart() || result.Back->State.NeedsRewrite() ||
                 result.Back->State.NeedsReplug());
    EXPECT_EQ(erased.ProductId, 0xE378);
    DeviceConfig stored;
    ASSERT_EQ(DecodeFt232rImage(ImageOf(erased), stored), Ft232rEepromError::None);
    EXPECT_EQ(stored.Data.ProductId, 0xE378);
    EXPECT_EQ(stored.Data.VendorId, 0x0403);
    EXPECT_EQ(stored.Manufacturer, "Korvel");
    EXPECT_EQ(stored.Description, "Korvel K-Link USB");
    EXPECT_EQ(stored.SerialNumber, "KV0000EE");
    EXPECT_TRUE(SettingDifferences(stored.Data, RequiredSettings(0xE378)).empty());
    EXPECT_TRUE(bystander.Transfers.empty() || bystander.Transfers.size() == 64u)
        << "at most read by a look";
    EXPECT_EQ(bystander.Claims + bystander.Resets, 0);
}

// Devices the user may not open are counted for the notice when they answer
// with the family's ids or an FT232R's default ones; other FTDI products
// and other makers' devices are never opened, so never counted.
TEST_F(LibUsbBackendTest, DevicesWithoutRightsAreCountedForTheNotice) {
    Add(Family(1, 0xE378, "Korvel A")).AccessDenied = true;
    Add(Chip232r(2, MakeDeviceConfig(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A5")))
        .AccessDenied = true;
    StandInUsb::Device other;
    other.ProductId = 0x6014;
    other.Release = 0x0900;
    other.Ports = {3};
    other.AccessDenied = true;
    Add(other);
    Add(Family(4, 0xE3B0, "Korvel B"));

    // The kernel keeps the strings it read at enumeration, in UTF-8: the
    // row shows them without a word to the device.
    // A code point above 0xFF is no byte of the chip's: not shown.
    const auto enumerated = [&](const char* device, const char* text) {
        fs::create_directories(root_ / "sys/bus/usb/devices" / device);
        std::FILE* product =
            std::fopen((root_ / "sys/bus/usb/devices" / device / "product").c_str(), "w");
        ASSERT_NE(product, nullptr);
        std::fputs(text, product);
        std::fclose(product);
    };
    enumerated("1-1", "Korvel \xC3\x80\n"); // U+00C0: the byte 0xC0
    enumerated("1-2", "FT232R \xD0\x90\n"); // U+0410

    ScanResult r = ScanDevices(*usb_);
    EXPECT_EQ(r.DeviceCount, 4u);
    // Both without rights are listed in that state; the third is another
    // product, never opened.
    ASSERT_EQ(r.Entries.size(), 3u);
    EXPECT_EQ(r.Entries[0].State.Reach, DeviceReach::NoAccess);
    EXPECT_EQ(r.Entries[0].UsbPort, "1-1");
    EXPECT_EQ(r.Entries[0].Description, "Korvel \xC0");
    EXPECT_EQ(r.Entries[1].State.Reach, DeviceReach::NoAccess);
    EXPECT_EQ(r.Entries[1].Description, "");
    EXPECT_FALSE(r.Entries[2].State.NotOpened());
    EXPECT_EQ(r.NotOpened, 2u);
    EXPECT_EQ(usb_->DevicesWithoutAccess(), 2u);
    for (const auto& d : StandInUsb::Devices())
        EXPECT_TRUE(d.Transfers.empty() || d.Ports.at(0) == 4) << d.ProductId;

    StandInUsb::Devices()[0].AccessDenied = false; // the rules are in place, for this one
    r = ScanDevices(*usb_);
    ASSERT_EQ(r.Entries.size(), 3u);
    EXPECT_FALSE(r.Entries[0].State.NotOpened());
    EXPECT_EQ(r.Entries[0].Description, "Korvel A");
    EXPECT_EQ(usb_->DevicesWithoutAccess(), 1u);

    StandInUsb::Devices().erase(StandInUsb::Devices().begin() + 1); // unplugged
    ScanDevices(*usb_);
    EXPECT_EQ(usb_->DevicesWithoutAccess(), 0u);
}

// A serial adapter of another maker's product line: an FT232R with the
// chip's default ids, which the backend reads but never writes.
StandInUsb::Device Adapter(std::uint8_t port) {
    return Chip232r(port, MakeDeviceConfig(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A5"));
}

// The rewrite opens its device by index three times.  A device plugged in
// or out between the read and the write gives the index to another device:
// that one is left alone, and the user told that nothing was written.  The
// device itself plugged in again (a new bus address) is still the one read.
TEST_F(LibUsbBackendTest, TheWriteGoesOnlyToTheDeviceThatWasRead) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool written;
    };
    const auto at = [](std::uint8_t port) -> StandInUsb::Device& {
        auto& bus = StandInUsb::Devices();
        return *std::find_if(bus.begin(), bus.end(),
                             [&](const StandInUsb::Device& d) { return d.Ports.at(0) == port; });
    };
    const Case cases[] = {
        {"the adapter on a lower port unplugged", [] { StandInUsb::Devices().pop_front(); }, false},
        {"another adapter plugged into a lower port", [this] { Add(Adapter(2)); }, false},
        // The same identity at the same port, with a new address: the same
        // device, or another one carrying its identity.  The place read is
        // the one written, so the list has to be made again.
        {"the device itself plugged in again", [&] { at(3).Address = 99; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInUsb::Reset();
        sink_.Messages.clear();
        Add(Adapter(1));
        Add(Family(3, 0xE3B0, "Korvel B"));
        Add(Chip232r(4, MakeDeviceConfig(0x0403, 0xE378, "Korvel", "Korvel A", "KV000123")));
        const ScanResult r = ScanDevices(*usb_);
        ASSERT_EQ(r.Entries.size(), 2u);
        ASSERT_EQ(r.Entries[0].Description, "Korvel B");
        std::map<std::uint8_t, Ft232rImage> before;
        for (const auto& d : StandInUsb::Devices())
            before[d.Ports.at(0)] = ImageOf(d);
        ClearTransfers();
        int closes = 0;
        StandInUsb::SetCloseHook([&] {
            if (++closes == 1) // the read's
                c.change();
        });

        const FT_STATUS status = ProgramDevice(*usb_, sink_, r.Entries[0]);
        StandInUsb::SetCloseHook(nullptr);
        for (const auto& d : StandInUsb::Devices()) {
            const std::uint8_t port = d.Ports.at(0);
            if (c.written && port == 3) {
                EXPECT_EQ(ImageOf(d),
                          ExpectedRewrite(before[3], "Korvel", "Korvel B", KLinkSerial, 250));
                continue;
            }
            if (before.contains(port)) {
                EXPECT_EQ(ImageOf(d), before[port]) << "port " << int(port);
            }
            EXPECT_EQ(Count(d, Out, 0x91) + Count(d, Out, 0x09) + Count(d, Out, 0x00), 0)
                << "port " << int(port);
        }
        if (c.written) {
            EXPECT_EQ(status, FT_OK);
            EXPECT_TRUE(sink_.Messages.empty());
        } else {
            EXPECT_EQ(status, StaleDeviceStatus);
            EXPECT_EQ(sink_.Messages, std::vector<std::string>{ProgramMessages::StaleList});
        }
    }
}

// Inside the backend too: a record read from one device is not written
// onto another that took its index.
TEST_F(LibUsbBackendTest, AWriteOnAnotherDeviceThanTheOneReadIsRefused) {
    Add(Adapter(1));
    Add(Family(3, 0xE3B0, "Korvel B"));
    StandInUsb::Device& other = Add(Family(4, 0xE378, "Korvel A"));
    const Ft232rImage before = ImageOf(other);
    FT_PROGRAM_DATA data;
    ProgramDataBuffers buffers;
    PrepareProgramData(data, buffers);
    FT_HANDLE h = nullptr;
    ASSERT_EQ(usb_->FT_Open(1, &h), FT_OK);
    ASSERT_EQ(usb_->FT_EE_Read(h, &data), FT_OK);
    ASSERT_EQ(usb_->FT_Close(h), FT_OK);
    StandInUsb::Devices().pop_front(); // the adapter
    ASSERT_EQ(usb_->FT_Open(1, &h), FT_OK);
    EXPECT_EQ(usb_->FT_EE_Program(h, &data), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(usb_->FT_GetDeviceInfo(h, nullptr, nullptr, nullptr, nullptr, nullptr),
              FT_NOT_SUPPORTED)
        << "nothing is known of it without asking it";
    EXPECT_EQ(usb_->FT_Close(h), FT_OK);
    EXPECT_EQ(ImageOf(other), before);
    EXPECT_EQ(Count(other, Out, 0x91) + Count(other, Out, 0x09), 0);
}

// Strings the record can carry only cut: a serial with a zero byte (the
// family's serial is binary, its characters 3 and 4 whole byte values),
// and strings longer than their buffers; and strings that each fit their
// buffers but together overflow what a write may put into the chip.  The
// list shows what the chip holds, serial number whole, and the device as
// one a rewrite cannot put back, with the reason; a rewrite stops before
// its write, says that nothing was written, and writes nothing.
TEST_F(LibUsbBackendTest, AnIdentityTheRecordCannotCarryWholeIsListedAsSuchAndNotWritten) {
    using Problem = IdentityFit::Problem;
    using String = IdentityFit::String;
    struct Case {
        const char* name;
        std::string manufacturer;
        std::string serial;
        Problem problem;
        String which;
        std::string description = "Korvel B";
    };
    const Case cases[] = {
        {"zero byte in the serial", "Korvel", std::string("KV\0\x34\x41\x23\x45\x6F", 8),
         Problem::ZeroByte, String::SerialNumber},
        {"20-character serial", "Korvel", "KV0123456789ABCDEFGH", Problem::TooLong,
         String::SerialNumber},
        {"32-character manufacturer", std::string(32, 'K'), KLinkSerial, Problem::TooLong,
         String::Manufacturer},
        {"6 + 33 + 8 characters together", "Korvel", KLinkSerial, Problem::TooLongTogether,
         String::SerialNumber, "Korvel " + std::string(26, 'B')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInUsb::Reset();
        sink_.Messages.clear();
        StandInUsb::Device& d = Add(Family(1, 0xE3B0, "Korvel B"));
        Ft232rImage image = ImageOf(d);
        PutStrings(image, c.manufacturer, c.description, c.serial);
        Store(d, image);

        const ScanResult r = ScanDevices(*usb_);
        ASSERT_EQ(r.Entries.size(), 1u);
        const DeviceEntry& listed = r.Entries[0];
        EXPECT_EQ(listed.SerialNumber, c.serial);
        EXPECT_EQ(listed.SerialText, FormatSerialNumber(c.serial, 918));
        EXPECT_EQ(listed.Description, c.description);
        EXPECT_TRUE(listed.State.CannotBeRewritten());
        EXPECT_FALSE(listed.State.NeedsRewrite());
        EXPECT_EQ(listed.State.Identity.Why(), c.problem);
        if (c.problem != Problem::TooLongTogether)
            EXPECT_EQ(listed.State.Identity.Which(), c.which);

        const RewriteOutcome outcome = RewriteDevice(*usb_, sink_, listed);
        EXPECT_EQ(outcome.Status, UnwritableIdentityStatus);
        EXPECT_EQ(outcome.FailedStep, RewriteStep::Unwritable);
        EXPECT_FALSE(outcome.ReachedChip);
        EXPECT_EQ(sink_.Messages, std::vector<std::string>{ProgramMessages::Unwritable});
        EXPECT_EQ(ImageOf(d), image);
        EXPECT_EQ(Count(d, Out, 0x91) + Count(d, Out, 0x09), 0);
    }
}

// A write that the backend refuses before its first word (the interface
// taken by another program since the device was opened, a preparation
// request the chip does not take) wrote nothing: the message is the
// write's open, not the write's.
TEST_F(LibUsbBackendTest, AWriteRefusedBeforeItsFirstWordSaysSo) {
    struct Case {
        const char* name;
        std::function<void(StandInUsb::Device&)> refuse;
        FT_STATUS status;
    };
    const Case cases[] = {
        {"interface claimed by another program at the write",
         [](StandInUsb::Device& d) {
             d.DriverBound = false;
             d.ClaimedElsewhere = true;
         },
         FT_DEVICE_NOT_OPENED},
        {"latency timer refused", [](StandInUsb::Device& d) { d.RefusedLatency = 0x77; },
         FT_DEVICE_NOT_OPENED_FOR_WRITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInUsb::Reset();
        sink_.Messages.clear();
        StandInUsb::Device& d = Add(Family(1, 0xE378, "Korvel A"));
        const Ft232rImage before = ImageOf(d);
        const DeviceEntry listed = Listed(0);
        int closes = 0;
        StandInUsb::SetCloseHook([&] {
            if (++closes == 1) // the read's
                c.refuse(StandInUsb::Devices()[0]);
        });
        EXPECT_EQ(ProgramDevice(*usb_, sink_, listed), c.status);
        StandInUsb::SetCloseHook(nullptr);
        EXPECT_EQ(sink_.Messages, std::vector<std::string>{ProgramMessages::OpenForWrite});
        EXPECT_EQ(ImageOf(StandInUsb::Devices()[0]), before);
        EXPECT_EQ(Count(StandInUsb::Devices()[0], Out, 0x91), 0);
        EXPECT_FALSE(StandInUsb::Devices()[0].Claimed);
    }
}

// A device unplugged during the write: gone before its first word, it was
// not written, which the user is told and the batch's retry keys on; gone
// after a word, it may hold a partly written configuration.
TEST_F(LibUsbBackendTest, ADeviceGoneBeforeTheFirstWordWasNotWritten) {
    struct Case {
        const char* name;
        const char* call;
        std::uint8_t request;
        std::uint16_t index;
        int nth; // the nth such call finds the device gone
        FT_STATUS status;
        RewriteStep step;
        const char* message;
        bool reachedChip;
    };
    const Case cases[] = {
        // The read's open asks first, then the write's open, then the write.
        {"at the write's driver check", "libusb_kernel_driver_active", 0, 0, 3,
         FT_DEVICE_NOT_OPENED, RewriteStep::OpenForWrite, ProgramMessages::OpenForWrite, false},
        {"at the preparation", "libusb_control_transfer", 0x0A, 1, 1,
         FT_DEVICE_NOT_OPENED_FOR_WRITE, RewriteStep::OpenForWrite, ProgramMessages::OpenForWrite,
         false},
        {"at the first word", "libusb_control_transfer", 0x91, 0, 1, FT_DEVICE_NOT_OPENED_FOR_WRITE,
         RewriteStep::OpenForWrite, ProgramMessages::OpenForWrite, false},
        {"at the second word", "libusb_control_transfer", 0x91, 1, 1, FT_EEPROM_WRITE_FAILED,
         RewriteStep::Write, ProgramMessages::WritePartly, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInUsb::Reset();
        sink_.Messages.clear();
        Add(Family(1, 0xE378, "Korvel A"));
        const DeviceEntry listed = Listed(0);
        int seen = 0;
        StandInUsb::SetCallHook([&](const char* call, std::uint8_t request, std::uint16_t index) {
            if (std::string(call) == c.call && request == c.request && index == c.index &&
                ++seen == c.nth)
                StandInUsb::Unplug(0);
        });
        const RewriteOutcome outcome = RewriteDevice(*usb_, sink_, listed);
        StandInUsb::SetCallHook(nullptr);
        EXPECT_EQ(seen, c.nth) << "the device went where the case says";
        EXPECT_TRUE(StandInUsb::Devices().empty());
        EXPECT_EQ(outcome.Status, c.status);
        EXPECT_EQ(outcome.FailedStep, c.step);
        EXPECT_EQ(outcome.ReachedChip, c.reachedChip);
        EXPECT_EQ(sink_.Messages, std::vector<std::string>{c.message});
    }
}

// A chip that acknowledges every write and keeps nothing: only reading it
// back shows that the write did not happen.
TEST_F(LibUsbBackendTest, AChipThatKeepsNothingFailsItsReadBack) {
    StandInUsb::Device& d = Add(Family(1, 0xE378, "Korvel A", Chip::KeepsNothing));
    const Ft232rImage before = ImageOf(d);
    EXPECT_EQ(ProgramDevice(*usb_, sink_, Listed(0)), UnverifiedWriteStatus);
    EXPECT_EQ(sink_.Messages, std::vector<std::string>{ProgramMessages::VerifyMismatch});
    EXPECT_EQ(Count(d, Out, 0x91), 64) << "every word was acknowledged";
    EXPECT_EQ(Count(d, In, 0x90), 128) << "read, and read back";
    EXPECT_EQ(ImageOf(d), before);
}

// Where no kernel driver has the interface, the write claims it from its
// preparation to the latency timer put back, so that no other program
// takes the device in the middle, and gives it back at its close.  Reads
// claim nothing.
TEST_F(LibUsbBackendTest, TheWriteHoldsADriverlessDeviceForItsWholeLength) {
    StandInUsb::Device& d = Add(Family(1, 0xE378, "Korvel A"));
    d.DriverBound = false;
    ASSERT_EQ(ProgramDevice(*usb_, sink_, Listed(0)), FT_OK);
    EXPECT_TRUE(sink_.Messages.empty());
    EXPECT_EQ(d.Claims, 1);
    EXPECT_EQ(d.Releases, 1);
    EXPECT_FALSE(d.Claimed);
    ASSERT_EQ(d.Transfers.size(), 128u + 64u + 5u);
    for (const auto& t : d.Transfers)
        EXPECT_EQ(t.WhileClaimed, t.Request != 0x90)
            << "request 0x" << std::hex << int(t.Request) << " at " << t.Index;
}

// A latency timer that cannot be put back leaves the chip at the write's
// value until it is reset.  A device that needed the rewrite is: its port
// is cycled after the read-back, and no replug is asked for.  One that
// held the configuration already is not cycled: the rewrite, read back as
// written, succeeds, and the user is asked to replug the device.
TEST_F(LibUsbBackendTest, ALatencyTimerThatCannotBePutBackAsksForAReplugUnlessCycled) {
    const DeviceConfig inOrder =
        MakeRewrittenConfig(0x0403, 0xE378, "Korvel", "Korvel A", KLinkSerial);
    struct Case {
        const char* name;
        StandInUsb::Device device;
        std::vector<std::string> messages;
        unsigned latencyAfter;
    };
    const Case cases[] = {
        {"needed the rewrite", Family(1, 0xE378, "Korvel A"), {}, 16},
        {"held the configuration",
         Chip232r(1, inOrder, Chip::Genuine),
         {ProgramMessages::Replug},
         0x77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInUsb::Reset();
        sink_.Messages.clear();
        StandInUsb::Device& d = Add(c.device);
        const Ft232rImage before = ImageOf(d);
        d.Latency = 3;
        d.RefusedLatency = 3;
        EXPECT_EQ(ProgramDevice(*usb_, sink_, Listed(0)), FT_OK);
        const StandInUsb::Device& now = StandInUsb::Devices()[0];
        EXPECT_EQ(sink_.Messages, c.messages);
        EXPECT_EQ(now.Latency, c.latencyAfter);
        EXPECT_EQ(ImageOf(now), ExpectedRewrite(before, "Korvel", "Korvel A", KLinkSerial, 100));
    }
}

// libusb tells every context of each device plugged in or out, the
// backend's own too, and holds a departed device until that is handled: a
// program left running with a device plugged in and out all day must not
// grow with it.  Each scan handles what is pending.
TEST_F(LibUsbBackendTest, PlugsAndUnplugsLeaveNothingHeldBehind) {
    Add(Family(1, 0xE378, "Korvel A"));
    const auto cycle = [this] {
        StandInUsb::Plug(Family(2, 0xE3B0, "Korvel B"));
        ASSERT_EQ(ScanDevices(*usb_).Entries.size(), 2u);
        StandInUsb::Unplug(1);
        ASSERT_EQ(ScanDevices(*usb_).Entries.size(), 1u);
    };
    cycle();
    const int pending = StandInUsb::PendingEvents();
    const int references = StandInUsb::DeviceReferences();
    for (int i = 0; i < 1000; ++i)
        cycle();
    EXPECT_EQ(StandInUsb::PendingEvents(), pending);
    EXPECT_EQ(StandInUsb::DeviceReferences(), references);
    EXPECT_EQ(StandInUsb::OpenHandles(), 0);
}

TEST_F(LibUsbBackendTest, RefusesBadArgumentsAndUnknownHandles) {
    Add(Family(1, 0xE378, "Korvel A"));
    DWORD count = 0;
    EXPECT_EQ(usb_->FT_ListDevices(nullptr, nullptr, FT_LIST_NUMBER_ONLY), FT_INVALID_PARAMETER);
    EXPECT_EQ(usb_->FT_ListDevices(&count, nullptr, 0x40000000u), FT_NOT_SUPPORTED);
    FT_HANDLE h = nullptr;
    EXPECT_EQ(usb_->FT_Open(1, &h), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(usb_->FT_Open(-1, &h), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(usb_->FT_Open(0, nullptr), FT_INVALID_PARAMETER);
    FT_PROGRAM_DATA data{};
    int unknown = 0;
    EXPECT_EQ(usb_->FT_EE_Read(&unknown, &data), FT_INVALID_HANDLE);
    EXPECT_EQ(usb_->FT_EE_Program(&unknown, &data), FT_INVALID_HANDLE);
    EXPECT_EQ(usb_->FT_Close(&unknown), FT_INVALID_HANDLE);
    ASSERT_EQ(usb_->FT_Open(0, &h), FT_OK);
    EXPECT_EQ(usb_->FT_EE_Read(h, nullptr), FT_INVALID_PARAMETER);
    EXPECT_EQ(usb_->FT_Close(h), FT_OK);
    EXPECT_EQ(usb_->FT_Close(h), FT_INVALID_HANDLE);
}

// What a libusb context of the test's own hears from the bus: each device
// that left, and each that arrived, with its port and address.
class HotplugLog {
public:
    struct Event {
        bool Arrived = false;
        std::vector<std::uint8_t> Ports; // of one that arrived
        std::uint8_t Address = 0;

        bool operator==(const Event&) const = default;
    };

    HotplugLog() {
        EXPECT_EQ(libusb_init(&usb_), 0);
        EXPECT_EQ(libusb_hotplug_register_callback(
                      usb_, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                      0, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                      LIBUSB_HOTPLUG_MATCH_ANY, &HotplugLog::Heard, this, &callback_),
                  LIBUSB_SUCCESS);
    }
    ~HotplugLog() {
        libusb_hotplug_deregister_callback(usb_, callback_);
        libusb_exit(usb_);
    }
    HotplugLog(const HotplugLog&) = delete;
    HotplugLog& operator=(const HotplugLog&) = delete;

    // The events since the last call.
    std::vector<Event> Heard() {
        timeval none{};
        libusb_handle_events_timeout_completed(usb_, &none, nullptr);
        return std::exchange(events_, {});
    }

private:
    static int LIBUSB_CALL Heard(libusb_context*, libusb_device* device, libusb_hotplug_event kind,
                                 void* self) {
        Event event;
        event.Arrived = kind == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED;
        if (event.Arrived) {
            std::uint8_t ports[8];
            const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
            if (depth > 0)
                event.Ports.assign(ports, ports + depth);
            event.Address = libusb_get_device_address(device);
        }
        static_cast<HotplugLog*>(self)->events_.push_back(event);
        return 0;
    }

    libusb_context* usb_ = nullptr;
    libusb_hotplug_callback_handle callback_ = 0;
    std::vector<Event> events_;
};

// The backend's calls as the rewrite makes them, each step on a handle of
// its own: the identity read, the write from it, the read-back, and the
// port cycle on the read-back's handle, which is then closed.
class LibUsbCycleTest : public LibUsbBackendTest {
public:
    struct Cycled {
        DevicePlace Place; // of the read-back's handle, before the cycle
        FT_STATUS Status = FT_OTHER_ERROR;
        RunningConfig Running; // on the read-back's handle, after the cycle
        FT_STATUS Close = FT_OTHER_ERROR;
    };

    Cycled RewriteAndCycle(int index) {
        FT_PROGRAM_DATA read;
        ProgramDataBuffers readBuffers;
        PrepareProgramData(read, readBuffers);
        FT_HANDLE h = nullptr;
        EXPECT_EQ(usb_->FT_Open(index, &h), FT_OK);
        EXPECT_EQ(usb_->FT_EE_Read(h, &read), FT_OK);
        EXPECT_EQ(usb_->FT_Close(h), FT_OK);
        const DeviceIdentity identity{
            read.VendorId, read.ProductId, BufferText(readBuffers.Manufacturer),
            BufferText(readBuffers.Description), BufferText(readBuffers.SerialNumber)};
        FT_PROGRAM_DATA written;
        ProgramDataBuffers writtenBuffers;
        BuildProgramData(identity, written, writtenBuffers);
        EXPECT_EQ(usb_->FT_Open(index, &h), FT_OK);
        EXPECT_EQ(usb_->FT_EE_Program(h, &written), FT_OK);
        EXPECT_EQ(usb_->FT_Close(h), FT_OK);

        FT_PROGRAM_DATA back;
        ProgramDataBuffers backBuffers;
        PrepareProgramData(back, backBuffers);
        SetProgramDataHeader(back);
        EXPECT_EQ(usb_->FT_Open(index, &h), FT_OK);
        EXPECT_EQ(usb_->FT_EE_Read(h, &back), FT_OK);
        EXPECT_TRUE(StoredAsWritten(written, writtenBuffers, back, backBuffers));
        Cycled cycled;
        cycled.Place = usb_->PlaceOf(h);
        cycled.Status = usb_->FT_CyclePort(h);
        cycled.Running = usb_->RunningConfigOf(h);
        cycled.Close = usb_->FT_Close(h);
        return cycled;
    }

    // The place of the device at `index` and what it runs with, on a handle
    // of a fresh count.
    std::pair<DevicePlace, RunningConfig> Reopened(int index) {
        DWORD count = 0;
        EXPECT_EQ(usb_->FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
        FT_HANDLE h = nullptr;
        EXPECT_EQ(usb_->FT_Open(index, &h), FT_OK);
        auto seen = std::make_pair(usb_->PlaceOf(h), usb_->RunningConfigOf(h));
        EXPECT_EQ(usb_->FT_Close(h), FT_OK);
        return seen;
    }
};

// What an FT232R holding the image would be enumerated with, by the
// program's own codec, strings left out as the backend leaves them.
RunningConfig RunningFrom(const Ft232rImage& image) {
    DeviceConfig config;
    EXPECT_EQ(DecodeFt232rImage(image, config), Ft232rEepromError::None);
    RunningConfig running;
    running.VendorId = config.Data.VendorId;
    running.ProductId = config.Data.ProductId;
    if (config.Data.SerNumEnableR == 0)
        running.SerialNumber = "";
    running.MaxPower = config.Data.MaxPower;
    running.SelfPowered = config.Data.SelfPowered != 0;
    running.RemoteWakeup = config.Data.RemoteWakeup != 0;
    return running;
}

bool operator==(const RunningConfig& a, const RunningConfig& b) {
    return a.VendorId == b.VendorId && a.ProductId == b.ProductId &&
           a.Description == b.Description && a.SerialNumber == b.SerialNumber &&
           a.MaxPower == b.MaxPower && a.SelfPowered == b.SelfPowered &&
           a.RemoteWakeup == b.RemoteWakeup;
}

bool NothingKnown(const RunningConfig& r) {
    return r == RunningConfig{};
}

// What a device runs with comes from the descriptors libusb keeps from its
// enumeration: the ids, the power and attributes, and whether it has a
// serial number at all.  Which serial number and which description would
// take a transfer; none is sent.  A device the backend never touches, a
// handle it never gave: nothing known.
TEST_F(LibUsbBackendTest, TheRunningConfigurationComesFromTheDescriptorsAlone) {
    StandInUsb::Device& family = Add(Family(1, 0xE3B0, "Korvel B"));
    DeviceConfig noSerial = MakeDeviceConfig(0x0403, 0xE378, "Korvel", "Korvel A", "KV000123");
    noSerial.Data.SerNumEnableR = 0;
    noSerial.Data.RemoteWakeup = 1;
    noSerial.Data.MaxPower = 500;
    StandInUsb::Device& withoutSerial = Add(Chip232r(2, noSerial));
    StandInUsb::Device ft2232;
    ft2232.ProductId = 0x6010;
    ft2232.Release = 0x0700;
    ft2232.Ports = {3};
    Add(ft2232);

    RunningConfig expected;
    expected.VendorId = 0x0403;
    expected.ProductId = 0xE3B0;
    expected.MaxPower = 90;
    expected.SelfPowered = true; // as Family() stores it
    expected.RemoteWakeup = false;
    FT_HANDLE h = nullptr;
    ASSERT_EQ(usb_->FT_Open(0, &h), FT_OK);
    EXPECT_TRUE(usb_->RunningConfigOf(h) == expected);
    EXPECT_TRUE(usb_->RunningConfigOf(h) == RunningFrom(ImageOf(family)));
    EXPECT_EQ(usb_->FT_Close(h), FT_OK);
    EXPECT_TRUE(NothingKnown(usb_->RunningConfigOf(h))) << "a closed handle";

    expected.ProductId = 0xE378;
    expected.SerialNumber = ""; // known: there is none
    expected.MaxPower = 500;
    expected.SelfPowered = false;
    expected.RemoteWakeup = true;
    ASSERT_EQ(usb_->FT_Open(1, &h), FT_OK);
    EXPECT_TRUE(usb_->RunningConfigOf(h) == expected);
    EXPECT_EQ(usb_->FT_Close(h), FT_OK);

    ASSERT_EQ(usb_->FT_Open(2, &h), FT_OK);
    EXPECT_TRUE(NothingKnown(usb_->RunningConfigOf(h))) << "a device never touched";
    EXPECT_EQ(usb_->FT_Close(h), FT_OK);

    for (const auto& d : StandInUsb::Devices())
        EXPECT_TRUE(d.Transfers.empty()) << d.ProductId;
    EXPECT_EQ(withoutSerial.Resets + family.Resets, 0);
}

// A rewrite that changed what the device is enumerated with, cycled on the
// read-back's handle: the device leaves and comes back at the same port
// with a new address, running with what its EEPROM holds, and the dead
// handle is closed, freeing all once.  Nothing is detached or claimed for
// the cycle, and the device beside it is never touched.
TEST_F(LibUsbCycleTest, ACycleAfterARewriteBringsTheDeviceBackRunningItsEeprom) {
    StandInUsb::Device& bystander = Add(Family(1, 0xE378, "Korvel A"));
    StandInUsb::Device& target = Add(Family(2, 0xE3B0, "Korvel B"));
    target.Latency = 3;
    const RunningConfig ranBefore = RunningFrom(ImageOf(target));
    HotplugLog hotplug;

    const Cycled cycled = RewriteAndCycle(1);
    EXPECT_EQ(cycled.Place, DevicePlace::InSocket("1-2", 12));
    EXPECT_EQ(cycled.Status, FT_OK);
    EXPECT_TRUE(NothingKnown(cycled.Running)) << "the handle's device left";
    EXPECT_EQ(cycled.Close, FT_OK);
    EXPECT_EQ(StandInUsb::OpenHandles(), 0);

    EXPECT_EQ(target.Resets, 1);
    EXPECT_EQ(target.Address, 13) << "the next address on the bus";
    EXPECT_EQ(target.Claims + target.Disturbances, 0);
    EXPECT_TRUE(target.DriverBound);
    EXPECT_EQ(target.Latency, 16) << "the chip's own after its reset";
    EXPECT_EQ(hotplug.Heard(), (std::vector<HotplugLog::Event>{{false, {}, 0}, {true, {2}, 13}}));

    const auto [place, running] = Reopened(1);
    EXPECT_EQ(place, DevicePlace::InSocket("1-2", 13));
    EXPECT_TRUE(running == RunningFrom(ImageOf(target)));
    EXPECT_FALSE(running == ranBefore);
    EXPECT_EQ(running.MaxPower, 250);
    EXPECT_EQ(running.SelfPowered, false);
    EXPECT_EQ(running.RemoteWakeup, true);

    EXPECT_TRUE(bystander.Transfers.empty());
    EXPECT_EQ(bystander.Opens + bystander.Claims + bystander.Resets + bystander.Disturbances, 0);
    EXPECT_EQ(bystander.Address, 11);
}

// A device whose descriptors the write did not change stays at its
// address: the reset answers 0, and the handle lives on and tells what the
// device runs with.  The write's claim on a driverless device was given
// back at the write's close, before the cycle, each time.
TEST_F(LibUsbCycleTest, ACycleThatChangedNothingKeepsTheDeviceAtItsAddress) {
    StandInUsb::Device& target = Add(Family(1, 0xE3B0, "Korvel B"));
    target.DriverBound = false;
    ASSERT_EQ(RewriteAndCycle(0).Status, FT_OK); // to the family's configuration
    ASSERT_EQ(target.Address, 12);
    HotplugLog hotplug;

    const Cycled again = RewriteAndCycle(0);
    EXPECT_EQ(again.Status, FT_OK);
    EXPECT_EQ(again.Place, DevicePlace::InSocket("1-1", 12));
    EXPECT_TRUE(again.Running == RunningFrom(ImageOf(target)));
    EXPECT_EQ(again.Close, FT_OK);
    EXPECT_EQ(target.Resets, 2);
    EXPECT_EQ(target.Address, 12);
    EXPECT_TRUE(hotplug.Heard().empty());
    EXPECT_EQ(target.Claims, 2);
    EXPECT_EQ(target.Releases, 2);
    EXPECT_FALSE(target.Claimed);
    EXPECT_EQ(Reopened(0).first, DevicePlace::InSocket("1-1", 12));
}

// A chip that keeps a write only until it is reset: the read-back shows the
// write, the cycle brings the old image back, and the device runs with its
// old configuration at its old address, which the next read shows.
TEST_F(LibUsbCycleTest, ACounterfeitThatLosesItsWriteAtTheResetRunsAsBefore) {
    StandInUsb::Device& target = Add(Family(1, 0xE3B0, "Korvel B", Chip::LosesWritesAtReset));
    const Ft232rImage before = ImageOf(target);

    const Cycled cycled = RewriteAndCycle(0);
    EXPECT_EQ(cycled.Status, FT_OK);
    EXPECT_TRUE(cycled.Running == RunningFrom(before));
    EXPECT_EQ(cycled.Close, FT_OK);
    EXPECT_EQ(ImageOf(target), before);
    EXPECT_EQ(target.Address, 11);
    EXPECT_TRUE(Reopened(0).second == RunningFrom(before));
    const ScanResult r = ScanDevices(*usb_);
    ASSERT_EQ(r.Entries.size(), 1u);
    EXPECT_TRUE(r.Entries[0].State.NeedsRewrite());
}

// A reset the device refuses leaves it running its old configuration at
// its address, and says so; a device the backend never touches, and a
// handle it never gave, are not reset at all.  Every handle is closed.
TEST_F(LibUsbCycleTest, ACycleThatCannotBeDoneSaysSo) {
    StandInUsb::Device& target = Add(Family(1, 0xE3B0, "Korvel B"));
    target.ResetFails = true;
    StandInUsb::Device ft2232;
    ft2232.ProductId = 0x6010;
    ft2232.Release = 0x0700;
    ft2232.Ports = {2};
    StandInUsb::Device& other = Add(ft2232);
    const RunningConfig ranBefore = RunningFrom(ImageOf(target));

    const Cycled cycled = RewriteAndCycle(0);
    EXPECT_EQ(cycled.Status, FT_IO_ERROR);
    EXPECT_TRUE(cycled.Running == ranBefore) << "still enumerated as before the write";
    EXPECT_EQ(cycled.Close, FT_OK);
    EXPECT_EQ(target.Resets, 1);
    EXPECT_EQ(target.Address, 11);
    EXPECT_EQ(Reopened(0).first, DevicePlace::InSocket("1-1", 11));

    FT_HANDLE h = nullptr;
    ASSERT_EQ(usb_->FT_Open(1, &h), FT_OK);
    EXPECT_EQ(usb_->FT_CyclePort(h), FT_NOT_SUPPORTED);
    EXPECT_EQ(usb_->FT_Close(h), FT_OK);
    EXPECT_EQ(usb_->FT_CyclePort(h), FT_INVALID_HANDLE);
    EXPECT_EQ(other.Resets + other.Opens, 0);
}

} // namespace
