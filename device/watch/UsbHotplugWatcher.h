#pragma once
#include "device/d2xx/DeviceChangeSink.h"

#include <memory>
#include <vector>

struct libusb_context;

// Listens, through libusb's hotplug events, for devices with FTDI's vendor
// id arriving and leaving, and tells the sink.  It only listens: it has a
// libusb context of its own, separate from any backend's, and opens no
// device.  No thread of ours: the caller's event loop watches the file
// descriptors libusb names (PollFds, and those it adds or removes later)
// and calls HandleEvents when one is ready, which runs the callbacks.
//
// The context never carries a transfer, so libusb has no timeouts of its
// own to be minded in it.
class UsbHotplugWatcher {
public:
    struct PollFd {
        int Fd = -1;
        bool Read = false;
        bool Write = false;
    };

    // Hears of the descriptors libusb adds and removes after the start.
    class FdObserver {
    public:
        virtual ~FdObserver() = default;
        virtual void FdAdded(PollFd fd) = 0;
        virtual void FdRemoved(int fd) = 0;
    };

    // Null when libusb cannot start or reports no hotplug capability here;
    // the list is then refreshed by hand only.
    static std::unique_ptr<UsbHotplugWatcher> Start(DeviceChangeSink& sink);

    ~UsbHotplugWatcher();
    UsbHotplugWatcher(const UsbHotplugWatcher&) = delete;
    UsbHotplugWatcher& operator=(const UsbHotplugWatcher&) = delete;

    // The descriptors to watch now.
    std::vector<PollFd> PollFds() const;
    void SetFdObserver(FdObserver* observer) { observer_ = observer; }
    // Handles whatever libusb has ready, without waiting.
    void HandleEvents();

private:
    UsbHotplugWatcher(libusb_context* usb, DeviceChangeSink& sink);

    libusb_context* usb_;
    DeviceChangeSink& sink_;
    FdObserver* observer_ = nullptr;
    int callback_ = 0;
    bool registered_ = false;
};
