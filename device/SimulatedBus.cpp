/*
 * Answers D2XX calls from a list of devices in memory, so that code which reads and writes EEPROMs
 * can run without hardware. FT_Open turns an index into a handle that shares ownership of its
 * device; reads and writes then go through the handle, not the index. A device removed while open
 * therefore stays in memory, but reading or programming it fails with FT_IO_ERROR. Each FT_ call
 * here records its name, device index and status through Log, whether it succeeds or not.
 */
#include "device/SimulatedBus.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// The buffer sizes every caller of the library has always supplied.
constexpr std::size_t ManufacturerSize = sizeof(ProgramDataBuffers::Manufacturer);
constexpr std::size_t ManufacturerIdSize = sizeof(ProgramDataBuffers::ManufacturerId);
constexpr std::size_t DescriptionSize = sizeof(ProgramDataBuffers::Description);
constexpr std::size_t SerialNumberSize = sizeof(ProgramDataBuffers::SerialNumber);

// Cuts the text to size - 1 characters to leave room for the terminator: a size of 16 takes 15 of
// 20. `size` must be at least 1, or the subtraction wraps.
void PutString(char* target, std::size_t size, const std::string& text) {
    if (target == nullptr)
        return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

// The bound keeps a buffer without a terminator from being read past its end. A null source gives
// the same empty string as an empty buffer.
std::string GetString(const char* source, std::size_t size) {
    if (source == nullptr)
        return {};
    return std::string(source, ::strnlen(source, size - 1));
}

// Copies the fields a library owns in the record: those before the
// extensions always, the extensions only for a version-2 header.
void CopyOwnedFields(const FT_PROGRAM_DATA& from, FT_PROGRAM_DATA& to, bool withExtensions) {
    // The string pointers are left out on purpose: `to` keeps its own, and FT_EE_Read fills the
    // caller's buffers through them afterwards.
    to.VendorId = from.VendorId;
    to.ProductId = from.ProductId;
    to.MaxPower = from.MaxPower;
    to.PnP = from.PnP;
    to.SelfPowered = from.SelfPowered;
    to.RemoteWakeup = from.RemoteWakeup;
    if (withExtensions)
        std::memcpy(reinterpret_cast<unsigned char*>(&to) + ProgramDataExtensionsOffset,
                    reinterpret_cast<const unsigned char*>(&from) + ProgramDataExtensionsOffset,
                    ProgramDataExtensionsEnd - ProgramDataExtensionsOffset);
}

} // namespace

std::size_t SimulatedBus::Add(SimulatedDevice device) {
    devices_.push_back(std::make_shared<SimulatedDevice>(std::move(device)));
    return devices_.size() - 1;
}

// An index equal to the size appends. Devices from `index` on move up by one, so FT_Open finds
// them under new numbers, while open handles keep their device.
void SimulatedBus::Insert(std::size_t index, SimulatedDevice device) {
    if (index > devices_.size())
        throw std::out_of_range("SimulatedBus::Insert");
    devices_.insert(devices_.begin() + static_cast<std::ptrdiff_t>(index),
                    std::make_shared<SimulatedDevice>(std::move(device)));
}

void SimulatedBus::Remove(std::size_t index) {
    if (index >= devices_.size())
        throw std::out_of_range("SimulatedBus::Remove");
    devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(index));
}

// The reference is to the shared device itself, so inserting others leaves it valid, and a status
// changed through it also applies to handles already open.
SimulatedDevice& SimulatedBus::Device(std::size_t index) { return *devices_.at(index); }

DeviceConfig SimulatedBus::Config(std::size_t index) const { return devices_.at(index)->Config; }

std::vector<std::string> SimulatedBus::CallNames() const {
    std::vector<std::string> names;
    for (const auto& call : calls_)
        names.push_back(call.Name);
    return names;
}

// Hands the status back so that a caller can record and return in one statement; an index of -1
// means no device was identified.
FT_STATUS SimulatedBus::Log(const char* name, std::int32_t index, FT_STATUS status) {
    calls_.push_back(Call{name, index, status});
    return status;
}

// The result points into handles_ and is good only until that handle is closed.
const SimulatedBus::OpenDevice* SimulatedBus::Find(FT_HANDLE handle) const {
    auto it = handles_.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == handles_.end() ? nullptr : &it->second;
}

// Compares pointers, not configurations: an identical device plugged in after a removal does not
// make the old handle work again.
bool SimulatedBus::Attached(const std::shared_ptr<SimulatedDevice>& device) const {
    return std::find(devices_.begin(), devices_.end(), device) != devices_.end();
}

FT_STATUS SimulatedBus::FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) {
    (void)pArg2;
    if (Flags != FT_LIST_NUMBER_ONLY || pArg1 == nullptr)
        return Log("FT_ListDevices", -1, FT_INVALID_PARAMETER);
    if (listStatus_ != FT_OK)
        return Log("FT_ListDevices", -1, listStatus_);
    *static_cast<DWORD*>(pArg1) = static_cast<DWORD>(devices_.size());
    return Log("FT_ListDevices", -1, FT_OK);
}

FT_STATUS SimulatedBus::FT_Open(int deviceNumber, FT_HANDLE* pHandle) {
    ++openCount_;
    // Runs before any check, so a hook can plug devices in or out just ahead of an open;
    // deviceNumber is then looked up in the list the hook left.
    if (openHook_)
        openHook_(*this, openCount_);
    if (pHandle == nullptr)
        return Log("FT_Open", deviceNumber, FT_INVALID_PARAMETER);
    if (deviceNumber < 0 || static_cast<std::size_t>(deviceNumber) >= devices_.size())
        return Log("FT_Open", deviceNumber, FT_DEVICE_NOT_FOUND);
    const auto& device = devices_[static_cast<std::size_t>(deviceNumber)];
    if (device->OpenStatus != FT_OK)
        return Log("FT_Open", deviceNumber, device->OpenStatus);
    // Numbers are not reused, so a closed handle stays unknown even after later opens.
    const std::uintptr_t handle = nextHandle_++;
    handles_.emplace(handle, OpenDevice{device, deviceNumber});
    *pHandle = reinterpret_cast<FT_HANDLE>(handle);
    return Log("FT_Open", deviceNumber, FT_OK);
}

FT_STATUS SimulatedBus::FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    const OpenDevice* open = Find(ftHandle);
    if (open == nullptr)
        return Log("FT_EE_Read", -1, FT_INVALID_HANDLE);
    if (pData == nullptr)
        return Log("FT_EE_Read", open->Index, FT_INVALID_PARAMETER);
    if (!Attached(open->Device))
        return Log("FT_EE_Read", open->Index, FT_IO_ERROR);
    const SimulatedDevice& device = *open->Device;
    if (device.ReadStatus != FT_OK)
        return Log("FT_EE_Read", open->Index, device.ReadStatus);
    // The header in the caller's record decides whether the extensions are filled in, not the
    // stored one.
    CopyOwnedFields(device.Config.Data, *pData, HasVersion2Header(*pData));
    PutString(pData->Manufacturer, ManufacturerSize, device.Config.Manufacturer);
    PutString(pData->ManufacturerId, ManufacturerIdSize, device.Config.ManufacturerId);
    PutString(pData->Description, DescriptionSize, device.Config.Description);
    PutString(pData->SerialNumber, SerialNumberSize, device.Config.SerialNumber);
    return Log("FT_EE_Read", open->Index, FT_OK);
}

FT_STATUS SimulatedBus::FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    const OpenDevice* open = Find(ftHandle);
    if (open == nullptr)
        return Log("FT_EE_Program", -1, FT_INVALID_HANDLE);
    if (pData == nullptr)
        return Log("FT_EE_Program", open->Index, FT_INVALID_PARAMETER);

    // Recorded before the device is checked, so programmed_ also holds writes that then fail.
    DeviceConfig received;
    received.Data = *pData;
    // These point to the caller's buffers, which may not outlive the call; the texts are copied
    // into strings instead.
    received.Data.Manufacturer = received.Data.ManufacturerId = nullptr;
    received.Data.Description = received.Data.SerialNumber = nullptr;
    received.Manufacturer = GetString(pData->Manufacturer, ManufacturerSize);
    received.ManufacturerId = GetString(pData->ManufacturerId, ManufacturerIdSize);
    received.Description = GetString(pData->Description, DescriptionSize);
    received.SerialNumber = GetString(pData->SerialNumber, SerialNumberSize);
    programmed_.push_back(received);

    if (!Attached(open->Device))
        return Log("FT_EE_Program", open->Index, FT_IO_ERROR);
    SimulatedDevice& device = *open->Device;
    // Returns before the first change, so a refused write leaves the stored configuration as it
    // was.
    if (device.ProgramStatus != FT_OK)
        return Log("FT_EE_Program", open->Index, device.ProgramStatus);
    CopyOwnedFields(received.Data, device.Config.Data, HasVersion2Header(*pData));
    device.Config.Manufacturer = received.Manufacturer;
    device.Config.ManufacturerId = received.ManufacturerId;
    device.Config.Description = received.Description;
    device.Config.SerialNumber = received.SerialNumber;
    return Log("FT_EE_Program", open->Index, FT_OK);
}

FT_STATUS SimulatedBus::FT_Close(FT_HANDLE ftHandle) {
    auto it = handles_.find(reinterpret_cast<std::uintptr_t>(ftHandle));
    if (it == handles_.end()) {
        ++unknownCloses_;
        return Log("FT_Close", -1, FT_INVALID_HANDLE);
    }
    // Copied before the erase, which invalidates `it`. It is the index at the time of opening,
    // even if the device has since moved or left.
    const std::int32_t index = it->second.Index;
    handles_.erase(it);
    return Log("FT_Close", index, FT_OK);
}
