#pragma once
#include "device/DeviceChangeSink.h"

#include <cstdint>
#include <memory>

// Windows: has the system send a window WM_DEVICECHANGE whenever a USB
// device arrives or leaves (notifications for the USB device interface
// class), and tells the sink when such a message concerns a device with
// FTDI's vendor id.  It only listens: no device is opened.  Its types are
// plain, so that the window's code needs no Windows header.
class UsbDeviceNotification {
public:
    // Registers `window` (an HWND); null when the system refuses.
    static std::unique_ptr<UsbDeviceNotification> Register(void* window, DeviceChangeSink& sink);

    ~UsbDeviceNotification();
    UsbDeviceNotification(const UsbDeviceNotification&) = delete;
    UsbDeviceNotification& operator=(const UsbDeviceNotification&) = delete;

    // A message the window received (a const MSG*): tells the sink when it
    // says that the set of FTDI devices may have changed.
    void Handle(const void* message);

    // Whether a window message says a USB device with FTDI's vendor id, or
    // one whose vendor the message does not show, arrived or left.  For
    // WM_DEVICECHANGE, `lParam` points to the system's broadcast record,
    // which is read only within the size the record gives.
    static bool MayHaveChanged(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

private:
    UsbDeviceNotification(void* registration, DeviceChangeSink& sink);

    void* registration_; // HDEVNOTIFY
    DeviceChangeSink& sink_;
};
