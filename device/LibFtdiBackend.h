#pragma once
#include "device/D2xxApi.h"
#include "device/Ft232rEeprom.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct ftdi_context;
struct libusb_context;

// Where a device is plugged in: its bus and the port numbers from the root
// hub down.  Devices are numbered in this order, so that an index from a
// scan names the same device at the next open as long as nothing is
// plugged in or out.
struct UsbPortPath {
    std::uint8_t Bus = 0;
    std::vector<std::uint8_t> Ports;

    auto operator<=>(const UsbPortPath&) const = default;
};

// The five D2XX calls on Linux through libftdi and libusb.
//
// The device count is every attached USB device with vendor id 0x0403,
// whatever its product id (libftdi's own search wants exact product ids),
// ordered by UsbPortPath.  FT_Open claims the device, detaching the
// kernel's serial driver; FT_Close gives it back.  FT_EE_Read and
// FT_EE_Program move the raw 128-byte image of an FT232R and leave its
// meaning to the codec (Ft232rRecord.h); other chips answer
// FT_NOT_SUPPORTED.  Failures come back as D2XX statuses.
class LibFtdiBackend : public D2xxApi {
public:
    // Starts libusb; on failure returns null with a text for the user (UTF-8).
    static std::unique_ptr<LibFtdiBackend> Start(std::string& error);

    ~LibFtdiBackend() override;
    LibFtdiBackend(const LibFtdiBackend&) = delete;
    LibFtdiBackend& operator=(const LibFtdiBackend&) = delete;

    FT_STATUS FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) override;
    FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* pHandle) override;
    FT_STATUS FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) override;
    FT_STATUS FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) override;
    FT_STATUS FT_Close(FT_HANDLE ftHandle) override;

private:
    explicit LibFtdiBackend(libusb_context* usb) : usb_(usb) {}
    ftdi_context* Find(FT_HANDLE handle) const;
    // The open FT232R a handle names, or the status that says why not.
    FT_STATUS FindFt232r(FT_HANDLE handle, PFT_PROGRAM_DATA data, ftdi_context*& ftdi) const;

    libusb_context* usb_;
    std::set<ftdi_context*> open_; // a handle is the device's libftdi context
};
