#include "device/DeviceScan.h"

#include "device/HandleGuard.h"
#include "device/SerNumUSB.h"

#include <algorithm>
#include <climits>
#include <utility>

ScanResult ScanDevices(D2xxApi& d2xx) {
    ScanResult result;
    DWORD count = 0;
    if (d2xx.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK)
        return result;
    result.DeviceCount = count;

    // Device indices are signed 32-bit; a count beyond that cannot be opened anyway.
    const std::int64_t last = std::min<std::int64_t>(count, INT32_MAX);
    for (std::int64_t i = 0; i < last; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        // Fresh record and buffers per device, so nothing of one device
        // can leak into the entry of the next.
        FT_PROGRAM_DATA data;
        ProgramDataBuffers buffers;
        PrepareProgramData(data, buffers);
        SetProgramDataHeader(data);

        HandleGuard device(d2xx);
        if (device.Open(index) != FT_OK)
            continue;
        if (d2xx.FT_EE_Read(device.Handle(), &data) != FT_OK ||
            !IsSupportedDevice(data.VendorId, data.ProductId))
            continue;
        // The texts come from our own buffers, not through the record's
        // pointers, which the library could have changed.
        DeviceEntry entry;
        entry.Description = BufferText(buffers.Description);
        entry.SerialNumber = BufferText(buffers.SerialNumber);
        entry.SerialText = FormatSerialNumber(entry.SerialNumber, GetSerialBase(data.ProductId));
        entry.DeviceIndex = index;
        entry.VendorId = data.VendorId;
        entry.ProductId = data.ProductId;
        result.Entries.push_back(std::move(entry));
    }
    result.Success = true;
    return result;
}
