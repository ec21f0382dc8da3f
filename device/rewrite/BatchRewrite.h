#pragma once
#include "device/d2xx/D2xxApi.h"
#include "device/rewrite/BatchSink.h"
#include "device/rewrite/DeviceReturn.h"
#include "device/rewrite/ReturnWait.h"
#include "device/rewrite/RewriteFlow.h"
#include "device/scan/DeviceScan.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What became of one device of a batch.
struct BatchOutcome {
    enum class Result { Rewritten, Failed, NotRun };

    DeviceEntry Device; // as the caller listed it
    Result Outcome = Result::NotRun;
    // The rewrite's flow, whole: what was shown, the failed step, whether
    // anything reached the chip, the port cycle and what came of it once
    // the device was awaited; as it is by default for a device not run.
    FlowResult Flow;
};

struct BatchReport {
    std::vector<BatchOutcome> Outcomes; // one per device given, in its order
    bool Cancelled = false;

    std::size_t Count(BatchOutcome::Result result) const;
    // What came of a rewritten device's cycle: one back with its old
    // settings counts as failed.
    void SetVerdict(std::size_t position, ReturnVerdict verdict);
};

// What a rewritten device's cycle came to: one back with its old settings
// counts as failed.
void ApplyVerdict(BatchOutcome& outcome, ReturnVerdict verdict);

// Rewrites listed devices one after another, each through the one flow of
// a rewrite (RewriteFlow) and bound to its own entry's identity: the road
// of every rewrite, F9's single device and station mode's too, which differ
// only in where their messages go and whether a rewrite that met a device
// plugged in or out is tried again where the device is now (the flow's
// options).  Without a message sink the failing step's message is only
// collected for the report.  A cancel takes effect between devices only.
//
// With a ReturnWait, each device cycled after its rewrite is awaited before
// the next one is started, and the devices after a cycle are found by place
// (where the backend tells places) and identity right before each is
// written: a device back at a new address may have moved the others' indexes
// for good.  A rewrite that stopped before anything reached the chip is
// tried once more where the device is found now; a device that is gone
// keeps the ordinary message of its failed step.
class BatchRewrite {
public:
    // `known`: the scan the devices were listed by; by default the devices
    // themselves.  `wait`: null leaves cycled devices to the caller.
    // `messages`: where each failing step's message is shown as it comes;
    // null for none.  `options`: the flow's for every device; by default a
    // batch's, which tries a device again where it is now.
    BatchRewrite(D2xxApi& d2xx, std::vector<DeviceEntry> devices, ReturnWait* wait = nullptr,
                 std::int64_t returnWaitMs = RewriteFlow::DefaultReturnWaitMs,
                 const ScanResult* known = nullptr, MessageSink* messages = nullptr,
                 RewriteFlow::Options options = BatchOptions());

    // The devices, by position, that are refused before they are touched,
    // with the message each shows; null for one that is rewritten.
    void SetRefusals(std::vector<const char*> refusals) { refusals_ = std::move(refusals); }

    static RewriteFlow::Options BatchOptions() {
        RewriteFlow::Options options;
        options.RetryWhereItIs = true;
        return options;
    }

    BatchReport Run(BatchSink& sink);
    // How long a device still listed as before its cycle is taken for not
    // yet gone (DeviceReturn).
    void SetSettleMs(std::int64_t ms) { flow_.SetSettleMs(ms); }

private:
    BatchOutcome RewriteOne(std::size_t position, BatchSink& sink);
    // Whether the device at `from` was found, in a fresh look or in `now`.
    bool Relocate(std::size_t from);
    bool Relocate(std::size_t from, const ScanResult& now);

    D2xxApi& d2xx_;
    RewriteFlow flow_;
    MessageSink* messages_;
    RewriteFlow::Options options_;
    std::vector<const char*> refusals_;
    std::vector<DeviceEntry> devices_;  // as the caller listed them
    std::vector<std::int32_t> indices_; // where each one is now, as far as known
    ScanResult known_;
    // A device cycled after its rewrite leaves and comes back while the batch
    // goes on: the later devices' indices shift and may stay shifted.
    bool cycled_ = false;
    bool awaits_;
};
