#include "device/account/DeviceAccount.h"

#include "device/family/SerNumUSB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include <string>
#include <vector>

namespace {

// A place as a backend that tells addresses gives it.
DevicePlace At(const std::string& socket, std::uint32_t address) {
    return DevicePlace::InSocket(socket, address);
}

DeviceEntry Device(const std::string& serial, const DevicePlace& place) {
    DeviceEntry e;
    e.VendorId = 0x0403;
    e.ProductId = 0xE378;
    e.SerialNumber = serial;
    e.Place = place;
    return e;
}

ScanResult Scan(std::vector<DeviceEntry> entries) {
    ScanResult scan;
    scan.Success = true;
    scan.DeviceCount = static_cast<std::uint32_t>(entries.size());
    scan.Entries = std::move(entries);
    return scan;
}

// A device keeps its id from scan to scan while it stays at its place, and
// across the new address its port cycle gives it; one plugged in anew, even
// into the same socket, is another device.  What the account knew of a
// device goes with it, but its last entry stays for a command that waited.
TEST(DeviceAccountTest, ADeviceKeepsItsIdWhileItStaysAndAcrossItsCycle) {
    DeviceAccount account;
    account.Listed(Scan({Device("A", At("1", 1)), Device("B", At("2", 1))}));
    const DeviceId a = account.Scan().Entries[0].Id;
    const DeviceId b = account.Scan().Entries[1].Id;
    ASSERT_NE(a, 0u);
    ASSERT_NE(a, b);

    account.SetActivity(a, DeviceActivity::Reconnecting);
    account.Moved(a, Device("A", At("1", 2)));
    EXPECT_EQ(account.Find(a)->Place, At("1", 2));
    const std::vector<DeviceEntry> before =
        account.Listed(Scan({Device("B", At("2", 1)), Device("A", At("1", 2))}));
    EXPECT_EQ(before[0].Id, a);
    EXPECT_EQ(account.Scan().Entries[0].Id, b);
    EXPECT_EQ(account.Scan().Entries[1].Id, a);
    EXPECT_EQ(account.Record(a)->Activity, DeviceActivity::Reconnecting);

    // A unplugged and plugged in again: a new device, nothing kept.
    account.Listed(Scan({Device("B", At("2", 1)), Device("A", At("1", 3))}));
    const DeviceId again = account.Scan().Entries[1].Id;
    EXPECT_NE(again, a);
    EXPECT_EQ(account.Record(again)->Activity, DeviceActivity::None);
    EXPECT_EQ(account.Find(a), nullptr);
    ASSERT_TRUE(account.LastKnown(a));
    EXPECT_EQ(account.LastKnown(a)->Place, At("1", 2));
    EXPECT_FALSE(account.LastKnown(9999));
}

// Without places, a device is known by its ids and serial number; twins in
// their order on the bus only while none came or went: once a twin is
// plugged in beside one, which is which cannot be told, and neither keeps
// an id that might move to the other.  Where the serial port is known, it
// tells twins apart: the one that stayed keeps its id, whichever left.
TEST(DeviceAccountTest, WithoutPlacesTwinsAreKnownInTheirOrder) {
    DeviceAccount account;
    account.Listed(Scan({Device("T", {}), Device("U", {})}));
    const DeviceId t = account.Scan().Entries[0].Id;
    const DeviceId u = account.Scan().Entries[1].Id;
    account.Listed(Scan({Device("U", {}), Device("T", {}), Device("T", {})}));
    EXPECT_EQ(account.Scan().Entries[0].Id, u);
    const DeviceId first = account.Scan().Entries[1].Id;
    const DeviceId twin = account.Scan().Entries[2].Id;
    EXPECT_NE(first, t);
    EXPECT_NE(twin, t);
    EXPECT_NE(twin, u);
    EXPECT_NE(twin, first);
    // Both stay: in their order.
    account.Listed(Scan({Device("U", {}), Device("T", {}), Device("T", {})}));
    EXPECT_EQ(account.Scan().Entries[1].Id, first);
    EXPECT_EQ(account.Scan().Entries[2].Id, twin);

    DeviceEntry a = Device("W", {}), b = Device("W", {});
    a.Port = "COM5";
    b.Port = "COM6";
    DeviceAccount ports;
    ports.Listed(Scan({a, b}));
    const DeviceId idA = ports.Scan().Entries[0].Id;
    const DeviceId idB = ports.Scan().Entries[1].Id;
    ports.Listed(Scan({b}));
    EXPECT_EQ(ports.Scan().Entries[0].Id, idB);
    EXPECT_EQ(ports.Find(idA), nullptr);
    EXPECT_EQ(ports.LastKnown(idA)->Port, "COM5");
}

// The last rewrite stays with the device, whatever road it came by, until
// the device leaves.
TEST(DeviceAccountTest, TheLastRewriteStaysWithTheDevice) {
    DeviceAccount account;
    account.Listed(Scan({Device("A", At("1", 1))}));
    const DeviceId a = account.Scan().Entries[0].Id;
    FlowResult failed;
    failed.Device = account.Scan().Entries[0];
    failed.Outcome.Status = FT_EEPROM_WRITE_FAILED;
    account.Rewrote(a, failed, RewriteRoad::Batch);
    account.Listed(Scan({Device("A", At("1", 1))}));
    ASSERT_TRUE(account.Record(a)->LastRewrite);
    EXPECT_TRUE(account.Record(a)->LastRewrite->Failed());
    EXPECT_EQ(account.Record(a)->LastRoad, RewriteRoad::Batch);
    account.Listed(Scan({}));
    account.Listed(Scan({Device("A", At("1", 2))}));
    EXPECT_FALSE(account.Record(account.Scan().Entries[0].Id)->LastRewrite);
}

// Which products an erased device may be: those a family device with its
// description was listed as in this run, gone since or not; devices that
// were not read, or are erased themselves, tell nothing.  Only one fitting
// product is chosen in advance.
TEST(DeviceAccountTest, TheProductsThatFitAnErasedDeviceAreThoseSeenThisRun) {
    const auto device = [](std::uint16_t productId, const std::string& description,
                           const std::string& serial, const DevicePlace& place) {
        DeviceEntry e = Device(serial, place);
        e.ProductId = productId;
        e.Description = description;
        return e;
    };
    DeviceEntry erased = device(0x0000, "K-Link", "KV0000EE", At("9", 1));
    erased.State.ProductErased = true;
    DeviceEntry held = device(0xE37C, "K-Link", "", At("8", 1));
    held.State.Reach = DeviceReach::HeldElsewhere;
    DeviceAccount account;
    account.Listed(Scan({device(0xE378, "K-Link", "KV0000AA", At("1", 1)),
                         device(0xE3B0, "Adapter", "KV0000BB", At("2", 1))}));
    account.Listed(Scan({erased, held})); // the K-Link left
    const DeviceId id = account.Scan().Entries[0].Id;
    std::vector<RestoreChoice> choices = account.RestoreChoices(id);
    ASSERT_EQ(choices.size(), SupportedProductIds.size());
    std::vector<std::uint16_t> fitting;
    for (const RestoreChoice& c : choices) {
        if (c.Fits)
            fitting.push_back(c.ProductId);
        EXPECT_EQ(c.SerialText, FormatSerialNumber("KV0000EE", GetSerialBase(c.ProductId)));
        // Beside each product, what a device of it was listed as.
        const std::vector<std::string> seen =
            c.ProductId == 0xE378   ? std::vector<std::string>{"K-Link"}
            : c.ProductId == 0xE3B0 ? std::vector<std::string>{"Adapter"}
                                    : std::vector<std::string>{};
        EXPECT_EQ(c.Descriptions, seen) << c.ProductId;
    }
    EXPECT_EQ(fitting, std::vector<std::uint16_t>{0xE378});
    EXPECT_EQ(RestoreChoice::Preselected(choices), std::optional<std::uint16_t>(0xE378));
    EXPECT_TRUE(account.RestoreChoices(account.Scan().Entries[1].Id).empty()) << "not erased";

    // Two products listed with the description: both fit, neither is chosen.
    account.Listed(Scan({erased, device(0xE37D, "K-Link", "KV0000CC", At("3", 1))}));
    choices = account.RestoreChoices(id);
    EXPECT_EQ(std::count_if(choices.begin(), choices.end(), [](auto& c) { return c.Fits; }), 2);
    EXPECT_EQ(RestoreChoice::Preselected(choices), std::nullopt);
}

// What ties a device whose product id was erased to the family: the
// description or the manufacturer of a family device listed in this run.
// With neither, nothing does, and the restore question says so.
TEST(DeviceAccountTest, WhatTiesAnErasedDeviceToTheFamily) {
    DeviceEntry family = Device("KV0000AA", At("1", 1));
    family.Manufacturer = "Korvel";
    family.Description = "Korvel K-Link USB";
    const struct {
        const char* name;
        std::string manufacturer;
        std::string description;
        bool tied;
        std::optional<std::uint16_t> preselected;
    } cases[] = {
        {"its description", "Другой", "Korvel K-Link USB", true, 0xE378},
        {"its manufacturer", "Korvel", "Устройство", true, std::nullopt},
        {"neither", "Другой", "Устройство", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceEntry erased = Device("KV0000ER", At("2", 1));
        erased.ProductId = ErasedProductId;
        erased.State.ProductErased = true;
        erased.Manufacturer = c.manufacturer;
        erased.Description = c.description;
        DeviceAccount account;
        account.Listed(Scan({family, erased}));
        const DeviceId id = account.Scan().Entries[1].Id;
        EXPECT_EQ(account.TiedToFamily(id), c.tied);
        EXPECT_EQ(RestoreChoice::Preselected(account.RestoreChoices(id)), c.preselected);
    }
}

// A device that could not be opened is known by its place: once it opens
// there, its row is the same, its serial number known at last.
TEST(DeviceAccountTest, ADeviceFreedWhereItIsKeepsItsId) {
    DeviceEntry held = Device("", At("1-2", 5));
    held.State.Reach = DeviceReach::HeldElsewhere;
    DeviceAccount account;
    account.Listed(Scan({held}));
    const DeviceId id = account.Scan().Entries[0].Id;
    account.Listed(Scan({Device("KV0000AA", At("1-2", 5))}));
    EXPECT_EQ(account.Scan().Entries[0].Id, id);
    account.Listed(Scan({Device("KV0000AA", At("1-2", 6))})); // plugged in again
    EXPECT_NE(account.Scan().Entries[0].Id, id);
}

// A device another program holds, swapped in its socket within one
// refresh for another: where what was known of it (its ids, its
// description) differs, the newcomer is a new device, without the held
// one's record; where it is the same, it is the held device, freed.
TEST(DeviceAccountTest, AnotherDeviceInAHeldDevicesSocketIsNew) {
    DeviceEntry held = Device("", At("1-2", 5));
    held.Description = "Korvel K-Link USB";
    held.State.Reach = DeviceReach::HeldElsewhere;
    DeviceEntry other = Device("KV0000BB", At("1-2", 5));
    other.Description = "Korvel K-Port USB";
    DeviceEntry otherProduct = Device("KV0000CC", At("1-2", 5));
    otherProduct.Description = "Korvel K-Link USB";
    otherProduct.ProductId = 0xE37D;
    DeviceEntry same = Device("KV0000AA", At("1-2", 5));
    same.Description = "Korvel K-Link USB";
    const struct {
        const char* name;
        DeviceEntry now;
        bool sameDevice;
    } cases[] = {{"another description", other, false},
                 {"another product", otherProduct, false},
                 {"the same ids and description", same, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceAccount account;
        account.Listed(Scan({held}));
        const DeviceId id = account.Scan().Entries[0].Id;
        FlowResult failed;
        failed.Outcome.Status = FT_DEVICE_NOT_OPENED;
        account.Rewrote(id, failed, RewriteRoad::Single);
        account.Listed(Scan({c.now}));
        EXPECT_EQ(account.Scan().Entries[0].Id == id, c.sameDevice);
        EXPECT_EQ(account.Record(account.Scan().Entries[0].Id)->Failed(), c.sameDevice);
    }
}

// A device that left is kept for a while after it left and while anything
// names it (a command waiting for its turn, a late return awaited), then
// forgotten.  However many leave while named, the account keeps the last
// entries of the latest MaxDeparted alone.
TEST(DeviceAccountTest, ADepartedDeviceIsForgottenOnceNothingNamesIt) {
    using namespace std::chrono_literals;
    const DeviceAccount::Clock::time_point start{};
    DeviceAccount account;
    account.Listed(Scan({Device("A", At("1", 1)), Device("B", At("2", 1))}), start);
    const DeviceId a = account.Scan().Entries[0].Id;
    const DeviceId b = account.Scan().Entries[1].Id;
    account.Listed(Scan({Device("B", At("2", 1))}), start + 1s); // A left
    const struct {
        std::chrono::seconds at;
        bool named;
        bool kept;
    } steps[] = {
        {5s, false, true},   // left less than the keeping time ago
        {11s, true, true},   // named still
        {11s, false, false}, // neither: forgotten
    };
    for (const auto& step : steps) {
        account.ForgetDeparted(start + step.at, 10s, [&](DeviceId) { return step.named; });
        EXPECT_EQ(account.LastKnown(a).has_value(), step.kept) << step.at.count();
    }
    EXPECT_EQ(account.Departed(), 0u);

    // B and then 299 more leave, one after another, each named for good.
    for (int n = 0; n < 300; ++n)
        account.Listed(Scan({Device("N" + std::to_string(n), At("3", n + 1))}),
                       start + 20s + std::chrono::milliseconds(n));
    EXPECT_EQ(account.Departed(), DeviceAccount::MaxDeparted);
    EXPECT_FALSE(account.LastKnown(b)) << "the longest gone";
    const DeviceId last = account.Scan().Entries[0].Id;
    EXPECT_TRUE(account.LastKnown(last - 1)) << "the latest gone";
}

} // namespace
