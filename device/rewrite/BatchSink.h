#pragma once
#include "device/scan/DeviceScan.h"

#include <cstddef>

struct BatchOutcome;

// How a batch of rewrites tells its caller where it is, without knowing
// about windows.  Positions count from 0 in the batch's order.
class BatchSink {
public:
    virtual ~BatchSink() = default;
    // Asked before each device is started, the first one too: a batch never
    // stops in the middle of a device.
    virtual bool CancelRequested() = 0;
    virtual void DeviceStarting(std::size_t position, std::size_t count,
                                const DeviceEntry& device) = 0;
    // The device is touched now: one its listed state refuses never is.
    virtual void DeviceRewriting(std::size_t /*position*/, std::size_t /*count*/,
                                 const DeviceEntry& /*device*/) {}
    // Rewritten and read back, its port cycled: it is awaited.
    virtual void DeviceReconnecting(std::size_t /*position*/, std::size_t /*count*/,
                                    const DeviceEntry& /*device*/) {}
    virtual void DeviceDone(std::size_t position, std::size_t count,
                            const BatchOutcome& outcome) = 0;
};
