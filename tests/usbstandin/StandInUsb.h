#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A stand-in for libusb-1.0: a shared library exporting the libusb calls
// the libusb backend makes, over a bus of emulated devices, so that the
// backend's own code runs in the tests and the benchmarks.  It emulates at
// the level of control transfers: an FT232R answers its EEPROM, reset,
// modem-status and latency requests, and every request is recorded on the
// device it went to.
//
// The calls that would disturb a device (driver detach and attach,
// configuration change) are exported too, so that a backend calling them
// still links; each one is counted as a disturbance on its device.
//
// A reset is counted apart, as a rewrite resets its device on purpose: the
// chip reloads its EEPROM, as at a plug-in.  Where the descriptors it then
// has differ from those it was enumerated with, the kernel takes it for
// another device: the old one leaves (the reset answers
// LIBUSB_ERROR_NOT_FOUND, and every handle on it is dead) and the device
// arrives again at the same port with a new bus address.  Otherwise the
// reset answers 0 and the device stays where it was, claims and all.
// As libusb does, a device reference and a handle keep answering the
// descriptors of the device they were made for after it has left.
class StandInUsb {
public:
    // How a chip stores EEPROM writes.  A genuine FT232R latches a write
    // to an even word and stores the pair {latched, odd} at the write to
    // the odd word after it, whatever even word it latched.  A counterfeit
    // stores each word at once; some acknowledge every write and store
    // nothing.
    // LosesWritesAtReset stores each word at once, and holds the image from
    // before its first write again at its next reset.
    enum class Chip { Genuine, Counterfeit, KeepsNothing, LosesWritesAtReset };

    struct Transfer {
        std::uint8_t RequestType;
        std::uint8_t Request;
        std::uint16_t Value;
        std::uint16_t Index;
        bool WhileClaimed; // the program's claim on the interface held
    };

    struct Device {
        // What enumeration shows.
        std::uint16_t VendorId = 0x0403;
        std::uint16_t ProductId = 0x6001;
        std::uint16_t Release = 0x0600;
        std::uint8_t Bus = 1;
        std::vector<std::uint8_t> Ports;
        std::uint8_t Address = 1;
        // The configuration descriptor's bMaxPower (2 mA units) and
        // bmAttributes, and the serial number string (none: iSerialNumber
        // 0).  Enumerate() sets them and the ids from the EEPROM.
        std::uint8_t MaxPower = 45;
        std::uint8_t Attributes = 0xA0;
        std::optional<std::u16string> Serial;

        // The chip.
        Chip Kind = Chip::Genuine;
        std::array<std::uint16_t, 64> Words{};
        std::uint8_t Latency = 16;
        int FailReadAt = -1;     // the word whose read fails, if any
        int FailWriteAt = -1;    // the word whose write fails (and is not stored)
        int RefusedLatency = -1; // a latency timer value it fails to be set to
        bool ResetFails = false; // libusb_reset_device answers LIBUSB_ERROR_IO, nothing reloaded

        // The host's side.
        bool AccessDenied = false;     // the user may not open its device node
        bool DriverBound = true;       // the kernel's serial driver has its interface
        bool ClaimedElsewhere = false; // another program has claimed its interface
        bool Claimed = false;          // the program under test has claimed it

        // What happened to it.
        std::vector<Transfer> Transfers;
        int Opens = 0;
        int Claims = 0;
        int Releases = 0;
        int Disturbances = 0;
        int Resets = 0;
        std::uint16_t Latched = 0xFFFF; // a genuine chip's holding register
        // A LosesWritesAtReset chip's words before its first write since
        // it was enumerated.
        std::optional<std::array<std::uint16_t, 64>> BeforeWrites;
        // How many times it was enumerated again at a reset: handles and
        // device references from before name a device that left.
        std::uint32_t Enumeration = 0;
    };

    // The ids and descriptors an FT232R shows once it has loaded its
    // EEPROM, as at a plug-in; an EEPROM whose checksum fails gives the
    // chip's own defaults (0403:6001, no serial number).
    static void Enumerate(Device& device);

    // The bus, which a test edits freely while no handle is open; adding a
    // device leaves references to the others valid.
    static std::deque<Device>& Devices();
    // An empty bus and no hook; every handle and reference must be gone.
    static void Reset();
    // Runs after each libusb_close, so that a test can change the bus
    // between two opens of one routine.
    static void SetCloseHook(std::function<void()> hook);
    // Runs at the start of each call on an open device's handle
    // (libusb_kernel_driver_active, libusb_claim_interface,
    // libusb_control_transfer, the last with its request and index,
    // libusb_reset_device), so that a test can unplug the device in the
    // middle of a routine: the call then finds it gone, as libusb does; or
    // a benchmark can give each call the time a device takes.
    using CallHook =
        std::function<void(const char* call, std::uint8_t request, std::uint16_t index)>;
    static void SetCallHook(CallHook hook);

    // What is still held: contexts, device handles, device references.
    static int OpenContexts();
    static int OpenHandles();
    static int DeviceReferences();

    // Hotplug.  libusb_has_capability answers as set here (yes, after
    // Reset).  Plug and Unplug change the bus as a user does, and queue
    // the event on every context, as libusb does, each holding a reference
    // to its device until that context's next libusb_handle_events* runs
    // its matching callbacks (if any); the context's event descriptor, if
    // it has one, becomes readable meanwhile, as libusb's does.  Unlike libusb's, which
    // lives from libusb_init, the descriptor is opened at a context's first
    // registration and closed at its last deregistration, each told to the
    // pollfd notifiers, so a caller's handling of descriptors that come and
    // go runs too.
    static void SetHotplugCapable(bool capable);
    static Device& Plug(Device device);
    static void Unplug(std::size_t index);
    // Events queued and not yet handled, over every context.
    static int PendingEvents();
    // Callbacks registered, over every context.
    static int HotplugCallbacks();
};
