#pragma once
#include "device/scan/DeviceScan.h"

#include <cstddef>
#include <vector>

// Which rows a refresh selects, from the devices the user had chosen and
// the new scan's entries: a rewrite goes to the devices the user chose, so
// no refresh may quietly hand the choice to another device.
struct RefreshSelection {
    // Rows of the new list, the current one first.
    std::vector<std::size_t> Rows;
    // Whether the user's choice left the list: no row is selected for them
    // until they choose again or the list empties.
    bool Dropped = false;

    // `chosen`: the devices of the selected rows, the current row's first.
    // `droppedBefore`: the choice had already left the list at the last
    // refresh and the user has not chosen since.
    //
    // Each chosen device keeps its row where it is found again (by place
    // where the entries carry places, else by ids and serial number alone;
    // twins that cannot be told apart keep none).  With nothing chosen and
    // no choice dropped, the first row is selected.
    static RefreshSelection After(const std::vector<DeviceEntry>& chosen,
                                  const std::vector<DeviceEntry>& entries, bool droppedBefore);

    // The same for a refresh that devices plugged in or out brought about,
    // which the user did not ask for: it never picks a row by itself, but
    // for one case.  When nothing is chosen and exactly one device of
    // `entries` is new against `listed` (the rows shown before), that one
    // is selected: it is the device the user just plugged in.
    static RefreshSelection AfterBusChange(const std::vector<DeviceEntry>& chosen,
                                           const std::vector<DeviceEntry>& listed,
                                           const std::vector<DeviceEntry>& entries);
};
