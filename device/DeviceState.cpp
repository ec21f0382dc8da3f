#include "device/DeviceState.h"

DeviceState StateOf(const FT_PROGRAM_DATA& stored, bool checksumBad) {
    DeviceState state;
    state.ChecksumBad = checksumBad;
    if (!checksumBad)
        state.Differences = SettingDifferences(stored, RequiredSettings(stored.ProductId));
    return state;
}
