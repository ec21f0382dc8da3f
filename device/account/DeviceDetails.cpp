#include "device/account/DeviceDetails.h"

#include "device/rewrite/OutcomeTexts.h"
#include "device/state/DeviceKind.h"
#include "device/texts/CoreTexts.h"

#include <vector>

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

// Whether the device needs the rewrite, and what differs and where it is
// plugged in, as the scan read it.
std::vector<std::string> ReadLines(const DeviceEntry& device) {
    const DeviceState& state = device.State;
    std::vector<std::string> lines;
    switch (KindOf(state)) {
    case DeviceKind::HeldElsewhere:
        lines.emplace_back(StateTexts::HeldElsewhereDetails);
        break;
    case DeviceKind::NoAccess:
        lines.emplace_back(StateTexts::NoAccessDetails);
        break;
    case DeviceKind::ProductErased:
        lines.emplace_back(StateTexts::ProductErasedDetails);
        break;
    case DeviceKind::CannotBeRewritten:
        lines.emplace_back(StateTexts::CannotBeRewrittenDetails);
        lines.push_back(IdentityFitText(state.Identity));
        break;
    case DeviceKind::WriteCutShort:
        lines.emplace_back(StateTexts::WriteCutShortDetails);
        break;
    case DeviceKind::NeedsReplug:
        lines.emplace_back(StateTexts::NeedsReplugDetails);
        for (const SettingDifference& d : state.RunningDifferences)
            lines.push_back(RunningDifferenceText(d.Setting, d.Current, d.Required));
        break;
    case DeviceKind::InOrder:
        lines.emplace_back(StateTexts::InOrderDetails);
        break;
    case DeviceKind::NeedsRewrite:
        lines.emplace_back(StateTexts::NeedsRewriteDetails);
        if (state.ChecksumBad)
            lines.emplace_back(StateTexts::ChecksumBad);
        for (const SettingDifference& d : state.Differences)
            lines.push_back(SettingDifferenceText(d.Setting, d.Current, d.Required));
        break;
    }
    if (!device.UsbPort.empty())
        lines.push_back(UsbPortText(device.UsbPort));
    return lines;
}

std::string LastRewriteLine(const DeviceRecord& record) {
    return DetailsTexts::LastRewrite + OutcomeTexts::Of(*record.LastRewrite).DetailsLine;
}

bool Failed(const DeviceRecord* record) {
    return record != nullptr && record->Failed();
}

} // namespace

namespace DeviceDetails {

std::string Tooltip(const DeviceEntry& device, const DeviceRecord* record) {
    std::vector<std::string> lines;
    if (Failed(record))
        lines.push_back(LastRewriteLine(*record));
    const std::vector<std::string> read = ReadLines(device);
    lines.insert(lines.end(), read.begin(), read.end());
    return Joined(lines);
}

std::string Panel(const DeviceEntry& device, const DeviceRecord* record) {
    std::vector<std::string> lines;
    // What is under way says so first, then a failure in this run: what
    // the scan read before it may no longer hold.
    const DeviceActivity activity = record != nullptr ? record->Activity : DeviceActivity::None;
    if (activity == DeviceActivity::Rewriting)
        lines.emplace_back(StateTexts::Rewriting);
    else if (activity == DeviceActivity::Reconnecting)
        lines.emplace_back(StateTexts::Reconnecting);
    const bool failed = Failed(record);
    if (failed)
        lines.push_back(LastRewriteLine(*record));
    const std::vector<std::string> read = ReadLines(device);
    lines.insert(lines.end(), read.begin(), read.end());
    if (!device.Port.empty())
        lines.push_back(DetailsTexts::SerialPort + device.Port);
    if (!failed)
        lines.emplace_back(record != nullptr && record->LastRewrite
                               ? LastRewriteLine(*record)
                               : DetailsTexts::NoRewriteThisRun);
    return Joined(lines);
}

} // namespace DeviceDetails
