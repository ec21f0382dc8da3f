#include "device/RefreshSelection.h"

RefreshSelection RefreshSelection::After(const std::vector<DeviceEntry>& chosen,
                                         const std::vector<DeviceEntry>& entries,
                                         bool droppedBefore) {
    RefreshSelection selection;
    for (const DeviceEntry& device : chosen)
        // Where places are known the entries carry them; where not, they are
        // all empty and the ids and serial number decide alone.
        if (const auto row = FindEntry(entries, device, true))
            selection.Rows.push_back(*row);
    // A chosen device that has gone leaves no row selected, so that F9
    // cannot rewrite another one.
    if (!chosen.empty())
        selection.Dropped = selection.Rows.empty();
    else if (!droppedBefore && !entries.empty())
        selection.Rows.push_back(0);
    else
        selection.Dropped = droppedBefore;
    if (entries.empty())
        selection.Dropped = false;
    return selection;
}
