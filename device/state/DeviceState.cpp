#include "device/state/DeviceState.h"

#include "device/texts/CoreTexts.h"

#include <cstdio>

DeviceState StateOf(const FT_PROGRAM_DATA& stored, bool checksumBad, const IdentityFit& identity) {
    DeviceState state;
    state.ChecksumBad = checksumBad;
    state.Identity = identity;
    if (!checksumBad)
        state.Differences = SettingDifferences(stored, RequiredSettings(stored.ProductId));
    return state;
}

namespace {

std::string Hex16(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

std::string Flag(bool value) {
    return value ? SettingTexts::Yes : SettingTexts::No;
}

} // namespace

std::vector<SettingDifference> RunningDifferencesOf(const FT_PROGRAM_DATA& stored,
                                                    const std::string& description,
                                                    const std::string& serialNumber,
                                                    const RunningConfig& running) {
    std::vector<SettingDifference> differences;
    const auto note = [&](const char* setting, const std::string& now, const std::string& kept) {
        if (now != kept)
            differences.push_back({setting, now, kept});
    };
    if (running.VendorId)
        note(SettingTexts::VendorId, Hex16(*running.VendorId), Hex16(stored.VendorId));
    if (running.ProductId)
        note(SettingTexts::ProductId, Hex16(*running.ProductId), Hex16(stored.ProductId));
    if (running.Description)
        note(SettingTexts::Description, *running.Description, description);
    // A device enumerated without its serial number reports none.
    if (running.SerialNumber) {
        const std::string kept = stored.SerNumEnableR != 0 ? serialNumber : std::string();
        note(SettingTexts::SerialNumber, *running.SerialNumber, kept);
    }
    if (running.MaxPower)
        note(SettingTexts::MaxPower, std::to_string(*running.MaxPower) + SettingTexts::Milliamps,
             std::to_string(stored.MaxPower) + SettingTexts::Milliamps);
    if (running.SelfPowered)
        note(SettingTexts::SelfPowered, Flag(*running.SelfPowered), Flag(stored.SelfPowered != 0));
    if (running.RemoteWakeup)
        note(SettingTexts::RemoteWakeup, Flag(*running.RemoteWakeup),
             Flag(stored.RemoteWakeup != 0));
    return differences;
}
