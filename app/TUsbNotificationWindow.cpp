#include "app/TUsbNotificationWindow.h"

#include "device/watch/UsbDeviceNotification.h"

#include <windows.h>

namespace {

constexpr const wchar_t* ClassName = L"KorvelUsbNotificationWindow";

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The system sends its notifications, so they come here and never
    // through the thread's message queue.
    if (message == WM_DEVICECHANGE) {
        auto* notification =
            reinterpret_cast<UsbDeviceNotification*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (notification != nullptr) {
            MSG msg{};
            msg.hwnd = window;
            msg.message = message;
            msg.wParam = wParam;
            msg.lParam = lParam;
            notification->Handle(&msg);
        }
        return TRUE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterClassOnce() {
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = ClassName;
        return ::RegisterClassExW(&windowClass) != 0 ||
               ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

} // namespace

std::unique_ptr<TUsbNotificationWindow> TUsbNotificationWindow::Create(DeviceChangeSink& sink) {
    if (!RegisterClassOnce())
        return nullptr;
    HWND window = ::CreateWindowExW(0, ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr)
        return nullptr;
    std::unique_ptr<TUsbNotificationWindow> created(new TUsbNotificationWindow(window));
    created->notification_ = UsbDeviceNotification::Register(window, sink);
    if (created->notification_ == nullptr)
        return nullptr;
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(created->notification_.get()));
    return created;
}

TUsbNotificationWindow::TUsbNotificationWindow(void* window) : window_(window) {}

TUsbNotificationWindow::~TUsbNotificationWindow() {
    ::SetWindowLongPtrW(static_cast<HWND>(window_), GWLP_USERDATA, 0);
    notification_.reset();
    ::DestroyWindow(static_cast<HWND>(window_));
}
