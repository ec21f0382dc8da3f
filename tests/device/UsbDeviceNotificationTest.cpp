// Windows: the window's USB device notifications, registered for a real
// window and fed synthetic WM_DEVICECHANGE messages.

#include "device/watch/UsbDeviceNotification.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// GUID_DEVINTERFACE_USB_DEVICE, the one interface class whose records the cases expect to be told
// on. The device paths below end in the same value, written in lower case.
constexpr GUID UsbDeviceInterface = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
// GUID_DEVINTERFACE_HID, another interface class.
constexpr GUID HidInterface = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// The name starts at this offset, not at the structure's size: dbcc_name is declared as an array
// of one character, so sizeof already counts that character and the padding after it. Three DWORDs
// and a GUID come first, which puts the name at byte 28.
constexpr std::size_t NameAt = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);

// A device interface broadcast record as the system builds it, with the
// size it states (by default, up to and with the name's terminating zero)
// and `tail` placed after the name, beyond that size.
std::vector<std::byte> Broadcast(const GUID& interfaceClass, const std::wstring& name,
                                 std::size_t statedNameUnits = std::wstring::npos,
                                 const std::wstring& tail = L"") {
    // The zero between name and tail is there even when the stated size leaves it out. For the
    // eight characters of the cut path and the tail VID_046D this makes 8 + 1 + 8 + 1 = 18 units,
    // so a reader that ignores the size still stops within the buffer.
    const std::wstring text = name + L'\0' + tail + L'\0';
    std::vector<std::byte> record(NameAt + text.size() * sizeof(wchar_t));
    // The bytes start out as zeros, so the reserved field, which is not set here, stays zero.
    auto* header = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(record.data());
    const std::size_t units =
        statedNameUnits == std::wstring::npos ? name.size() + 1 : statedNameUnits;
    // The size is in bytes and the name in two-byte units: 8 stated units give 28 + 16 = 44,
    // though the buffer of that record is 28 + 36 = 64 bytes long.
    header->dbcc_size = static_cast<DWORD>(NameAt + units * sizeof(wchar_t));
    header->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    header->dbcc_classguid = interfaceClass;
    // The text is copied as bytes into the record because it runs past the single character that
    // dbcc_name declares.
    std::memcpy(record.data() + NameAt, text.data(), text.size() * sizeof(wchar_t));
    return record;
}

const std::wstring FtdiPath = L"\\\\?\\USB#VID_0403&PID_E378#KV12345678#"
                              L"{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
const std::wstring MousePath = L"\\\\?\\USB#VID_046D&PID_C077#5&1A2B3C4D&0&2#"
                               L"{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// The count only grows, so a test that makes several calls compares it with the value from before
// each one.
class CountingSink : public DeviceChangeSink {
public:
    void DevicesMayHaveChanged() override { ++Count; }
    int Count = 0;
};

// One row of the table. It owns its record, so the lParam made from the record's address stays
// valid for as long as the table lives.
struct Case {
    const char* What;
    UINT Message;
    WPARAM Event;
    std::vector<std::byte> Record; // empty: lParam 0
    // Expected twice over: as the answer of the static MayHaveChanged, and as whether Handle tells
    // the sink.
    bool MayHaveChanged;
};

// A path that names another vendor is ruled out, but one that names none still counts, since
// nothing in it excludes an FTDI device.
TEST(UsbDeviceNotificationTest, TellsOfFtdiUsbDevicesArrivingAndLeaving) {
    DEV_BROADCAST_VOLUME volume{};
    // A volume record shares only the leading size, type and reserved fields with an interface
    // record, so the type has to be checked before a class or a name is read.
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    std::vector<std::byte> volumeRecord(sizeof volume);
    std::memcpy(volumeRecord.data(), &volume, sizeof volume);
    std::vector<std::byte> headerOnly = Broadcast(UsbDeviceInterface, FtdiPath);
    // Only the stated size shrinks, to the 12 bytes of the common header. The matching class and
    // path still lie behind it, so code that read them without checking the size would answer true
    // and fail the case.
    reinterpret_cast<DEV_BROADCAST_HDR*>(headerOnly.data())->dbch_size = sizeof(DEV_BROADCAST_HDR);

    const Case cases[] = {
        {"arrival", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, Broadcast(UsbDeviceInterface, FtdiPath),
         true},
        {"departure", WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE,
         Broadcast(UsbDeviceInterface, FtdiPath), true},
        {"vendor id in lower case", WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
         Broadcast(UsbDeviceInterface, L"\\\\?\\usb#vid_0403&pid_6001#a5#{guid}"), true},
        {"no vendor id in the path", WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
         Broadcast(UsbDeviceInterface, L"\\\\?\\USB#ROOT_HUB30#4&1&0#{guid}"), true},
        // The size ends the name before the vendor id that lies after it.
        {"path cut by its size", WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
         Broadcast(UsbDeviceInterface, L"\\\\?\\USB#", 8, L"VID_046D"), true},
        {"another maker's device", WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
         Broadcast(UsbDeviceInterface, MousePath), false},
        {"another interface class", WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
         Broadcast(HidInterface, FtdiPath), false},
        {"a volume", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, volumeRecord, false},
        {"a record too short for its class", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, headerOnly, false},
        {"removal asked, not done", WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE,
         Broadcast(UsbDeviceInterface, FtdiPath), false},
        {"any device node changed", WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, {}, false},
        {"no record", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, {}, false},
        {"another message", WM_SETTINGCHANGE, DBT_DEVICEARRIVAL,
         Broadcast(UsbDeviceInterface, FtdiPath), false},
    };

    // A message-only window: Wine without a display makes no other kind.
    // The notifications registered for it are the same.
    WNDCLASSW windowClass{};
    // The window procedure takes no part in the test: each message is handed to Handle directly
    // and none is posted to the window.
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KorvelNotificationTest";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    CountingSink sink;
    {
        // The inner block destroys the notification while its window still exists.
        const std::unique_ptr<UsbDeviceNotification> notification =
            UsbDeviceNotification::Register(window, sink);
        ASSERT_NE(notification, nullptr) << GetLastError();
        for (const Case& c : cases) {
            // An empty vector's data() need not be null, so the case of no record passes an
            // explicit zero.
            const auto lParam =
                c.Record.empty() ? LPARAM{0} : reinterpret_cast<LPARAM>(c.Record.data());
            EXPECT_EQ(UsbDeviceNotification::MayHaveChanged(c.Message, c.Event, lParam),
                      c.MayHaveChanged)
                << c.What;
            // Taken anew for each row, because one sink serves the whole table. A row that counts
            // must raise it by exactly one.
            const int before = sink.Count;
            // The message carries the registered window's handle, since messages to other handles
            // are not counted.
            MSG message{window, c.Message, c.Event, lParam, 0, {}};
            notification->Handle(&message);
            EXPECT_EQ(sink.Count - before, c.MayHaveChanged ? 1 : 0) << c.What;
        }
    }
    // The window goes first: a class cannot be unregistered while a window of it exists.
    DestroyWindow(window);
    UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

// Qt can give the main window a new native handle; the system's
// notifications go to the handle they were registered for, so the
// registration follows the window to its new handle, and the old one's
// is dropped.
TEST(UsbDeviceNotificationTest, FollowsTheWindowToANewHandle) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    // A class name can be registered only once at a time in a module, so each test has its own.
    windowClass.lpszClassName = L"KorvelNotificationFollowTest";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    const auto create = [&] {
        return CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                               nullptr, windowClass.hInstance, nullptr);
    };
    HWND oldWindow = create();
    HWND newWindow = create();
    ASSERT_TRUE(oldWindow != nullptr && newWindow != nullptr);

    // All four messages point into this one record, so it is kept outside the block that uses
    // them.
    const std::vector<std::byte> arrival = Broadcast(UsbDeviceInterface, FtdiPath);
    const auto lParam = reinterpret_cast<LPARAM>(arrival.data());
    CountingSink sink;
    {
        const std::unique_ptr<UsbDeviceNotification> notification =
            UsbDeviceNotification::Register(oldWindow, sink);
        ASSERT_NE(notification, nullptr) << GetLastError();
        // The two messages differ in nothing but the handle, so the count alone shows which window
        // is being listened to.
        MSG toOld{oldWindow, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, lParam, 0, {}};
        MSG toNew{newWindow, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, lParam, 0, {}};
        notification->Handle(&toOld);
        notification->Handle(&toNew);
        EXPECT_EQ(sink.Count, 1) << "only the registered handle's messages count";

        ASSERT_TRUE(notification->Follow(newWindow));
        EXPECT_EQ(notification->Window(), newWindow);
        // The old window still exists here, so its message is ignored because of the registration
        // and not because the handle is dead. The count goes from 1 to 2 through the second
        // message alone.
        notification->Handle(&toOld);
        notification->Handle(&toNew);
        EXPECT_EQ(sink.Count, 2) << "the new handle's messages, and no longer the old one's";
        // The same handle again changes nothing.
        EXPECT_TRUE(notification->Follow(newWindow));
        // Following the same handle has to report success too, so a caller need not compare
        // handles first.
        EXPECT_EQ(notification->Window(), newWindow);
    }
    DestroyWindow(oldWindow);
    DestroyWindow(newWindow);
    UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

} // namespace
