#include "device/backends/LibUsbBackend.h"

#include "device/eeprom/Ft232rRecord.h"
#include "device/family/SerNumUSB.h"
#include "device/texts/CoreTexts.h"

#include <libusb.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <utility>

namespace {

constexpr std::uint16_t FtdiVendorId = 0x0403;
// The device release every FT232R reports; other FTDI chips report others.
constexpr std::uint16_t Ft232rRelease = 0x0600;
constexpr int SerialInterface = 0;

// The chip's vendor requests.  All are addressed to the device, so none
// needs the interface.
constexpr std::uint8_t RequestIn = static_cast<std::uint8_t>(
    static_cast<int>(LIBUSB_REQUEST_TYPE_VENDOR) | static_cast<int>(LIBUSB_RECIPIENT_DEVICE) |
    static_cast<int>(LIBUSB_ENDPOINT_IN));
constexpr std::uint8_t RequestOut = static_cast<std::uint8_t>(
    static_cast<int>(LIBUSB_REQUEST_TYPE_VENDOR) | static_cast<int>(LIBUSB_RECIPIENT_DEVICE) |
    static_cast<int>(LIBUSB_ENDPOINT_OUT));
constexpr std::uint8_t ResetRequest = 0x00;
constexpr std::uint8_t ModemStatusRequest = 0x05;
constexpr std::uint8_t SetLatencyRequest = 0x09;
constexpr std::uint8_t GetLatencyRequest = 0x0A;
constexpr std::uint8_t ReadEepromRequest = 0x90;
constexpr std::uint8_t WriteEepromRequest = 0x91;
// The serial requests name the chip's one port as 1.
constexpr std::uint16_t PortIndex = 1;
// Sent before an EEPROM write, as the chip's programmers do.
constexpr std::uint8_t WriteLatencyTimer = 0x77;
constexpr unsigned TimeoutMs = 1000;

constexpr std::size_t ImageWords = Ft232rEepromSize / 2;

// A full-speed configuration descriptor's bMaxPower counts 2 mA units; its
// bmAttributes tells self-power and remote wake-up.
constexpr unsigned UsbPowerUnitMa = 2;
constexpr std::uint8_t SelfPoweredAttribute = 0x40;
constexpr std::uint8_t RemoteWakeupAttribute = 0x20;

// The family's ids, an FT232R's defaults, or a product id a driver erased.
bool AnswersAsFamilyOrFt232r(const libusb_device_descriptor& d) {
    return MayBeFamilyDevice(d.idVendor, d.idProduct);
}

UsbPortPath PathOf(libusb_device* device) {
    UsbPortPath path;
    path.Bus = libusb_get_bus_number(device);
    std::uint8_t ports[8];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    if (depth > 0)
        path.Ports.assign(ports, ports + depth);
    return path;
}

// The kernel's name for a device, as in /sys/bus/usb/devices: "1-2.4".
std::string SysfsName(const UsbPortPath& path) {
    std::string name = std::to_string(path.Bus) + "-";
    for (std::size_t i = 0; i < path.Ports.size(); ++i)
        name += (i == 0 ? "" : ".") + std::to_string(path.Ports[i]);
    return name;
}

// The socket is the port path, the kernel's name for the device, which it
// keeps when the device is enumerated there again; the address does not.
DevicePlace PlaceOfKey(const LibUsbBackend::DeviceKey& key) {
    return DevicePlace::InSocket(SysfsName(key.Path), key.Address);
}

std::vector<std::string> DirectoryEntries(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string LinkTarget(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// The sysfs folders of the device's interfaces ("1-2.4:1.0").
std::vector<std::string> InterfaceFolders(const std::string& sysfs, const UsbPortPath& path) {
    const std::string devices = sysfs + "/bus/usb/devices";
    const std::string prefix = SysfsName(path) + ":";
    std::vector<std::string> folders;
    for (const std::string& name : DirectoryEntries(devices))
        if (name.rfind(prefix, 0) == 0)
            folders.push_back(devices + "/" + name);
    return folders;
}

// Whether a program may hold an interface of the device through usbfs,
// which is what a claim through libusb binds: the driver sysfs names for
// it.  Where sysfs shows no interface to tell by, it may.
bool ClaimedThroughUsbfs(const std::string& sysfs, const UsbPortPath& path) {
    const std::vector<std::string> folders = InterfaceFolders(sysfs, path);
    return folders.empty() || std::any_of(folders.begin(), folders.end(), [](const auto& folder) {
               const std::string driver = LinkTarget(folder + "/driver");
               return driver.substr(driver.rfind('/') + 1) == "usbfs";
           });
}

// The serial driver's ports under the device's interfaces ("ttyUSB0"), in
// name order.
std::vector<std::string> TtyNodes(const std::string& sysfs, const UsbPortPath& path) {
    std::vector<std::string> nodes;
    for (const std::string& interface : InterfaceFolders(sysfs, path))
        for (const std::string& child : DirectoryEntries(interface))
            if (child.rfind("ttyUSB", 0) == 0)
                nodes.push_back(child);
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A string the kernel keeps from the device's enumeration, as sysfs shows
// it in UTF-8, back in the device's 8-bit code page: each code point is the
// FT232R's 16-bit unit of one byte.  Empty when the file is not there, or
// when it holds what no byte of the chip gives.
std::string EnumeratedString(const std::string& file) {
    std::string text;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        char buffer[256];
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        std::fclose(f);
        text.assign(buffer, n);
    }
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            const unsigned point =
                (c & 0x1Fu) << 6 | (static_cast<unsigned char>(text[++i]) & 0x3Fu);
            if (point > 0xFF)
                return {};
            bytes += static_cast<char>(point);
        } else {
            return {};
        }
    }
    return bytes;
}

// The attached devices with FTDI's vendor id, in port-path order; holds a
// reference to each for as long as it lives.  Reading the descriptors
// sends nothing to the devices: libusb has them from enumeration.
class FtdiDeviceList {
public:
    struct Entry {
        libusb_device* Device;
        libusb_device_descriptor Descriptor;
        LibUsbBackend::DeviceKey Key;
    };

    explicit FtdiDeviceList(libusb_context* usb) {
        libusb_device** all = nullptr;
        const ssize_t count = libusb_get_device_list(usb, &all);
        if (count < 0) {
            status_ = FT_IO_ERROR;
            return;
        }
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(all[i], &descriptor) != 0 ||
                descriptor.idVendor != FtdiVendorId)
                continue;
            entries_.push_back(Entry{libusb_ref_device(all[i]),
                                     descriptor,
                                     {PathOf(all[i]), libusb_get_device_address(all[i])}});
        }
        libusb_free_device_list(all, 1);
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return a.Key < b.Key; });
    }
    ~FtdiDeviceList() {
        for (const Entry& entry : entries_)
            libusb_unref_device(entry.Device);
    }
    FtdiDeviceList(const FtdiDeviceList&) = delete;
    FtdiDeviceList& operator=(const FtdiDeviceList&) = delete;

    FT_STATUS Status() const { return status_; }
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    FT_STATUS status_ = FT_OK;
    std::vector<Entry> entries_;
};

bool ReadWord(libusb_device_handle* handle, std::size_t word, unsigned char (&value)[2]) {
    return libusb_control_transfer(handle, RequestIn, ReadEepromRequest, 0,
                                   static_cast<std::uint16_t>(word), value, sizeof value,
                                   TimeoutMs) == static_cast<int>(sizeof value);
}

bool ReadImage(libusb_device_handle* handle, Ft232rImage& image) {
    for (std::size_t word = 0; word < ImageWords; ++word) {
        unsigned char value[2] = {};
        if (!ReadWord(handle, word, value))
            return false;
        image[2 * word] = value[0];
        image[2 * word + 1] = value[1];
    }
    return true;
}

// libusb's answer to a request with no data stage.
int OutResult(libusb_device_handle* handle, std::uint8_t request, std::uint16_t value,
              std::uint16_t index) {
    return libusb_control_transfer(handle, RequestOut, request, value, index, nullptr, 0,
                                   TimeoutMs);
}

bool Out(libusb_device_handle* handle, std::uint8_t request, std::uint16_t value,
         std::uint16_t index) {
    return OutResult(handle, request, value, index) == 0;
}

bool In(libusb_device_handle* handle, std::uint8_t request, unsigned char* data,
        std::uint16_t size) {
    return libusb_control_transfer(handle, RequestIn, request, 0, PortIndex, data, size,
                                   TimeoutMs) == size;
}

// All 64 words in ascending order: every even word is followed at once by
// its odd partner, which is what makes a genuine FT232R store the pair.
// `putBack` is false when the latency timer could not be set back.
FT_STATUS WriteImage(libusb_device_handle* handle, const Ft232rImage& image, bool& putBack) {
    unsigned char latency = 0;
    unsigned char modemStatus[2] = {};
    if (!In(handle, GetLatencyRequest, &latency, 1) || !Out(handle, ResetRequest, 0, PortIndex) ||
        !In(handle, ModemStatusRequest, modemStatus, sizeof modemStatus))
        return FT_DEVICE_NOT_OPENED_FOR_WRITE;
    // From here on the latency timer goes back whatever happens.
    FT_STATUS status = FT_OK;
    if (!Out(handle, SetLatencyRequest, WriteLatencyTimer, PortIndex)) {
        status = FT_DEVICE_NOT_OPENED_FOR_WRITE;
    } else {
        for (std::size_t word = 0; word < ImageWords; ++word) {
            const auto value =
                static_cast<std::uint16_t>(image[2 * word] | image[2 * word + 1] << 8);
            const int result =
                OutResult(handle, WriteEepromRequest, value, static_cast<std::uint16_t>(word));
            if (result == 0)
                continue;
            // A device gone before its first word holds all it held: the
            // write was refused, not broken off, and may be tried again
            // wherever the device turns up.
            status = word == 0 && result == LIBUSB_ERROR_NO_DEVICE ? FT_DEVICE_NOT_OPENED_FOR_WRITE
                                                                   : FT_EEPROM_WRITE_FAILED;
            break;
        }
    }
    putBack = Out(handle, SetLatencyRequest, latency, PortIndex);
    return status;
}

} // namespace

std::unique_ptr<LibUsbBackend> LibUsbBackend::Start(std::string& error) {
    return Start(error, Roots{});
}

std::unique_ptr<LibUsbBackend> LibUsbBackend::Start(std::string& error, Roots roots) {
    libusb_context* usb = nullptr;
    const int result = libusb_init(&usb);
    if (result != 0) {
        error = LibUsbNotStartedText(libusb_strerror(result));
        return nullptr;
    }
    return std::unique_ptr<LibUsbBackend>(new LibUsbBackend(usb, std::move(roots)));
}

LibUsbBackend::LibUsbBackend(libusb_context* usb, Roots roots)
    : usb_(usb), roots_(std::move(roots)) {}

LibUsbBackend::~LibUsbBackend() {
    while (FT_HANDLE handle = open_.AnyOpen())
        FT_Close(handle);
    libusb_exit(usb_);
}

std::uint32_t LibUsbBackend::DevicesWithoutAccess() const {
    return static_cast<std::uint32_t>(withoutAccess_.size());
}

DevicePlace LibUsbBackend::PlaceOf(FT_HANDLE ftHandle) const {
    const OpenDevice* device = open_.Find(ftHandle);
    return device != nullptr ? PlaceOfKey(device->Key) : DevicePlace();
}

std::string LibUsbBackend::UsbPortOf(FT_HANDLE ftHandle) const {
    const OpenDevice* device = open_.Find(ftHandle);
    return device != nullptr ? SysfsName(device->Key.Path) : std::string();
}

FT_STATUS LibUsbBackend::FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) {
    (void)pArg2;
    if (Flags != FT_LIST_NUMBER_ONLY)
        return FT_NOT_SUPPORTED;
    if (pArg1 == nullptr)
        return FT_INVALID_PARAMETER;
    // libusb queues a hotplug message on every context for each device
    // plugged in or out, this one too, though nothing here listens, and a
    // departed device stays in memory until its message is handled.
    // Handled at each scan, without waiting, so that a program left running
    // for days does not grow with every plug.
    timeval now{0, 0};
    libusb_handle_events_timeout_completed(usb_, &now, nullptr);
    FtdiDeviceList list(usb_);
    if (list.Status() != FT_OK)
        return list.Status();
    // Devices unplugged since lack no rights any more.
    std::set<DeviceKey> attached;
    attachedPlaces_.clear();
    for (const auto& entry : list.Entries()) {
        attached.insert(entry.Key);
        attachedPlaces_.push_back(PlaceOfKey(entry.Key));
    }
    std::erase_if(withoutAccess_, [&](const DeviceKey& key) { return !attached.contains(key); });
    std::erase_if(read_, [&](const auto& read) { return !attached.contains(read.first); });
    refused_.clear();
    ttysHeld_.reset();
    *static_cast<DWORD*>(pArg1) = static_cast<DWORD>(list.Entries().size());
    return FT_OK;
}

FT_STATUS LibUsbBackend::FT_Open(int deviceNumber, FT_HANDLE* pHandle) {
    if (pHandle == nullptr)
        return FT_INVALID_PARAMETER;
    FtdiDeviceList list(usb_);
    if (list.Status() != FT_OK)
        return list.Status();
    if (deviceNumber < 0 || static_cast<std::size_t>(deviceNumber) >= list.Entries().size())
        return FT_DEVICE_NOT_FOUND;
    const auto& entry = list.Entries()[static_cast<std::size_t>(deviceNumber)];

    OpenDevice device;
    device.Key = entry.Key;
    // Another FTDI product is never a family device: it gets a handle, as
    // from the vendor's driver, but not a single request.
    const bool ours =
        AnswersAsFamilyOrFt232r(entry.Descriptor) && entry.Descriptor.bcdDevice == Ft232rRelease;
    refused_.erase(deviceNumber);
    if (ours) {
        const int result = libusb_open(entry.Device, &device.Handle);
        if (result == LIBUSB_ERROR_ACCESS) {
            withoutAccess_.insert(entry.Key);
            Refused(deviceNumber, entry.Key, entry.Descriptor, DeviceReach::NoAccess);
            return FT_DEVICE_NOT_OPENED;
        }
        withoutAccess_.erase(entry.Key);
        if (result != 0)
            return FT_DEVICE_NOT_OPENED;
        if (HeldElsewhere(device.Handle, entry.Key.Path)) {
            libusb_close(device.Handle);
            Refused(deviceNumber, entry.Key, entry.Descriptor, DeviceReach::HeldElsewhere);
            return FT_DEVICE_NOT_OPENED;
        }
    }
    *pHandle = open_.Add(device);
    return FT_OK;
}

// Only from what enumeration left: the descriptor libusb keeps and the
// kernel's view in sysfs.  The strings the kernel read at enumeration
// stand there too, and come without a transfer.
void LibUsbBackend::Refused(int index, const DeviceKey& key, const libusb_device_descriptor& d,
                            DeviceReach why) {
    UnopenedDevice told;
    told.Why = why;
    told.IdsKnown = true;
    told.VendorId = d.idVendor;
    told.ProductId = d.idProduct;
    told.Place = PlaceOfKey(key);
    told.UsbPort = SysfsName(key.Path);
    const std::vector<std::string> nodes = TtyNodes(roots_.Sysfs, key.Path);
    if (!nodes.empty())
        told.SerialPort = nodes.front();
    const std::string folder = roots_.Sysfs + "/bus/usb/devices/" + SysfsName(key.Path);
    told.Description = EnumeratedString(folder + "/product");
    if (d.iSerialNumber != 0)
        told.SerialNumber = EnumeratedString(folder + "/serial");
    refused_[index] = std::move(told);
}

bool LibUsbBackend::OpenRefused(std::int32_t index, UnopenedDevice& device) const {
    const auto it = refused_.find(index);
    if (it == refused_.end())
        return false;
    device = it->second;
    return true;
}

bool LibUsbBackend::HeldElsewhere(libusb_device_handle* handle, const UsbPortPath& path) const {
    if (TtyOpenElsewhere(path))
        return true;
    const int driver = libusb_kernel_driver_active(handle, SerialInterface);
    if (driver == 1)
        return false; // the serial driver has it, and nobody has its port open
    if (driver != 0 && driver != LIBUSB_ERROR_NOT_SUPPORTED)
        return true; // gone, or not to be asked: leave it alone
    // No kernel driver, as libusb sees it, is also what an interface that a
    // program claimed shows.  A claim of ours to tell them apart would be
    // one that program could meet; sysfs tells without one, and a device it
    // cannot tell about is left alone.
    return ClaimedThroughUsbfs(roots_.Sysfs, path);
}

// Whether a process this user can see has the device's serial port open.
// The port's name comes from the serial driver's entry under the
// device's interface in sysfs; processes of other users cannot be looked
// into, and the vendor's driver could not tell either.  A device without a
// serial port costs no walk.
bool LibUsbBackend::TtyOpenElsewhere(const UsbPortPath& path, bool fresh) const {
    const std::vector<std::string> nodes = TtyNodes(roots_.Sysfs, path);
    if (nodes.empty())
        return false;
    if (fresh || !ttysHeld_)
        ttysHeld_ = TtysOpenElsewhere();
    return std::any_of(nodes.begin(), nodes.end(), [&](const std::string& node) {
        return ttysHeld_->contains("/dev/" + node);
    });
}

std::set<std::string> LibUsbBackend::TtysOpenElsewhere() const {
    ++processWalks_;
    const std::string prefix = "/dev/ttyUSB";
    const std::string self = std::to_string(::getpid());
    std::set<std::string> open;
    for (const std::string& process : DirectoryEntries(roots_.Proc)) {
        if (!AllDigits(process) || process == self)
            continue;
        const std::string fds = roots_.Proc + "/" + process + "/fd";
        for (const std::string& fd : DirectoryEntries(fds)) {
            std::string target = LinkTarget(fds + "/" + fd);
            if (target.rfind(prefix, 0) == 0)
                open.insert(std::move(target));
        }
    }
    return open;
}

FT_STATUS LibUsbBackend::FindFt232r(FT_HANDLE handle, PFT_PROGRAM_DATA data, OpenDevice*& device) {
    device = open_.Find(handle);
    if (device == nullptr)
        return FT_INVALID_HANDLE;
    if (data == nullptr)
        return FT_INVALID_PARAMETER;
    // The image codec knows the FT232R's EEPROM only.
    return device->Handle != nullptr ? FT_OK : FT_NOT_SUPPORTED;
}

FT_STATUS LibUsbBackend::FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    OpenDevice* device = nullptr;
    if (const FT_STATUS status = FindFt232r(ftHandle, pData, device); status != FT_OK)
        return status;
    Ft232rImage image{};
    if (!ReadImage(device->Handle, image)) {
        read_.erase(device->Key);
        return FT_EEPROM_READ_FAILED;
    }
    read_[device->Key] = image;
    device->Read = ReadFacts::Of(image);
    return ReadProgramData(image, *pData);
}

FT_STATUS LibUsbBackend::FT_ReadEE(FT_HANDLE ftHandle, DWORD dwWordOffset, LPWORD lpwValue) {
    const OpenDevice* device = open_.Find(ftHandle);
    if (device == nullptr)
        return FT_INVALID_HANDLE;
    if (lpwValue == nullptr || dwWordOffset >= ImageWords)
        return FT_INVALID_PARAMETER;
    if (device->Handle == nullptr)
        return FT_NOT_SUPPORTED;
    unsigned char value[2] = {};
    if (!ReadWord(device->Handle, dwWordOffset, value))
        return FT_EEPROM_READ_FAILED;
    *lpwValue = static_cast<WORD>(value[0] | value[1] << 8);
    return FT_OK;
}

bool LibUsbBackend::IdentityRead(FT_HANDLE ftHandle, DeviceIdentity& identity) const {
    return open_.IdentityRead(ftHandle, identity);
}

bool LibUsbBackend::ImageRead(FT_HANDLE ftHandle, Ft232rImage& image) const {
    return open_.ImageRead(ftHandle, image);
}

bool LibUsbBackend::ReadChecksumBad(FT_HANDLE ftHandle) const {
    return open_.ReadChecksumBad(ftHandle);
}

FT_STATUS LibUsbBackend::FT_GetComPortNumber(FT_HANDLE ftHandle, LONG* lpdwComPortNumber) {
    (void)lpdwComPortNumber;
    return open_.Find(ftHandle) != nullptr ? FT_NOT_SUPPORTED : FT_INVALID_HANDLE;
}

std::string LibUsbBackend::SerialPortOf(FT_HANDLE ftHandle) const {
    const OpenDevice* device = open_.Find(ftHandle);
    if (device == nullptr)
        return {};
    const std::vector<std::string> nodes = TtyNodes(roots_.Sysfs, device->Key.Path);
    return nodes.empty() ? std::string() : nodes.front();
}

FT_STATUS LibUsbBackend::FT_GetDeviceInfo(FT_HANDLE ftHandle, FT_DEVICE* lpftDevice, DWORD* lpdwID,
                                          char* SerialNumber, char* Description, void* Dummy) {
    (void)Dummy;
    const OpenDevice* device = open_.Find(ftHandle);
    if (device == nullptr)
        return FT_INVALID_HANDLE;
    const auto read = read_.find(device->Key);
    if (device->Handle == nullptr || read == read_.end())
        return FT_NOT_SUPPORTED;
    return ReadDeviceInfo(read->second, lpftDevice, lpdwID, SerialNumber, Description);
}

FT_STATUS LibUsbBackend::FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    OpenDevice* device = nullptr;
    FT_STATUS status = FindFt232r(ftHandle, pData, device);
    if (status != FT_OK)
        return status;
    // Only the device that was read, and read-modify-write from that read:
    // what the record does not own keeps its value.  The index a device is
    // opened by names another one once a device is plugged in or out, and
    // the identity in the record is the read device's.
    const auto read = read_.find(device->Key);
    if (read == read_.end())
        return FT_DEVICE_NOT_FOUND;
    Ft232rImage image = read->second;
    read_.erase(read);
    status = ProgramImage(*pData, image);
    if (status != FT_OK)
        return status;
    // The open may have answered from a walk of some moments ago: a program
    // that opened the port since would meet the write in the middle of its
    // session.
    if (TtyOpenElsewhere(device->Key.Path, true))
        return FT_DEVICE_NOT_OPENED;
    const int driver = libusb_kernel_driver_active(device->Handle, SerialInterface);
    if ((driver == 0 || driver == LIBUSB_ERROR_NOT_SUPPORTED) && !device->Claimed) {
        // Nothing holds the interface: held by the write until its close,
        // so that no other program takes the device in the middle.
        if (libusb_claim_interface(device->Handle, SerialInterface) != 0)
            return FT_DEVICE_NOT_OPENED;
        device->Claimed = true;
    } else if (driver < 0 && driver != LIBUSB_ERROR_NOT_SUPPORTED) {
        return FT_DEVICE_NOT_OPENED; // gone, or not to be asked: nothing written
    }
    bool putBack = true;
    status = WriteImage(device->Handle, image, putBack);
    device->PutBack = device->PutBack && putBack;
    return status;
}

FT_STATUS LibUsbBackend::FT_Close(FT_HANDLE ftHandle) {
    OpenDevice* device = open_.Find(ftHandle);
    if (device == nullptr)
        return FT_INVALID_HANDLE;
    if (device->Handle != nullptr) {
        // A device that left at a reset took its claim along; the dead
        // handle is freed all the same.
        if (device->Claimed && !device->Gone)
            libusb_release_interface(device->Handle, SerialInterface);
        libusb_close(device->Handle);
    }
    const bool putBack = device->PutBack;
    open_.Erase(ftHandle);
    return putBack ? FT_OK : FT_IO_ERROR;
}

FT_STATUS LibUsbBackend::FT_CyclePort(FT_HANDLE ftHandle) {
    OpenDevice* device = open_.Find(ftHandle);
    if (device == nullptr)
        return FT_INVALID_HANDLE;
    // A device this backend never sends a request is not reset either.
    if (device->Handle == nullptr)
        return FT_NOT_SUPPORTED;
    if (device->Gone)
        return FT_DEVICE_NOT_FOUND;
    // The chip reloads its EEPROM: an image read before is no longer known
    // to be what it holds (some counterfeits lose their writes here), so
    // no write may start from it.
    read_.erase(device->Key);
    // The handle is the one the rewrite opened and proved its write on, so
    // the reset goes to that device and to no other.  Claims the write
    // holds are libusb's to restore where the device stays.
    switch (libusb_reset_device(device->Handle)) {
    case 0:
        // Reloaded at the same address: the descriptors did not change.
        // The chip's latency timer is back at its default too.
        device->PutBack = true;
        device->Stayed = true;
        return FT_OK;
    case LIBUSB_ERROR_NOT_FOUND:
        // Descriptors that changed make the kernel enumerate the device
        // anew, at another address: it runs with its EEPROM now, and this
        // handle is only to be closed.
        device->Gone = true;
        device->PutBack = true;
        return FT_OK;
    case LIBUSB_ERROR_NO_DEVICE:
        device->Gone = true; // unplugged meanwhile
        return FT_DEVICE_NOT_FOUND;
    default:
        return FT_IO_ERROR;
    }
}

bool LibUsbBackend::CycleOverInPlace(FT_HANDLE ftHandle) const {
    const OpenDevice* device = open_.Find(ftHandle);
    return device != nullptr && device->Stayed;
}

RunningConfig LibUsbBackend::RunningConfigOf(FT_HANDLE ftHandle) const {
    const OpenDevice* device = open_.Find(ftHandle);
    // A handle whose device left at a reset knows only what it ran with
    // before.
    if (device == nullptr || device->Handle == nullptr || device->Gone)
        return {};
    libusb_device* usbDevice = libusb_get_device(device->Handle);
    libusb_device_descriptor descriptor{};
    if (usbDevice == nullptr || libusb_get_device_descriptor(usbDevice, &descriptor) != 0)
        return {};
    RunningConfig config;
    config.VendorId = descriptor.idVendor;
    config.ProductId = descriptor.idProduct;
    // Which serial number, the string descriptor would tell; that there is
    // none, the device descriptor does.
    if (descriptor.iSerialNumber == 0)
        config.SerialNumber = std::string();
    // The configuration the kernel set; the first one while none is set.
    libusb_config_descriptor* configuration = nullptr;
    if (libusb_get_active_config_descriptor(usbDevice, &configuration) != 0 &&
        libusb_get_config_descriptor(usbDevice, 0, &configuration) != 0)
        configuration = nullptr;
    if (configuration != nullptr) {
        config.MaxPower = static_cast<std::uint16_t>(configuration->MaxPower * UsbPowerUnitMa);
        config.SelfPowered = (configuration->bmAttributes & SelfPoweredAttribute) != 0;
        config.RemoteWakeup = (configuration->bmAttributes & RemoteWakeupAttribute) != 0;
        libusb_free_config_descriptor(configuration);
    }
    return config;
}
