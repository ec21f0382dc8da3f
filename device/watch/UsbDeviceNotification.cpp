/*
 * Asks Windows to report USB device interfaces to a window and turns the messages that follow into
 * calls on the sink. Register makes an object only once the system has accepted the window, Follow
 * moves the registration to a new handle, and the destructor ends whatever registration is left.
 * The window's code passes its messages to Handle, which drops those of other windows and leaves
 * the verdict to the stateless MayHaveChanged. The sink is held by reference, so it must outlive
 * the object.
 */
#include "device/watch/UsbDeviceNotification.h"

#include <windows.h>

#include <dbt.h>

#include <algorithm>
#include <cstddef>
#include <cwctype>
#include <optional>
#include <string_view>

namespace {

// GUID_DEVINTERFACE_USB_DEVICE: the interface the USB hub driver registers
// for every USB device, whatever driver the device itself gets.
constexpr GUID UsbDeviceInterface = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
constexpr unsigned FtdiVendorId = 0x0403;

// The vendor id in an interface's path, "\\?\USB#VID_0403&PID_6001#...";
// none when the path does not show one.
std::optional<unsigned> VendorIdOf(std::wstring_view path) {
    constexpr std::wstring_view key = L"VID_";
    // The key and four digits must fit in what is left, so a path under 8 units never enters the
    // loop. Adding to `at`, rather than subtracting from the size, keeps a short path from
    // wrapping round.
    for (std::size_t at = 0; at + key.size() + 4 <= path.size(); ++at) {
        bool found = true;
        for (std::size_t i = 0; i < key.size() && found; ++i)
            found = std::towupper(path[at + i]) == key[i];
        if (!found)
            continue;
        // Four hex digits in either case: "0403" goes 0, 4, 64, 1027, which is 0x0403. Any other
        // character ends the whole search; a later "VID_" is not tried.
        unsigned value = 0;
        for (std::size_t i = at + key.size(); i < at + key.size() + 4; ++i) {
            const wchar_t c = path[i];
            unsigned digit = 0;
            if (c >= L'0' && c <= L'9')
                digit = static_cast<unsigned>(c - L'0');
            else if (std::towupper(c) >= L'A' && std::towupper(c) <= L'F')
                digit = static_cast<unsigned>(std::towupper(c) - L'A' + 10);
            else
                return std::nullopt;
            value = value * 16 + digit;
        }
        return value;
    }
    return std::nullopt;
}

HDEVNOTIFY RegisterFor(void* window) {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = UsbDeviceInterface;
    return ::RegisterDeviceNotificationW(static_cast<HWND>(window), &filter,
                                         DEVICE_NOTIFY_WINDOW_HANDLE);
}

} // namespace

std::unique_ptr<UsbDeviceNotification> UsbDeviceNotification::Register(void* window,
                                                                       DeviceChangeSink& sink) {
    HDEVNOTIFY registration = RegisterFor(window);
    if (registration == nullptr)
        return nullptr;
    return std::unique_ptr<UsbDeviceNotification>(
        new UsbDeviceNotification(window, registration, sink));
}

UsbDeviceNotification::UsbDeviceNotification(void* window, void* registration,
                                             DeviceChangeSink& sink)
    : window_(window), registration_(registration), sink_(sink) {}

UsbDeviceNotification::~UsbDeviceNotification() {
    if (registration_ != nullptr)
        ::UnregisterDeviceNotification(static_cast<HDEVNOTIFY>(registration_));
}

bool UsbDeviceNotification::Follow(void* window) {
    if (window == window_ && registration_ != nullptr)
        return true;
    // The new handle is registered before the old registration is dropped, so a successful move
    // leaves no gap in which an arrival could be missed.
    HDEVNOTIFY registration = RegisterFor(window);
    if (registration_ != nullptr)
        ::UnregisterDeviceNotification(static_cast<HDEVNOTIFY>(registration_));
    registration_ = registration;
    // After a refusal both members are null: Handle then ignores every message, and a later Follow
    // tries again whatever handle it is given.
    window_ = registration != nullptr ? window : nullptr;
    return registration != nullptr;
}

void UsbDeviceNotification::Handle(const void* message) {
    const auto* msg = static_cast<const MSG*>(message);
    // The null test matters because messages posted to a thread have a null hwnd, which would
    // otherwise equal window_ after a failed Follow.
    if (msg != nullptr && window_ != nullptr && msg->hwnd == static_cast<HWND>(window_) &&
        MayHaveChanged(msg->message, msg->wParam, msg->lParam))
        sink_.DevicesMayHaveChanged();
}

bool UsbDeviceNotification::MayHaveChanged(unsigned message, std::uintptr_t wParam,
                                           std::intptr_t lParam) {
    // Removals asked about (DBT_DEVICEQUERYREMOVE) and the bare "something
    // changed" broadcast (DBT_DEVNODES_CHANGED, for any device at all) are
    // not news of ours.
    if (message != WM_DEVICECHANGE ||
        (wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE) || lParam == 0)
        return false;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    constexpr std::size_t nameAt = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
    // The size must reach up to the name before the class GUID is read, since other kinds of
    // broadcast record can be shorter.
    if (header->dbch_size < nameAt || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return false;
    const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(lParam);
    if (!IsEqualGUID(record->dbcc_classguid, UsbDeviceInterface))
        return false;
    // The name ends at its NUL or at the record's end, whichever comes first: 20 bytes past nameAt
    // allow at most 10 two-byte units.
    const std::size_t units = (header->dbch_size - nameAt) / sizeof(wchar_t);
    const wchar_t* name = record->dbcc_name;
    const std::wstring_view path(
        name, static_cast<std::size_t>(std::find(name, name + units, L'\0') - name));
    const std::optional<unsigned> vendorId = VendorIdOf(path);
    // A path with no readable vendor id counts as a change, at the price of an occasional needless
    // notice to the sink.
    return !vendorId || *vendorId == FtdiVendorId;
}
