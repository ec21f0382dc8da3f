#pragma once
#include "device/d2xx/D2xxApi.h"
#include "device/rewrite/DeviceReturn.h"
#include "device/rewrite/ReturnWait.h"
#include "device/rewrite/RewriteOutcome.h"
#include "device/scan/DeviceScan.h"
#include "device/texts/MessageSink.h"

#include <cstdint>
#include <optional>

// What one device's rewrite came to, through its port cycle.
struct FlowResult {
    DeviceEntry Device; // as it was found right before the write
    RewriteOutcome Outcome;
    // As it came back from its port cycle; none when it was not cycled or
    // not back within the wait.
    std::optional<DeviceEntry> Back;
    ReturnVerdict Verdict = ReturnVerdict::InOrder;
    // Taken for back only because its cycle had had its time, never seen
    // away: a cycle that takes effect later may still take it off the bus,
    // and its return then is this rewrite's, not an arrival.
    bool BackBySettle = false;
    // The bus as the flow looked at it to find the device again where it
    // is now (RetryWhereItIs), when it did: it tells where the other
    // devices are too.
    std::optional<ScanResult> Looked;

    // A failed step, or a device back with its old settings.
    bool Failed() const { return !Outcome.Rewritten() || DeviceReturn::Failed(Verdict); }
};

// Where a flow is, for whoever shows its device's row.  Called on the
// flow's thread.
class FlowSteps {
public:
    virtual ~FlowSteps() = default;
    virtual void Rewriting(const DeviceEntry& device) = 0;
    // Rewritten and read back; its port cycled, it is awaited.
    virtual void Reconnecting(const DeviceEntry& device) = 0;
};

// The one road of every rewrite, whoever asked for it (F9, a batch, station
// mode): the device is rewritten and read back (RewriteDevice); if its port
// was cycled, it is awaited until it is back or the wait is over, and read
// once as it came back.
class RewriteFlow {
public:
    // How long a cycled device is waited for: Windows may install the
    // serial driver its new configuration chose.  And how often the bus is
    // looked at meanwhile, where no word of a change comes first.
    static constexpr std::int64_t DefaultReturnWaitMs = 10000;
    static constexpr std::int64_t ReturnPollMs = 500;
    // The least time between two looks, however often words of a change
    // come: each look reads every device not at a known place, and a busy
    // bus can speak every millisecond.
    static constexpr std::int64_t LookFloorMs = 100;

    // `wait`: null for no wait at all (a cycled device is not awaited).
    RewriteFlow(D2xxApi& d2xx, ReturnWait* wait, std::int64_t returnWaitMs = DefaultReturnWaitMs);

    // How long a device still listed as before its cycle is taken for not
    // yet gone (DeviceReturn).
    void SetSettleMs(std::int64_t ms) { settleMs_ = ms; }

    struct Options {
        // A rewrite that stopped before anything reached the chip may only
        // have met a device plugged in or out: once more where it is now,
        // found by place and identity (Locate), if that is another index.
        bool RetryWhereItIs = false;
        // Once more even at the same index: devices away after their port
        // cycles may have had it name another device for a while.
        bool RetryAtSameIndex = false;
        // A restore (RestoreDevice): the product id written in place of the
        // erased one, with which the device is awaited after its cycle.
        std::optional<std::uint16_t> RestoreProductId;
        // A write cut short finished with the identity the list kept from
        // before it (FinishCutWrite).
        bool FinishCutWrite = false;
        // Refused before the device is touched, with this message: the
        // caller knows the device may not be the one listed.
        const char* Refuse = nullptr;
        // The listed device was read moments ago, by the refresh that found
        // it: that read stands for the first try's own (RewriteDevice).
        bool ListedJustRead = false;
    };

    // `known`: the devices as last listed; a look reads again only what
    // is not at a known place.  A device its listed state refuses
    // (RefusalOf) is neither touched nor shown as under way: its refusal is
    // the outcome.  The result names the device by the listed one's id,
    // wherever it was found.
    FlowResult Run(const DeviceEntry& listed, const ScanResult& known, MessageSink& messages,
                   FlowSteps& steps, Options options);

private:
    // The device now, found by place (where the backend tells places) and
    // identity in `now`, a fresh look at the bus; none when it is not found
    // or twins cannot be told apart.
    std::optional<DeviceEntry> Locate(const DeviceEntry& device, const ScanResult& now) const;
    // Whether `listed` has a twin in `known` that neither a place nor a
    // serial port tells apart, and the bus no longer shows as many of them:
    // which one is at the listed index cannot be told.
    bool TwinGone(const DeviceEntry& listed, const ScanResult& known);
    // The device as it came back, and the verdict on its rewrite.
    // `overInPlace`: the backend saw its cycle end at its place.
    std::optional<DeviceEntry> AwaitReturn(const DeviceEntry& device, const ScanResult& known,
                                           bool overInPlace, ReturnVerdict& verdict,
                                           bool& bySettle);

    D2xxApi& d2xx_;
    ReturnWait* wait_;
    std::int64_t returnWaitMs_;
    std::int64_t settleMs_ = DeviceReturn::DefaultSettleMs;
};
