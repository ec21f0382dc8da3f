#pragma once
#include "device/d2xx/DeviceChangeSink.h"

#include <memory>

class UsbDeviceNotification;

// Windows: a message-only window of the program's own that the system
// sends its USB device notifications to, passed on to the sink.  Apart from
// the main window, whose handle Qt may change, so that the window itself
// registers for nothing.  Its types are plain, so that its users need no
// Windows header.
class TUsbNotificationWindow {
public:
    // Null when the system refuses the window or the registration.
    static std::unique_ptr<TUsbNotificationWindow> Create(DeviceChangeSink& sink);

    ~TUsbNotificationWindow();
    TUsbNotificationWindow(const TUsbNotificationWindow&) = delete;
    TUsbNotificationWindow& operator=(const TUsbNotificationWindow&) = delete;

    // The window (an HWND), where the system sends WM_DEVICECHANGE.
    void* Window() const { return window_; }

private:
    explicit TUsbNotificationWindow(void* window);

    void* window_; // HWND
    std::unique_ptr<UsbDeviceNotification> notification_;
};
