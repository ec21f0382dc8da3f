#include "device/scan/RefreshSelection.h"

#include <algorithm>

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

RefreshSelection RefreshSelection::AfterBusChange(const std::vector<DeviceEntry>& chosen,
                                                  const std::vector<DeviceEntry>& listed,
                                                  const std::vector<DeviceEntry>& entries) {
    RefreshSelection selection;
    for (const DeviceEntry& device : chosen)
        if (const auto row = FindEntry(entries, device, true))
            selection.Rows.push_back(*row);
    if (!chosen.empty()) {
        selection.Dropped = selection.Rows.empty() && !entries.empty();
        return selection;
    }
    std::vector<std::size_t> arrived;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A device that cannot be told from one listed before (twins without
        // places) counts as listed: it is not known to be new.
        const bool known = std::any_of(listed.begin(), listed.end(), [&](const DeviceEntry& e) {
            return SameIdentity(e, entries[i]) && e.Place == entries[i].Place;
        });
        if (!known)
            arrived.push_back(i);
    }
    if (arrived.size() == 1)
        selection.Rows = arrived;
    return selection;
}
