#include "device/rewrite/RewriteFlow.h"

#include "device/d2xx/DeviceAccess.h"
#include "device/rewrite/DoProgDevice.h"
#include "device/scan/KnownList.h"
#include "device/texts/CoreTexts.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace {

// Holds a first try's messages back, for a try that may be made again.
class HeldMessages : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { held.push_back({text, false}); }
    void ShowNotice(const std::string& text) override { held.push_back({text, true}); }
    void Replay(MessageSink& messages) const {
        for (const auto& [text, notice] : held)
            notice ? messages.ShowNotice(text) : messages.ShowMessage(text);
    }

private:
    std::vector<std::pair<std::string, bool>> held;
};

} // namespace

RewriteFlow::RewriteFlow(D2xxApi& d2xx, ReturnWait* wait, std::int64_t returnWaitMs)
    : d2xx_(d2xx), wait_(wait), returnWaitMs_(returnWaitMs) {}

std::optional<DeviceEntry> RewriteFlow::Locate(const DeviceEntry& device,
                                               const ScanResult& now) const {
    if (!now.Success)
        return std::nullopt;
    const bool byPlace = DeviceAccess(d2xx_).TellsPlaces();
    if (const auto at = FindEntry(now.Entries, device, byPlace))
        return now.Entries[*at];
    return std::nullopt;
}

FlowResult RewriteFlow::Run(const DeviceEntry& listed, const ScanResult& known,
                            MessageSink& messages, FlowSteps& steps, Options options) {
    FlowResult result;
    result.Device = listed;
    // A try made again goes to the device where a fresh look found it.
    bool justRead = options.ListedJustRead;
    const auto rewrite = [&](MessageSink& sink) {
        if (options.FinishCutWrite)
            return FinishCutWrite(d2xx_, sink, result.Device);
        return options.RestoreProductId
                   ? RestoreDevice(d2xx_, sink, result.Device, *options.RestoreProductId)
                   : RewriteDevice(d2xx_, sink, result.Device, std::exchange(justRead, false));
    };
    if (options.Refuse != nullptr) {
        result.Outcome = RefuseDevice(messages, options.Refuse);
        return result;
    }
    if (RefusalOf(listed, options.RestoreProductId, options.FinishCutWrite) != nullptr) {
        result.Outcome = rewrite(messages);
        return result;
    }
    if (TwinGone(listed, known)) {
        result.Outcome = RefuseDevice(messages, ProgramMessages::Indistinct);
        return result;
    }
    steps.Rewriting(result.Device);
    if (!options.RetryWhereItIs) {
        result.Outcome = rewrite(messages);
    } else {
        HeldMessages first;
        result.Outcome = rewrite(first);
        bool again = false;
        // An identity that cannot be written back whole stays so wherever
        // the device is.
        if (!result.Outcome.Rewritten() && !result.Outcome.ReachedChip &&
            result.Outcome.FailedStep != RewriteStep::Unwritable &&
            result.Outcome.FailedStep != RewriteStep::Refused) {
            result.Looked = ScanDevices(d2xx_, known);
            if (const auto now = Locate(listed, *result.Looked)) {
                again = now->DeviceIndex != result.Device.DeviceIndex || options.RetryAtSameIndex;
                if (again) {
                    result.Device = *now;
                    result.Device.Id = listed.Id;
                }
            }
        }
        if (again)
            result.Outcome = rewrite(messages);
        else
            first.Replay(messages);
    }
    if (result.Outcome.Rewritten() && result.Outcome.Cycle == Reenumeration::Started &&
        wait_ != nullptr) {
        steps.Reconnecting(result.Device);
        // A restored device comes back with the product id written.
        DeviceEntry awaited = result.Device;
        if (options.RestoreProductId)
            awaited.ProductId = *options.RestoreProductId;
        // The device as written, at the place it was written.
        ScanResult before = known;
        KnownList::Replace(before, awaited, awaited);
        result.Back = AwaitReturn(awaited, before, result.Outcome.CycleOverInPlace, result.Verdict,
                                  result.BackBySettle);
        return result;
    }
    result.Verdict = DeviceReturn::Verdict(result.Outcome.Cycle, result.Back);
    return result;
}

bool RewriteFlow::TwinGone(const DeviceEntry& listed, const ScanResult& known) {
    if (!listed.Place.empty() || !listed.Port.empty())
        return false;
    const auto twins = [&](const std::vector<DeviceEntry>& entries) {
        return std::count_if(entries.begin(), entries.end(), [&](const DeviceEntry& e) {
            return e.Place.empty() && e.Port.empty() && SameIdentity(e, listed);
        });
    };
    const auto before = twins(known.Entries);
    if (before < 2)
        return false;
    const ScanResult now = ScanDevices(d2xx_, known);
    return now.Success && twins(now.Entries) != before;
}

std::optional<DeviceEntry> RewriteFlow::AwaitReturn(const DeviceEntry& device,
                                                    const ScanResult& known, bool overInPlace,
                                                    ReturnVerdict& verdict, bool& bySettle) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const auto start = Clock::now();
    const auto deadline = start + milliseconds(returnWaitMs_);
    DeviceReturn awaited(d2xx_, {device}, known, settleMs_);
    if (overInPlace)
        awaited.OverInPlace(0);
    const auto msUntil = [](Clock::time_point moment) {
        return std::max<std::int64_t>(
            0, std::chrono::ceil<milliseconds>(moment - Clock::now()).count());
    };
    // The first look at once: a device that came back within its cycle is
    // read without delay.  Then one every ReturnPollMs from the cycle on,
    // and one sooner on a word of a change, though never within the floor
    // of the last.
    auto poll = start;
    for (;;) {
        awaited.Look();
        const auto looked = Clock::now();
        if (awaited.AllBack() || looked >= deadline)
            break;
        while (poll <= looked)
            poll += milliseconds(ReturnPollMs);
        if (!wait_->Pause(msUntil(std::min(looked + milliseconds(LookFloorMs), deadline))) ||
            !wait_->Wait(msUntil(std::min(poll, deadline))))
            break;
    }
    awaited.Conclude();
    verdict = awaited.VerdictOf(0, Reenumeration::Started);
    bySettle = awaited.BackBySettle(0);
    return awaited.Back().front();
}
