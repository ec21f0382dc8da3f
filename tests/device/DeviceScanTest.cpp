#include "device/scan/DeviceScan.h"
#include "device/backends/DemoBus.h"
#include "device/d2xx/DeviceAccess.h"
#include "device/d2xx/HandleGuard.h"
#include "device/family/SerNumUSB.h"
#include "device/rewrite/DoProgDevice.h"
#include "tests/device/LibraryView.h"
#include "tests/device/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

class DeviceScanTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(bus.OpenHandles(), 0) << "a handle was left open";
        EXPECT_EQ(bus.UnknownCloses(), 0) << "a handle was closed that was never opened";
    }
    static SimulatedDevice Family(std::uint16_t pid, std::string description,
                                  std::string serial = "12345678") {
        return MakeSimulatedDevice(0x0403, pid, "Korvel", std::move(description),
                                   std::move(serial));
    }
    SimulatedBus bus;
};

TEST_F(DeviceScanTest, NoDevice) {
    ScanResult r = ScanDevices(bus);
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.DeviceCount, 0u);
    EXPECT_TRUE(r.Entries.empty());
}

TEST_F(DeviceScanTest, ForeignDevicesAreCountedNotListed) {
    bus.Add(MakeSimulatedDevice(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A1"));
    bus.Add(MakeSimulatedDevice(0x1234, 0xE378, "Other", "Other maker", "12345678"));
    ScanResult r = ScanDevices(bus);
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.DeviceCount, 2u);
    EXPECT_TRUE(r.Entries.empty());
}

// An FT232R at 0403:0000 is the family's with its product id erased only
// where it does not hold the chip maker's own strings: a generic cable whose
// id the driver erased is another maker's, counted, not listed, and never
// offered the family's restore; on the bus and on the library alike.  What
// ties a listed one to the family is for the restore question to weigh.
TEST_F(DeviceScanTest, AnotherMakersChipWithItsProductIdErasedIsNotTheFamilys) {
    for (const bool library : {false, true}) {
        SCOPED_TRACE(library ? "the vendor's library" : "the bus");
        bus = SimulatedBus();
        bus.Add(
            MakeSimulatedDevice(0x0403, ErasedProductId, "FTDI", "FT232R USB UART", "A50285BI"));
        bus.Add(MakeSimulatedDevice(0x0403, ErasedProductId, "Korvel", "Korvel K-Link USB",
                                    "KV0000ER"));
        LibraryView view(bus);
        const ScanResult r = library ? ScanDevices(view) : ScanDevices(bus);
        EXPECT_EQ(r.DeviceCount, 2u);
        EXPECT_EQ(r.Foreign, 1u);
        ASSERT_EQ(r.Entries.size(), 1u);
        EXPECT_EQ(r.Entries[0].SerialNumber, "KV0000ER");
        EXPECT_TRUE(r.Entries[0].State.ProductErased);
        EXPECT_EQ(r.Entries[0].Manufacturer, "Korvel");
    }
}

TEST_F(DeviceScanTest, CountFailureOpensNothing) {
    bus.Add(Family(0xE378, "K"));
    bus.SetListStatus(FT_IO_ERROR);
    ScanResult r = ScanDevices(bus);
    EXPECT_FALSE(r.Success);
    EXPECT_TRUE(r.Entries.empty());
    EXPECT_EQ(bus.CallNames(), std::vector<std::string>{"FT_ListDevices"});
}

TEST_F(DeviceScanTest, FamilyAroundForeignAndUnopenableOrUnreadable) {
    bus.Add(Family(0xE378, "First", "12345678"));
    bus.Add(MakeSimulatedDevice(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A1"));
    bus.Add(Family(0xE3B1, "Third", std::string("\x41\x42\x05\x85\x43\x11\x2A\x9A", 8)));
    SimulatedDevice busy = Family(0xE37C, "Busy");
    busy.OpenStatus = FT_DEVICE_NOT_OPENED;
    busy.SerialPort = "ttyUSB3";
    busy.UsbPort = "1-4";
    bus.Add(busy);
    SimulatedDevice unreadable = Family(0xE37D, "Unreadable");
    unreadable.ReadStatus = FT_EEPROM_READ_FAILED;
    bus.Add(unreadable);

    ScanResult r = ScanDevices(bus);
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.DeviceCount, 5u);
    ASSERT_EQ(r.Entries.size(), 3u);
    EXPECT_EQ(r.Entries[0].DeviceIndex, 0);
    EXPECT_EQ(r.Entries[0].Description, "First");
    EXPECT_EQ(r.Entries[0].SerialText, "979-52-252627");
    EXPECT_EQ(r.Entries[1].DeviceIndex, 2);
    EXPECT_EQ(r.Entries[1].Description, "Third");
    EXPECT_EQ(r.Entries[1].SerialText, "051-05-001989");
    // The busy one is listed with what the bus tells without opening it,
    // in a state that no command picks.
    const DeviceEntry& held = r.Entries[2];
    EXPECT_EQ(held.DeviceIndex, 3);
    EXPECT_EQ(held.State.Reach, DeviceReach::HeldElsewhere);
    EXPECT_EQ(held.Place, bus.PlaceAt(3));
    EXPECT_EQ(held.Port, "ttyUSB3");
    EXPECT_EQ(held.UsbPort, "1-4");
    EXPECT_EQ(held.ProductId, 0xE37C);
    EXPECT_EQ(held.Description, "Busy");
    EXPECT_EQ(held.SerialNumber, "12345678");
    EXPECT_FALSE(held.State.NeedsRewrite() || held.State.NeedsReplug() ||
                 held.State.CannotBeRewritten());
    // Every index is opened once, in order; the busy one is never closed.
    std::vector<std::int32_t> opened;
    int closes = 0;
    for (const auto& call : bus.Calls()) {
        if (call.Name == "FT_Open")
            opened.push_back(call.DeviceIndex);
        closes += call.Name == "FT_Close";
    }
    EXPECT_EQ(opened, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(closes, 4);
    // Why the others are not listed, or listed unread: the counts stay.
    EXPECT_EQ(r.Foreign, 1u);
    EXPECT_EQ(r.NotOpened, 1u);
    EXPECT_EQ(r.NotRead, 1u);
}

// A serial number of another length than the family's shows the fixed
// text; one with a zero byte, which the record cuts there, shows its whole
// 8 bytes, as the bus reads them, and the device as one that a rewrite
// cannot put back.
TEST_F(DeviceScanTest, OddSerialsShowTheFixedTextAndAZeroByteItsDisplayForm) {
    const std::string zeroByte("1234\0"
                               "678",
                               8);
    bus.Add(Family(0xE378, "Short", "1234"));
    bus.Add(Family(0xE378, "ZeroByte", zeroByte));
    bus.Add(Family(0xE378, "Long", "1234567890ABCDE")); // the longest an FT232R holds
    ScanResult r = ScanDevices(bus);
    ASSERT_EQ(r.Entries.size(), 3u);
    EXPECT_EQ(r.Entries[0].SerialText, "000-00-0000");
    EXPECT_EQ(r.Entries[1].SerialNumber, zeroByte);
    EXPECT_EQ(r.Entries[1].SerialText, FormatSerialNumber(zeroByte, GetSerialBase(0xE378)));
    EXPECT_NE(r.Entries[1].SerialText, "000-00-0000");
    EXPECT_TRUE(r.Entries[1].State.CannotBeRewritten());
    EXPECT_FALSE(r.Entries[1].State.NeedsRewrite()) << "no command picks it for a rewrite";
    EXPECT_EQ(r.Entries[2].SerialText, "000-00-0000");
    EXPECT_FALSE(r.Entries[2].State.CannotBeRewritten());
}

TEST_F(DeviceScanTest, DescriptionKeepsItsBytesUpToTheChipsLimit) {
    bus.Add(Family(0xE378, "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0"));
    // "Korvel" and an 8-character serial leave 32 of the FT232R's 46 characters.
    bus.Add(Family(0xE378, std::string(32, 'D')));
    ScanResult r = ScanDevices(bus);
    ASSERT_EQ(r.Entries.size(), 2u);
    EXPECT_EQ(r.Entries[0].Description, "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0");
    EXPECT_EQ(r.Entries[1].Description, std::string(32, 'D'));
}

// A device whose checksum fails but whose strings are whole (a rewrite
// stopped half-way) is listed, so that it can be rewritten; one whose
// strings do not decode is only counted.
TEST_F(DeviceScanTest, BlankOrCorruptEepromIsCountedNotListed) {
    SimulatedDevice blank;
    blank.Eeprom.fill(0xFF);
    bus.Add(blank);
    SimulatedDevice corrupt = Family(0xE378, "Corrupt");
    corrupt.Eeprom[0x11] = 0x7E; // the description runs into the checksum
    bus.Add(corrupt);
    SimulatedDevice damaged = Family(0xE378, "Damaged");
    damaged.Eeprom[0x7E] ^= 0xFF; // the checksum
    bus.Add(damaged);
    bus.Add(Family(0xE3B0, "Good"));
    ScanResult r = ScanDevices(bus);
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.DeviceCount, 4u);
    ASSERT_EQ(r.Entries.size(), 2u);
    EXPECT_EQ(r.Entries[0].DeviceIndex, 2);
    EXPECT_EQ(r.Entries[0].Description, "Damaged");
    EXPECT_EQ(r.Entries[1].DeviceIndex, 3);
    EXPECT_EQ(r.Entries[1].Description, "Good");
}

// A refresh after a plug-in: only devices not read before at their place
// are read; every device is still opened, so one that another program took
// drops out, and one that failed before is tried again.
TEST_F(DeviceScanTest, RefreshReadsOnlyDevicesNewAtTheirPlace) {
    bus.Add(Family(0xE378, "Kept"));
    bus.Add(MakeSimulatedDevice(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A1"));
    bus.Add(Family(0xE3B0, "Taken"));
    SimulatedDevice unreadable = Family(0xE37D, "Unreadable");
    unreadable.ReadStatus = FT_EEPROM_READ_FAILED;
    bus.Add(unreadable);
    const ScanResult first = ScanDevices(bus);
    ASSERT_EQ(first.Entries.size(), 2u);
    EXPECT_FALSE(first.Entries[0].Place.empty());
    EXPECT_NE(first.Entries[0].Place, first.Entries[1].Place);
    EXPECT_EQ(first.ForeignPlaces.size(), 1u);

    bus.Insert(0, Family(0xE37C, "New")); // moves every index up
    bus.Device(3).OpenStatus = FT_DEVICE_NOT_OPENED;
    bus.Device(4).ReadStatus = FT_OK;
    bus.ClearCalls();
    const ScanResult refreshed = ScanDevices(bus, first);

    ASSERT_TRUE(refreshed.Success);
    EXPECT_EQ(refreshed.DeviceCount, 5u);
    std::vector<std::string> listed;
    for (const DeviceEntry& e : refreshed.Entries)
        listed.push_back(e.Description + "@" + std::to_string(e.DeviceIndex));
    // Taken by another program: its row says so, with what its
    // enumeration told, and nothing kept of what was read before.
    EXPECT_EQ(listed, (std::vector<std::string>{"New@0", "Kept@1", "Taken@3", "Unreadable@4"}));
    EXPECT_TRUE(refreshed.Entries[2].State.NotOpened());
    std::vector<std::int32_t> opened;
    std::vector<std::int32_t> read;
    for (const auto& call : bus.Calls()) {
        if (call.Name == "FT_Open")
            opened.push_back(call.DeviceIndex);
        if (call.Name == "FT_EE_Read")
            read.push_back(call.DeviceIndex);
    }
    EXPECT_EQ(opened, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(read, (std::vector<std::int32_t>{0, 4}));
    EXPECT_EQ(refreshed.ForeignPlaces, first.ForeignPlaces);
    // The foreign device is still counted as such, though not read again.
    EXPECT_EQ(refreshed.Foreign, 1u);
    EXPECT_EQ(refreshed.NotOpened, 1u);
    EXPECT_EQ(refreshed.NotRead, 0u);

    // Unplugged and plugged in again at the same index: a new place, read again.
    bus.Remove(1);
    bus.Insert(1, Family(0xE378, "Kept, rewritten elsewhere"));
    bus.ClearCalls();
    const ScanResult replugged = ScanDevices(bus, refreshed);
    ASSERT_GE(replugged.Entries.size(), 2u);
    EXPECT_EQ(replugged.Entries[1].Description, "Kept, rewritten elsewhere");
    int reads = 0;
    for (const auto& call : bus.Calls())
        reads += call.Name == "FT_EE_Read";
    EXPECT_EQ(reads, 1);
}

// A device plugged in ahead of the devices still to be opened moves them
// up an index while the scan runs: one is met twice, the last never.  Each
// device is listed once, and the scan says that it met the shift, so that
// the next one, which lists every device, is run.  A device plugged in at
// the end moves nothing.
TEST_F(DeviceScanTest, ADeviceMetTwiceIsListedOnceAndTheShiftTold) {
    struct Case {
        const char* name;
        std::size_t at;
        int beforeOpen; // the scan's open the plug-in comes before
        std::vector<std::string> listed;
        bool shifted;
    };
    const Case cases[] = {
        {"ahead of the first device opened", 0, 2, {"A", "B"}, true},
        {"between the two devices opened", 1, 3, {"A", "B"}, true},
        {"at the end", 3, 2, {"A", "B", "C"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBus shifting;
        shifting.Add(Family(0xE378, "A", "AAAAAAAA"));
        shifting.Add(Family(0xE378, "B", "BBBBBBBB"));
        shifting.Add(Family(0xE378, "C", "CCCCCCCC"));
        const ScanResult before = ScanDevices(shifting);
        const auto plugInDuring = [&](auto scan) {
            shifting.SetOpenHook([&](SimulatedBus& b, int openNumber) {
                if (openNumber == c.beforeOpen)
                    b.Insert(c.at, Family(0xE37D, "New", "NNNNNNNN"));
            });
            return scan();
        };
        const ScanResult full = plugInDuring([&] { return ScanDevices(shifting); });
        shifting.Remove(c.at);
        const ScanResult refresh = plugInDuring([&] { return ScanDevices(shifting, before); });
        shifting.Remove(c.at);
        for (const ScanResult& r : {full, refresh}) {
            std::vector<std::string> listed;
            for (const DeviceEntry& e : r.Entries)
                listed.push_back(e.Description);
            EXPECT_EQ(listed, c.listed);
            EXPECT_EQ(r.IndexesShifted, c.shifted);
        }
        const ScanResult after = ScanDevices(shifting);
        EXPECT_FALSE(after.IndexesShifted);
        EXPECT_EQ(after.Entries.size(), 3u);
        EXPECT_EQ(shifting.OpenHandles(), 0);
    }
}

// The calls of `name` the bus answered since its calls were cleared.
long CallsOf(const SimulatedBus& bus, const std::string& name) {
    return std::count_if(bus.Calls().begin(), bus.Calls().end(),
                         [&](const SimulatedBus::Call& call) { return call.Name == name; });
}

// The place of the device with `serial` as the library's info list names
// it, built anew once the device is open: what each entry's place must be.
DevicePlace PlaceNow(SimulatedBus& bus, D2xxApi& library, const std::string& serial) {
    for (std::size_t i = 0; i < bus.Size(); ++i) {
        if (bus.Config(i).SerialNumber != serial)
            continue;
        HandleGuard device(library);
        if (device.Open(static_cast<int>(i)) != FT_OK)
            return {};
        return DeviceAccess(library).PlaceOf(device.Handle());
    }
    return {};
}

// On the vendor's library a scan builds its device info list once, before
// its opens, and finds each device's place there at the index it opened,
// the held device's too; the ids and serial number the open device reports
// show the entry to be its own.  A device plugged in during the scan moves
// the others to other indexes: the list is built once more, and every
// place is still the device's own.
TEST_F(DeviceScanTest, OnTheLibraryOneInfoListServesTheScanUnlessTheBusChanges) {
    LibraryView library(bus, true);
    for (int i = 0; i < 8; ++i)
        bus.Add(Family(0xE378, "K-Link", "KV0000" + std::to_string(10 + i)));
    bus.Add(MakeSimulatedDevice(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A5"));
    SimulatedDevice held = Family(0xE37C, "Held", "KV000099");
    held.OpenStatus = FT_DEVICE_NOT_OPENED;
    bus.Add(held);

    bus.ClearCalls();
    const ScanResult r = ScanDevices(library);
    EXPECT_EQ(CallsOf(bus, "FT_CreateDeviceInfoList"), 1);
    EXPECT_EQ(CallsOf(bus, "FT_GetDeviceInfoDetail"), 10);
    ASSERT_EQ(r.Entries.size(), 9u);
    EXPECT_EQ(r.Entries.back().State.Reach, DeviceReach::HeldElsewhere);
    EXPECT_FALSE(r.IndexesShifted);
    for (const DeviceEntry& e : r.Entries) {
        if (e.State.NotOpened())
            continue;
        EXPECT_FALSE(e.Place.empty()) << e.SerialNumber;
        EXPECT_EQ(e.Place, PlaceNow(bus, library, e.SerialNumber)) << e.SerialNumber;
    }

    bus.SetOpenHook([](SimulatedBus& b, int openNumber) {
        if (openNumber == 3)
            b.Insert(0, Family(0xE37D, "New", "KV000077"));
    });
    bus.ClearCalls();
    const ScanResult shifted = ScanDevices(library);
    bus.SetOpenHook(nullptr);
    EXPECT_EQ(CallsOf(bus, "FT_CreateDeviceInfoList"), 2);
    EXPECT_TRUE(shifted.IndexesShifted);
    for (const DeviceEntry& e : shifted.Entries)
        if (!e.State.NotOpened())
            EXPECT_EQ(e.Place, PlaceNow(bus, library, e.SerialNumber)) << e.SerialNumber;
}

// A library of a version without FT_ReadEE.
class WithoutReadEE : public LibraryView {
public:
    using LibraryView::LibraryView;
    FT_STATUS FT_ReadEE(FT_HANDLE, DWORD, LPWORD) override { return FT_NOT_SUPPORTED; }
};

// What a write cut short leaves of `config`'s image, the rewrite's image
// taken for its first `words` words, plugged in again: it enumerates from
// an EEPROM whose checksum fails.
SimulatedDevice CutShort(const DeviceConfig& config, std::size_t words) {
    SimulatedDevice device = MakeSimulatedDevice(config);
    const Ft232rImage written = MakeFt232rImage(
        MakeRewrittenConfig(config.Data.VendorId, config.Data.ProductId, config.Manufacturer,
                            config.Description, config.SerialNumber));
    std::copy(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(2 * words),
              device.Eeprom.begin());
    return device;
}

// The vendor's library shows a chip whose EEPROM does not check out as the
// FT232R's defaults.  Such a chip alone is read word by word: where its
// words hold the family's ids, it is listed as a backend that drives the
// chip lists it, from its EEPROM with the bad checksum, and F9 rewrites it
// with its identity; any other stays another maker's, and so does every
// chip on a library without FT_ReadEE.  No other device is read so.
TEST_F(DeviceScanTest, OnTheLibraryAWriteCutShortIsFoundByTheChipsWords) {
    const std::string serial("KV\x12\x34"
                             "A\x23\x45\x67",
                             8);
    const std::string zeroInSerial("KV\x12\x34"
                                   "A\x00\x45\x67",
                                   8);
    const auto family = [](std::uint16_t productId, const std::string& serialNumber) {
        return MakeDeviceConfig(0x0403, productId, "Korvel", "Korvel K-Term USB", serialNumber);
    };
    struct Case {
        const char* name;
        SimulatedDevice device;
        bool withReadEE;
        long wordReads;
        // Where it is listed: its product id and serial number as its
        // EEPROM holds them, and whether F9 rewrites it.
        std::optional<DeviceConfig> listed;
        bool rewritable;
    };
    const Case cases[] = {
        {"a family device", CutShort(family(0xE37C, serial), 20), true, 64, family(0xE37C, serial),
         true},
        // The library would cut it at the zero byte: no rewrite, as on libusb.
        {"one whose serial number holds a zero byte", CutShort(family(0xE37C, zeroInSerial), 20),
         true, 64, family(0xE37C, zeroInSerial), false},
        {"one whose product id was erased", CutShort(family(0x0000, "KV0000EE"), 20), true, 64,
         family(0x0000, "KV0000EE"), false},
        {"another maker's", CutShort(MakeDeviceConfig(0x0403, 0x6001, "Acme", "Gadget", "X1"), 20),
         true, 64, std::nullopt, false},
        {"the chip's defaults, checking out",
         MakeSimulatedDevice(0x0403, 0x6001, "FTDI", "FT232R USB UART", ""), true, 64, std::nullopt,
         false},
        {"another maker's with a serial number",
         MakeSimulatedDevice(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A5"), true, 0,
         std::nullopt, false},
        {"a family device, on a library without FT_ReadEE", CutShort(family(0xE37C, serial), 20),
         false, 0, std::nullopt, false},
    };
    for (const bool infoList : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (infoList ? ", with the info list" : ""));
            SimulatedBus cut;
            cut.Add(Family(0xE378, "K-Link", "KV000010"));
            const std::size_t at = cut.Add(c.device);
            ASSERT_FALSE(c.listed && Ft232rChecksumHolds(cut.Device(at).Eeprom));
            LibraryView withReadEE(cut, infoList);
            WithoutReadEE without(cut, infoList);
            D2xxApi& library = c.withReadEE ? static_cast<D2xxApi&>(withReadEE) : without;

            const ScanResult r = ScanDevices(library);
            const auto wordReadsAt = [&](std::int32_t index) {
                return std::count_if(cut.Calls().begin(), cut.Calls().end(), [&](const auto& call) {
                    return call.Name == "FT_ReadEE" && call.DeviceIndex == index;
                });
            };
            EXPECT_EQ(wordReadsAt(0), 0) << "a device that reads as its own is not read again";
            EXPECT_EQ(wordReadsAt(1), c.wordReads);
            EXPECT_EQ(cut.OpenHandles(), 0);
            ASSERT_EQ(r.Entries.size(), c.listed ? 2u : 1u);
            EXPECT_EQ(r.Foreign, c.listed ? 0u : 1u);
            if (!c.listed)
                continue;
            const DeviceEntry& e = r.Entries[1];
            EXPECT_EQ(e.VendorId, 0x0403);
            EXPECT_EQ(e.ProductId, c.listed->Data.ProductId);
            EXPECT_EQ(e.Description, "Korvel K-Term USB");
            EXPECT_EQ(e.SerialNumber, c.listed->SerialNumber) << "whole, as the chip holds it";
            EXPECT_TRUE(e.State.ChecksumBad);
            EXPECT_EQ(e.State.ProductErased, c.listed->Data.ProductId == 0x0000);
            EXPECT_EQ(e.State.NeedsRewrite() && !e.State.CannotBeRewritten(), c.rewritable);
            if (!c.rewritable)
                continue;

            RecordingSink sink;
            const RewriteOutcome outcome = RewriteDevice(library, sink, e);
            EXPECT_TRUE(outcome.Rewritten()) << (sink.Messages.empty() ? "" : sink.Messages[0]);
            ASSERT_TRUE(Ft232rChecksumHolds(cut.Device(at).Eeprom));
            const DeviceConfig now = cut.Config(at);
            EXPECT_EQ(now.Data.ProductId, 0xE37C);
            EXPECT_EQ(now.Manufacturer, "Korvel");
            EXPECT_EQ(now.Description, "Korvel K-Term USB");
            EXPECT_EQ(now.SerialNumber, serial);
            EXPECT_EQ(cut.OpenHandles(), 0);
        }
    }
}

// A backend that fills every buffer to its end without a NUL and points the
// record's strings elsewhere: the scan must stay inside its own buffers.
class HostileBackend : public SimulatedBus {
public:
    FT_STATUS FT_EE_Read(FT_HANDLE h, PFT_PROGRAM_DATA data) override {
        const FT_STATUS s = SimulatedBus::FT_EE_Read(h, data);
        std::memset(data->Description, 'X', 64);
        std::memset(data->SerialNumber, 'Y', 16);
        data->Description = nullptr;
        data->SerialNumber = nullptr;
        return s;
    }
};

TEST(DeviceScanHostileTest, UnterminatedStringsStayInTheirBuffers) {
    HostileBackend hostile;
    hostile.Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "D", "12345678"));
    ScanResult r = ScanDevices(hostile);
    ASSERT_EQ(r.Entries.size(), 1u);
    EXPECT_EQ(r.Entries[0].Description, std::string(64, 'X'));
    EXPECT_EQ(r.Entries[0].SerialText, "000-00-0000");
    EXPECT_EQ(hostile.OpenHandles(), 0);
}

} // namespace
