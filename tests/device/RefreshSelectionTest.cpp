#include "device/scan/RefreshSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

DeviceEntry Device(const std::string& serial, const std::string& place) {
    DeviceEntry e;
    e.VendorId = 0x0403;
    e.ProductId = 0xE378;
    e.SerialNumber = serial;
    e.Place = DevicePlace::InSocket(place, 0);
    return e;
}

using Rows = std::vector<std::size_t>;

// What a refresh selects decides which device the next F9 writes: the
// chosen devices where they are now, never another device in their place.
TEST(RefreshSelectionTest, ChosenDevicesKeepTheirRowsAndNoOtherDeviceTakesThem) {
    const DeviceEntry a = Device("A", "p1"), b = Device("B", "p2"), c = Device("C", "p3");
    struct Case {
        const char* name;
        std::vector<DeviceEntry> chosen;
        std::vector<DeviceEntry> entries;
        bool droppedBefore;
        Rows rows;
        bool dropped;
    };
    // With nothing chosen, droppedBefore decides: false gives row 0, true keeps the selection
    // empty. In {b, a, c} the chosen {c, a} sit at 2 and 1, hence {2, 1}, unsorted. An emptied
    // list reports no drop, although a is gone.
    const Case cases[] = {
        {"nothing chosen: the first row", {}, {a, b}, false, {0}, false},
        {"chosen devices follow, current first", {c, a}, {b, a, c}, false, {2, 1}, false},
        {"the chosen device left", {a}, {b, c}, false, {}, true},
        {"left before, nothing chosen since", {}, {b, c}, true, {}, true},
        {"the list emptied", {a}, {}, false, {}, false},
        {"replugged: same identity at another place", {a}, {Device("A", "p9")}, false, {}, true},
        {"twins without places keep none",
         {Device("A", "")},
         {Device("A", ""), Device("A", "")},
         false,
         {},
         true},
    };
    for (const Case& c : cases) {
        const RefreshSelection s = RefreshSelection::After(c.chosen, c.entries, c.droppedBefore);
        EXPECT_EQ(s.Rows, c.rows) << c.name;
        EXPECT_EQ(s.Dropped, c.dropped) << c.name;
    }
}

// A refresh the bus brought about picks a row by itself only for the one
// device just plugged into a list with nothing selected.
TEST(RefreshSelectionTest, ABusChangeSelectsOnlyTheOneDeviceJustPluggedIn) {
    const DeviceEntry a = Device("A", "p1"), b = Device("B", "p2"), c = Device("C", "p3");
    struct Case {
        const char* name;
        std::vector<DeviceEntry> chosen, listed, entries;
        Rows rows;
    };
    // Newcomers are entries not in listed: from {a} to {a, c} there is one, at row 1; {b, a, c}
    // has two, so neither is picked.
    const Case cases[] = {
        {"the chosen device follows", {b}, {a, b}, {c, a, b}, {2}},
        {"one arrived, nothing selected", {}, {a}, {a, c}, {1}},
        {"one arrived into an empty list", {}, {}, {c}, {0}},
        {"two arrived", {}, {a}, {b, a, c}, {}},
        {"one left, none arrived", {}, {a, b}, {b}, {}},
        {"nothing selected, nothing new: not the first row", {}, {a, b}, {a, b}, {}},
        {"a device replugged is new at its new place", {}, {a}, {Device("A", "p7")}, {0}},
    };
    for (const Case& c : cases) {
        const RefreshSelection s = RefreshSelection::AfterBusChange(c.chosen, c.listed, c.entries);
        EXPECT_EQ(s.Rows, c.rows) << c.name;
    }
}

} // namespace
