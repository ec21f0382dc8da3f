#include "device/DeviceState.h"

DeviceState StateOf(const FT_PROGRAM_DATA& stored, bool checksumBad, const IdentityFit& identity) {
    DeviceState state;
    state.ChecksumBad = checksumBad;
    state.Identity = identity;
    // With a bad checksum Differences stays empty, which does not mean the settings match;
    // ChecksumBad alone then makes NeedsRewrite true, if the identity is writable.
    if (!checksumBad)
        state.Differences = SettingDifferences(stored, RequiredSettings(stored.ProductId));
    return state;
}
