#include "device/LibFtdiBackend.h"

#include "device/Ft232rRecord.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <utility>

namespace {

constexpr std::uint16_t FtdiVendorId = 0x0403;
// A vendor request from host to device, as libftdi's FTDI_DEVICE_OUT_REQTYPE.
constexpr std::uint8_t VendorRequestOut = static_cast<std::uint8_t>(
    static_cast<int>(LIBUSB_REQUEST_TYPE_VENDOR) | static_cast<int>(LIBUSB_RECIPIENT_DEVICE) |
    static_cast<int>(LIBUSB_ENDPOINT_OUT));
// Sent before an EEPROM write, as the vendor's own programmer does.
constexpr unsigned char WriteLatencyTimer = 0x77;

// The attached devices with FTDI's vendor id, in port-path order; holds a
// reference to each for as long as it lives.
class FtdiDeviceList {
public:
    explicit FtdiDeviceList(libusb_context* usb) {
        libusb_device** all = nullptr;
        const ssize_t count = libusb_get_device_list(usb, &all);
        if (count < 0) {
            status_ = FT_IO_ERROR;
            return;
        }
        std::vector<std::pair<UsbPortPath, libusb_device*>> found;
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(all[i], &descriptor) != 0 ||
                descriptor.idVendor != FtdiVendorId)
                continue;
            UsbPortPath path;
            path.Bus = libusb_get_bus_number(all[i]);
            std::uint8_t ports[8];
            const int depth = libusb_get_port_numbers(all[i], ports, sizeof ports);
            if (depth > 0)
                path.Ports.assign(ports, ports + depth);
            found.emplace_back(std::move(path), libusb_ref_device(all[i]));
        }
        libusb_free_device_list(all, 1);
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& entry : found)
            devices_.push_back(entry.second);
    }
    ~FtdiDeviceList() {
        for (libusb_device* device : devices_)
            libusb_unref_device(device);
    }
    FtdiDeviceList(const FtdiDeviceList&) = delete;
    FtdiDeviceList& operator=(const FtdiDeviceList&) = delete;

    FT_STATUS Status() const { return status_; }
    const std::vector<libusb_device*>& Devices() const { return devices_; }

private:
    FT_STATUS status_ = FT_OK;
    std::vector<libusb_device*> devices_;
};

FT_STATUS ReadImage(ftdi_context* ftdi, Ft232rImage& image) {
    if (ftdi_read_eeprom(ftdi) < 0 ||
        ftdi_get_eeprom_buf(ftdi, image.data(), static_cast<int>(image.size())) < 0)
        return FT_EEPROM_READ_FAILED;
    return FT_OK;
}

// Writes the image word by word.  libftdi's own ftdi_write_eeprom writes
// only an image built by its own encoder, so the transfers are made here,
// after the same preparation.
FT_STATUS WriteImage(ftdi_context* ftdi, const Ft232rImage& image) {
    unsigned short modemStatus = 0;
    if (ftdi_usb_reset(ftdi) < 0 || ftdi_poll_modem_status(ftdi, &modemStatus) < 0 ||
        ftdi_set_latency_timer(ftdi, WriteLatencyTimer) < 0)
        return FT_DEVICE_NOT_OPENED_FOR_WRITE;
    for (std::size_t word = 0; word < image.size() / 2; ++word) {
        const auto value = static_cast<std::uint16_t>(image[2 * word] | image[2 * word + 1] << 8);
        if (libusb_control_transfer(ftdi->usb_dev, VendorRequestOut, SIO_WRITE_EEPROM_REQUEST,
                                    value, static_cast<std::uint16_t>(word), nullptr, 0,
                                    static_cast<unsigned>(ftdi->usb_write_timeout)) < 0)
            return FT_EEPROM_WRITE_FAILED;
    }
    return FT_OK;
}

} // namespace

std::unique_ptr<LibFtdiBackend> LibFtdiBackend::Start(std::string& error) {
    libusb_context* usb = nullptr;
    const int result = libusb_init(&usb);
    if (result != 0) {
        error = std::string("Не удалось запустить libusb для доступа к USB-устройствам: ") +
                libusb_strerror(result) + ".";
        return nullptr;
    }
    return std::unique_ptr<LibFtdiBackend>(new LibFtdiBackend(usb));
}

LibFtdiBackend::~LibFtdiBackend() {
    while (!open_.empty())
        FT_Close(*open_.begin());
    libusb_exit(usb_);
}

ftdi_context* LibFtdiBackend::Find(FT_HANDLE handle) const {
    auto it = open_.find(static_cast<ftdi_context*>(handle));
    return it == open_.end() ? nullptr : *it;
}

FT_STATUS LibFtdiBackend::FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) {
    (void)pArg2;
    if (Flags != FT_LIST_NUMBER_ONLY)
        return FT_NOT_SUPPORTED;
    if (pArg1 == nullptr)
        return FT_INVALID_PARAMETER;
    FtdiDeviceList list(usb_);
    if (list.Status() != FT_OK)
        return list.Status();
    *static_cast<DWORD*>(pArg1) = static_cast<DWORD>(list.Devices().size());
    return FT_OK;
}

FT_STATUS LibFtdiBackend::FT_Open(int deviceNumber, FT_HANDLE* pHandle) {
    if (pHandle == nullptr)
        return FT_INVALID_PARAMETER;
    FtdiDeviceList list(usb_);
    if (list.Status() != FT_OK)
        return list.Status();
    if (deviceNumber < 0 || static_cast<std::size_t>(deviceNumber) >= list.Devices().size())
        return FT_DEVICE_NOT_FOUND;

    ftdi_context* ftdi = ftdi_new();
    if (ftdi == nullptr)
        return FT_INSUFFICIENT_RESOURCES;
    // Opens, detaches the kernel's serial driver and claims the interface.
    // Fails when the user may not open the device (see the udev rules in
    // packaging/) or another program holds it.
    if (ftdi_usb_open_dev(ftdi, list.Devices()[static_cast<std::size_t>(deviceNumber)]) < 0) {
        ftdi_free(ftdi);
        return FT_DEVICE_NOT_OPENED;
    }
    open_.insert(ftdi);
    *pHandle = ftdi;
    return FT_OK;
}

FT_STATUS LibFtdiBackend::FindFt232r(FT_HANDLE handle, PFT_PROGRAM_DATA data,
                                     ftdi_context*& ftdi) const {
    ftdi = Find(handle);
    if (ftdi == nullptr)
        return FT_INVALID_HANDLE;
    if (data == nullptr)
        return FT_INVALID_PARAMETER;
    // The image codec knows the FT232R's EEPROM only.
    return ftdi->type == TYPE_R ? FT_OK : FT_NOT_SUPPORTED;
}

FT_STATUS LibFtdiBackend::FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    ftdi_context* ftdi = nullptr;
    if (const FT_STATUS status = FindFt232r(ftHandle, pData, ftdi); status != FT_OK)
        return status;
    Ft232rImage image{};
    const FT_STATUS status = ReadImage(ftdi, image);
    return status != FT_OK ? status : ReadProgramData(image, *pData);
}

FT_STATUS LibFtdiBackend::FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    ftdi_context* ftdi = nullptr;
    FT_STATUS status = FindFt232r(ftHandle, pData, ftdi);
    if (status != FT_OK)
        return status;
    // Read-modify-write: what the record does not own keeps its value.
    Ft232rImage image{};
    status = ReadImage(ftdi, image);
    if (status != FT_OK)
        return status;
    status = ProgramImage(*pData, image);
    return status != FT_OK ? status : WriteImage(ftdi, image);
}

FT_STATUS LibFtdiBackend::FT_Close(FT_HANDLE ftHandle) {
    ftdi_context* ftdi = Find(ftHandle);
    if (ftdi == nullptr)
        return FT_INVALID_HANDLE;
    open_.erase(ftdi);
    // Hand the device back to the kernel's serial driver, which the open
    // detached; libftdi does not.  Failures only mean there is none.
    libusb_release_interface(ftdi->usb_dev, ftdi->interface);
    libusb_attach_kernel_driver(ftdi->usb_dev, ftdi->interface);
    ftdi_usb_close(ftdi);
    ftdi_free(ftdi);
    return FT_OK;
}
