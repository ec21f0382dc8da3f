#pragma once
#include "device/d2xx/DeviceChangeSink.h"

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

    // Moves the registration to `window`, the new handle of the same window
    // (an HWND), and drops the old handle's.  False when the system refuses
    // the new one; the old registration is dropped then too.
    bool Follow(void* window);
    // The window (HWND) the notifications go to; null once Follow failed.
    void* Window() const { return window_; }

    // A message the registered window received (a const MSG*): tells the
    // sink when it says that the set of FTDI devices may have changed.
    // Messages of other windows, the window's old handle too, are not its.
    void Handle(const void* message);

    // Whether a window message says a USB device with FTDI's vendor id, or
    // one whose vendor the message does not show, arrived or left.  For
    // WM_DEVICECHANGE, `lParam` points to the system's broadcast record,
    // which is read only within the size the record gives.
    static bool MayHaveChanged(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

private:
    UsbDeviceNotification(void* window, void* registration, DeviceChangeSink& sink);

    void* window_;       // HWND
    void* registration_; // HDEVNOTIFY
    DeviceChangeSink& sink_;
};
