#pragma once
#include "device/scan/ListChange.h"

// Which road a rewrite came by.
enum class RewriteRoad { Single, Batch, Station };

// How the roads of a rewrite differ, and in nothing else: F9's device, a
// batch's devices and station mode's device are written, read back,
// cycled, awaited and recorded alike.
struct RewritePolicy {
    RewriteRoad Road = RewriteRoad::Single;
    // Each failing step's message shown to the user as it comes, and the
    // one about the device's return after it (F9); else kept for the
    // batch's report or the journal.
    bool ShowMessages = false;
    // A rewrite that stopped before anything reached the chip may only have
    // met a device plugged in or out: once more where the device is now.
    bool RetryWhereItIs = false;
    // How the list read again afterwards is taken: as the user's command,
    // or as a change on the bus that picks no row by itself.
    ListChange Refresh = ListChange::Command;
    // The device was read moments ago, by the refresh that found it: that
    // read stands for the rewrite's first (RewriteFlow::Options).  The
    // user's commands may come long after the list was read.
    bool ListedJustRead = false;

    static RewritePolicy Single() {
        return {RewriteRoad::Single, true, false, ListChange::Command, false};
    }
    static RewritePolicy Batch() {
        return {RewriteRoad::Batch, false, true, ListChange::Command, false};
    }
    static RewritePolicy Station() {
        return {RewriteRoad::Station, false, true, ListChange::Bus, true};
    }
};
