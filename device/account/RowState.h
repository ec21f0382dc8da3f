#pragma once
#include "device/account/DeviceAccount.h"
#include "device/state/DeviceKind.h"

#include <vector>

// What a listed device's row shows, decided here once from its kind as read
// (DeviceKind), what is under way for it and its last rewrite in this run:
// a device written or awaited shows so, with a busy image of its own; then
// one that could not be opened, whose product id was erased or whose
// identity cannot be written back, whatever came of a rewrite; then a
// failed rewrite, marked as such for as long as the device stays attached;
// then the kind as read.
struct RowState {
    enum class Kind {
        InOrder,
        NeedsRewrite,
        NeedsReplug,
        CannotBeRewritten,
        HeldElsewhere,
        NoAccess,
        ProductErased,
        WriteCutShort,
        Failed,
        Rewriting,
        Reconnecting,
    };
    // The image beside the state's text; Failed is the platform's error sign.
    enum class Image { InOrder, Warning, Replug, Blocked, Held, Erased, Busy, Failed };

    Kind State = Kind::InOrder;
    // The device as read, whatever is under way.
    DeviceKind Read = DeviceKind::InOrder;
    const char* Text = ""; // UTF-8
    Image Picture = Image::InOrder;
    // A failed rewrite in this run: the state's own (Failed), or one beside
    // what the device reads as now, where its write went in and did not
    // hold (a product id erased again after its restore).
    bool FailureMark = false;

    static RowState Of(const DeviceEntry& device, const DeviceRecord* record);
    // Every state a row can show, for a column that must fit each one.
    static std::vector<RowState> All();
};
