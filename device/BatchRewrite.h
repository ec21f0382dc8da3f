#pragma once
#include "device/BatchSink.h"
#include "device/D2xxApi.h"
#include "device/DeviceReturn.h"
#include "device/DeviceScan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What became of one device of a batch.
struct BatchOutcome {
    enum class Result { Rewritten, Failed, NotRun };

    DeviceEntry Device; // as the caller listed it
    Result Outcome = Result::NotRun;
    FT_STATUS Status = FT_OK; // the rewrite's; FT_OK for a device not run
    // What the rewrite would have shown, in order (UTF-8): a failure's one
    // message, or a successful rewrite's request to replug the device.
    std::vector<std::string> Messages;
    // A rewritten device's port cycle, and what came of it once the caller
    // waited for the device (DeviceReturn).
    Reenumeration Cycle = Reenumeration::NotNeeded;
    ReturnVerdict Verdict = ReturnVerdict::InOrder;
};

struct BatchReport {
    std::vector<BatchOutcome> Outcomes; // one per device given, in its order
    bool Cancelled = false;

    std::size_t Count(BatchOutcome::Result result) const;
    // What came of a rewritten device's cycle: one back with its old
    // settings counts as failed, with the message that says so.
    void SetVerdict(std::size_t position, ReturnVerdict verdict);
};

// Rewrites several listed devices one after another, each through the same
// routine as a single rewrite and bound to its own entry's identity.  The
// failing step's message is collected for the report rather than shown.
// A cancel takes effect between devices only.
//
// When a device is not where its entry says (one plugged in or out during
// the batch moves the later devices' indices), nothing has been written to
// it; the batch then finds where the remaining devices are now, by place
// where the backend tells places and otherwise by ids and serial number,
// and tries that device once more at its new index.  A device that is gone
// keeps the ordinary message of its failed step.
class BatchRewrite {
public:
    BatchRewrite(D2xxApi& d2xx, std::vector<DeviceEntry> devices);

    BatchReport Run(BatchSink& sink);

private:
    BatchOutcome RewriteOne(std::size_t position);
    // Whether the device at `from` was found.
    bool Relocate(std::size_t from);

    D2xxApi& d2xx_;
    std::vector<DeviceEntry> devices_;  // as the caller listed them
    std::vector<std::int32_t> indices_; // where each one is now, as far as known
    // A device cycled after its rewrite leaves and comes back while the batch
    // goes on: the later devices' indices shift and shift back.
    bool cycled_ = false;
};
