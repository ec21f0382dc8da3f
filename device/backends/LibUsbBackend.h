#pragma once
#include "device/backends/HandleTable.h"
#include "device/d2xx/AccessAudit.h"
#include "device/d2xx/BackendInsight.h"
#include "device/d2xx/D2xxApi.h"
#include "device/eeprom/Ft232rEeprom.h"

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;
struct libusb_device_descriptor;

// Where a device is plugged in: its bus and the port numbers from the root
// hub down.  Devices are numbered in this order, so that an index from a
// scan names the same device at the next open as long as nothing is
// plugged in or out.
struct UsbPortPath {
    std::uint8_t Bus = 0;
    std::vector<std::uint8_t> Ports;

    auto operator<=>(const UsbPortPath&) const = default;
};

// The D2XX calls on Linux, straight on libusb-1.0, with the FT232R's
// own vendor requests for its EEPROM (read word 0x90, write word 0x91).
// These are control transfers to the device, which Linux allows while the
// kernel's serial driver keeps the interface: nothing is detached, claimed
// from a driver, reset or reconfigured to read a device.
//
// The device count is every attached USB device with vendor id 0x0403,
// ordered by UsbPortPath.  Only FT232R chips (device release 0x0600) that
// answer with the family's ids, with the chip's default 0403:6001 or with
// product id 0 (0403:0000: a driver erased it) are ever sent a request; other FTDI products open
// without being touched, and their EEPROM calls answer FT_NOT_SUPPORTED.
//
// FT_Open fails with FT_DEVICE_NOT_OPENED, as the vendor's driver does for
// a port in use, when the user may not open the device or another program
// holds it: its serial port (/dev/ttyUSB*) is open in a process the user
// can see, or a program has claimed its interface (sysfs shows usbfs bound
// to it: nothing is claimed to find out).  A scan reads each device's 64
// words and nothing else.  Which serial ports are open comes from one walk
// of every process's descriptors per device count, taken at the first open
// that needs it: a walk costs as much as the descriptors open on the
// system, and the opens of one scan (or of one look for a device back from
// its port cycle) follow its count within moments.  FT_EE_Program walks
// them again for its device before its first word, so that a port opened
// since the walk is never written under its holder: it then answers
// FT_DEVICE_NOT_OPENED, nothing written.
//
// FT_EE_Program writes only a device that an FT_EE_Read read since it was
// plugged in, known by its port path and bus address, starting from the
// image its last read found; on any other device it writes nothing and
// answers FT_DEVICE_NOT_FOUND.  It
// writes all 64 words in ascending order, which suits a genuine FT232R (it
// commits an even word only with the odd one after it) and chips that store
// each word at once, after the preparation the chip's programmers send, and
// puts the latency timer back.  A write that stops before its first word
// (the interface not to be had, a preparation the chip does not take, the
// device gone by the first word) answers FT_DEVICE_NOT_OPENED or
// FT_DEVICE_NOT_OPENED_FOR_WRITE: nothing was written.  Where no kernel
// driver has the interface,
// the write claims it and holds it until FT_Close, so that no other program
// takes the device in the middle.  FT_Close answers FT_IO_ERROR when the
// latency timer could not be put back: the chip keeps the write's value
// until it is plugged in again.
//
// The device's serial port is the ttyUSB node that the kernel's serial
// driver created under its interface in sysfs: none where no driver is bound.
//
// FT_GetDeviceInfo answers without a request, from the image the device's
// last FT_EE_Read since it was plugged in found; otherwise FT_NOT_SUPPORTED.
//
// FT_CyclePort resets the device on the handle, which makes an FT232R load
// its EEPROM.  Where the descriptors it loads differ from those it was
// enumerated with, the kernel enumerates it anew at another address: the
// handle is then dead, only to be closed.  Otherwise the reset is over when
// the call returns, the device at its address (CycleOverInPlace).  Nothing
// is detached or claimed for it, and devices this backend never touches are
// not reset.
//
// RunningConfigOf answers from the descriptors libusb keeps from
// enumeration: the ids, the power and attributes, and whether there is a
// serial number at all.  The strings themselves would take a transfer.
class LibUsbBackend : public D2xxApi, public BackendInsight, public AccessAudit {
public:
    // Where the kernel's views of devices and processes are read; tests
    // point them at a tree of their own.
    struct Roots {
        std::string Sysfs = "/sys";
        std::string Proc = "/proc";
    };

    // Starts libusb; on failure returns null with a text for the user (UTF-8).
    static std::unique_ptr<LibUsbBackend> Start(std::string& error);
    static std::unique_ptr<LibUsbBackend> Start(std::string& error, Roots roots);

    ~LibUsbBackend() override;
    LibUsbBackend(const LibUsbBackend&) = delete;
    LibUsbBackend& operator=(const LibUsbBackend&) = delete;

    FT_STATUS FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) override;
    FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* pHandle) override;
    FT_STATUS FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) override;
    FT_STATUS FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) override;
    FT_STATUS FT_Close(FT_HANDLE ftHandle) override;
    // The chip's own read of one word; FT_NOT_SUPPORTED on other products.
    FT_STATUS FT_ReadEE(FT_HANDLE ftHandle, DWORD dwWordOffset, LPWORD lpwValue) override;
    FT_STATUS FT_GetDeviceInfo(FT_HANDLE ftHandle, FT_DEVICE* lpftDevice, DWORD* lpdwID,
                               char* SerialNumber, char* Description, void* Dummy) override;
    // A COM number means nothing here: FT_NOT_SUPPORTED.
    FT_STATUS FT_GetComPortNumber(FT_HANDLE ftHandle, LONG* lpdwComPortNumber) override;
    FT_STATUS FT_CyclePort(FT_HANDLE ftHandle) override;

    bool IdentityRead(FT_HANDLE ftHandle, DeviceIdentity& identity) const override;
    bool ReadChecksumBad(FT_HANDLE ftHandle) const override;
    bool ImageRead(FT_HANDLE ftHandle, Ft232rImage& image) const override;
    // "ttyUSB0", from sysfs.
    std::string SerialPortOf(FT_HANDLE ftHandle) const override;
    // The port path ("1-2.4") and the bus address.
    DevicePlace PlaceOf(FT_HANDLE ftHandle) const override;
    // The port path alone: "1-2.4", the kernel's name for the device.
    std::string UsbPortOf(FT_HANDLE ftHandle) const override;
    RunningConfig RunningConfigOf(FT_HANDLE ftHandle) const override;
    bool CycleOverInPlace(FT_HANDLE ftHandle) const override;

    std::uint32_t DevicesWithoutAccess() const override;
    // How many times every process's descriptors were looked into, since
    // the start: for the tests and benchmarks that count them.
    std::uint64_t ProcessWalks() const { return processWalks_; }
    std::vector<DevicePlace> AttachedPlaces() const override { return attachedPlaces_; }
    bool OpenRefused(std::int32_t index, UnopenedDevice& device) const override;

    // A device as long as it stays attached: its place and the address the
    // bus gave it, which changes when it is plugged in again.
    struct DeviceKey {
        UsbPortPath Path;
        std::uint8_t Address = 0;

        auto operator<=>(const DeviceKey&) const = default;
    };

private:
    struct OpenDevice {
        libusb_device_handle* Handle = nullptr; // null: a device this backend never touches
        DeviceKey Key;
        ReadFacts Read;       // of the last FT_EE_Read on the handle
        bool Claimed = false; // by a write, until the close
        bool Gone = false;    // enumerated anew or unplugged since a reset: the handle is dead
        bool PutBack = true;  // false: a write could not set the latency timer back
        bool Stayed = false;  // reset, and at its address still
    };

    LibUsbBackend(libusb_context* usb, Roots roots);
    // The open FT232R a handle names, or the status that says why not.
    FT_STATUS FindFt232r(FT_HANDLE handle, PFT_PROGRAM_DATA data, OpenDevice*& device);
    // Whether another program holds the device: its serial port open, or
    // its interface claimed.
    bool HeldElsewhere(libusb_device_handle* handle, const UsbPortPath& path) const;
    // `fresh`: walks the processes again rather than answering from the
    // walk since the last device count.
    bool TtyOpenElsewhere(const UsbPortPath& path, bool fresh = false) const;
    // The serial ports ("/dev/ttyUSB0") other processes of the user have
    // open now.
    std::set<std::string> TtysOpenElsewhere() const;
    // Records what is known of a device whose open was refused.
    void Refused(int index, const DeviceKey& key, const libusb_device_descriptor& descriptor,
                 DeviceReach why);

    libusb_context* usb_;
    Roots roots_;
    HandleTable<OpenDevice> open_;
    // Family devices the user may not open, as of the last attempt.
    std::set<DeviceKey> withoutAccess_;
    std::vector<DevicePlace> attachedPlaces_; // at the last device count
    // The serial ports other processes had open at the walk since the last
    // device count; none until an open needs them.
    mutable std::optional<std::set<std::string>> ttysHeld_;
    mutable std::uint64_t processWalks_ = 0;
    // What each refused open since the last device count met, by index.
    std::map<int, UnopenedDevice> refused_;
    // The image each device's last successful read found, for as long as
    // the device stays attached: the devices a write may go to, each write
    // starting from its device's image rather than reading the chip a
    // second time.  Taken by that write, dropped by a failed read of the
    // device or its cycle, and at the first count it is not in.
    std::map<DeviceKey, Ft232rImage> read_;
};
