#include "device/account/DeviceAccount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

DeviceEntry Device(const std::string& serial, const std::string& place) {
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
    account.Listed(Scan({Device("A", "1@1"), Device("B", "2@1")}));
    const DeviceId a = account.Scan().Entries[0].Id;
    const DeviceId b = account.Scan().Entries[1].Id;
    ASSERT_NE(a, 0u);
    ASSERT_NE(a, b);

    account.SetActivity(a, DeviceActivity::Reconnecting);
    account.Moved(a, Device("A", "1@2"));
    EXPECT_EQ(account.Find(a)->Place, "1@2");
    const std::vector<DeviceEntry> before =
        account.Listed(Scan({Device("B", "2@1"), Device("A", "1@2")}));
    EXPECT_EQ(before[0].Id, a);
    EXPECT_EQ(account.Scan().Entries[0].Id, b);
    EXPECT_EQ(account.Scan().Entries[1].Id, a);
    EXPECT_EQ(account.Record(a)->Activity, DeviceActivity::Reconnecting);

    // A unplugged and plugged in again: a new device, nothing kept.
    account.Listed(Scan({Device("B", "2@1"), Device("A", "1@3")}));
    const DeviceId again = account.Scan().Entries[1].Id;
    EXPECT_NE(again, a);
    EXPECT_EQ(account.Record(again)->Activity, DeviceActivity::None);
    EXPECT_EQ(account.Find(a), nullptr);
    ASSERT_TRUE(account.LastKnown(a));
    EXPECT_EQ(account.LastKnown(a)->Place, "1@2");
    EXPECT_FALSE(account.LastKnown(9999));
}

// Without places, a device is known by its ids and serial number; twins in
// their order on the bus, so that one plugged in beside its twin is new.
TEST(DeviceAccountTest, WithoutPlacesTwinsAreKnownInTheirOrder) {
    DeviceAccount account;
    account.Listed(Scan({Device("T", ""), Device("U", "")}));
    const DeviceId t = account.Scan().Entries[0].Id;
    const DeviceId u = account.Scan().Entries[1].Id;
    account.Listed(Scan({Device("U", ""), Device("T", ""), Device("T", "")}));
    EXPECT_EQ(account.Scan().Entries[0].Id, u);
    EXPECT_EQ(account.Scan().Entries[1].Id, t);
    const DeviceId twin = account.Scan().Entries[2].Id;
    EXPECT_NE(twin, t);
    EXPECT_NE(twin, u);
}

// The last rewrite stays with the device, whatever road it came by, until
// the device leaves.
TEST(DeviceAccountTest, TheLastRewriteStaysWithTheDevice) {
    DeviceAccount account;
    account.Listed(Scan({Device("A", "1@1")}));
    const DeviceId a = account.Scan().Entries[0].Id;
    FlowResult failed;
    failed.Device = account.Scan().Entries[0];
    failed.Outcome.Status = FT_EEPROM_WRITE_FAILED;
    account.Rewrote(a, failed, RewriteRoad::Batch);
    account.Listed(Scan({Device("A", "1@1")}));
    ASSERT_TRUE(account.Record(a)->LastRewrite);
    EXPECT_TRUE(account.Record(a)->LastRewrite->Failed());
    EXPECT_EQ(account.Record(a)->LastRoad, RewriteRoad::Batch);
    account.Listed(Scan({}));
    account.Listed(Scan({Device("A", "1@2")}));
    EXPECT_FALSE(account.Record(account.Scan().Entries[0].Id)->LastRewrite);
}

} // namespace
