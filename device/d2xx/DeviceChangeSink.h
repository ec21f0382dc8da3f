#pragma once

// How a device watcher tells the window, without knowing about windows,
// that devices may have been plugged in or out.  It says nothing of which:
// the window scans again to find out.
class DeviceChangeSink {
public:
    virtual ~DeviceChangeSink() = default;
    virtual void DevicesMayHaveChanged() = 0;
};
