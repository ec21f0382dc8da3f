#include "device/backends/SimulatedBus.h"

#include "device/eeprom/Ft232rRecord.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

std::size_t SimulatedBus::Add(SimulatedDevice device) {
    Insert(devices_.size(), std::move(device));
    return devices_.size() - 1;
}

// Changes the bus without telling the change sink; Plug is the same step with the notice. An index
// equal to the device count appends, a larger one throws before a socket number is used up.
void SimulatedBus::Insert(std::size_t index, SimulatedDevice device) {
    if (index > devices_.size())
        throw std::out_of_range("SimulatedBus::Insert");
    auto attached = std::make_shared<SimulatedDevice>(std::move(device));
    // Enumerated now, with what its EEPROM holds.
    attached->Running = attached->Eeprom;
    // Each inserted device gets a socket number of its own and starts at address 1. Only a return
    // from away_ keeps the socket and raises the address.
    InsertAt(index, std::move(attached), Place{nextSocket_++, 1});
}

void SimulatedBus::InsertAt(std::size_t index, std::shared_ptr<SimulatedDevice> device,
                            Place where) {
    // The key has to be taken before the next line moves the pointer away. devices_ and places_
    // must change together, since a count looks up every attached device with places_.at, which
    // throws on a missing entry.
    places_[device.get()] = where;
    devices_.insert(devices_.begin() + static_cast<std::ptrdiff_t>(index), std::move(device));
}

void SimulatedBus::Tell() {
    if (changeSink_ != nullptr)
        changeSink_->DevicesMayHaveChanged();
}

// Re-attaches the devices whose time away is over and returns whether there were any. Only a
// device count passes true and uses up a turn: with AwayForCounts 2, the first count leaves 1 and
// the device stays away, the second leaves 0 and already includes it. With 0 it is back before
// FT_CyclePort returns.
bool SimulatedBus::BringBackDue(bool counted) {
    bool any = false;
    for (auto it = away_.begin(); it != away_.end();) {
        if (counted)
            --it->CountsLeft;
        if (!it->Device->ReturnsAfterCycle || it->CountsLeft > 0) {
            ++it;
            continue;
        }
        // This is the reload at a reset. A device that loses its writes first falls back to the
        // image it ran with; either way both images are equal afterwards.
        SimulatedDevice& device = *it->Device;
        if (!device.KeepsWritesAcrossReset)
            device.Eeprom = device.Running;
        device.Running = device.Eeprom;
        Place where = it->Where;
        // Same socket, next address, as after a new enumeration: "simulated-3@1" comes back as
        // "simulated-3@2".
        ++where.Address;
        // The bus may have shrunk meanwhile, so the old index is capped at the end: index 2 with
        // one device left becomes 1. The same object goes back in, so handles opened before the
        // cycle work again.
        InsertAt(std::min(it->Index, devices_.size()), it->Device, where);
        it = away_.erase(it);
        any = true;
    }
    return any;
}

// Plugs another device into the socket of the one that has been away longest, whatever its
// remaining counts. The replaced device never returns, and handles to it stay detached.
void SimulatedBus::ReplaceAway(SimulatedDevice device) {
    if (away_.empty())
        throw std::logic_error("no device is away");
    // A copy, because the erase below destroys the entry.
    const AwayDevice pulled = away_.front();
    away_.erase(away_.begin());
    Place where = pulled.Where;
    ++where.Address;
    auto plugged = std::make_shared<SimulatedDevice>(std::move(device));
    plugged->Running = plugged->Eeprom;
    InsertAt(std::min(pulled.Index, devices_.size()), std::move(plugged), where);
    Tell();
}

FT_STATUS SimulatedBus::FT_CyclePort(FT_HANDLE ftHandle) {
    const OpenDevice* open = handles_.Find(ftHandle);
    if (open == nullptr)
        return Log("FT_CyclePort", -1, FT_INVALID_HANDLE);
    const std::int32_t index = open->Index;
    const auto it = std::find(devices_.begin(), devices_.end(), open->Device);
    if (it == devices_.end())
        return Log("FT_CyclePort", index, FT_IO_ERROR);
    if (open->Device->CycleStatus != FT_OK)
        return Log("FT_CyclePort", index, open->Device->CycleStatus);
    if (open->Device->LeavesAfterCounts > 0) {
        leaving_.emplace_back(open->Device, open->Device->LeavesAfterCounts);
        return Log("FT_CyclePort", index, FT_OK);
    }
    TakeAway(open->Device);
    BringBackDue(false);
    Tell();
    return Log("FT_CyclePort", index, FT_OK);
}

void SimulatedBus::TakeAway(const std::shared_ptr<SimulatedDevice>& device) {
    const auto it = std::find(devices_.begin(), devices_.end(), device);
    if (it == devices_.end())
        return;
    const auto at = static_cast<std::size_t>(it - devices_.begin());
    away_.push_back(AwayDevice{device, at, places_.at(device.get()), device->AwayForCounts});
    places_.erase(device.get());
    devices_.erase(it);
}

void SimulatedBus::Remove(std::size_t index) {
    if (index >= devices_.size())
        throw std::out_of_range("SimulatedBus::Remove");
    // Goes first, while the index still leads to the pointer that is the key.
    places_.erase(devices_[index].get());
    devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(index));
}

void SimulatedBus::Plug(std::size_t index, SimulatedDevice device) {
    Insert(index, std::move(device));
    Tell();
}

void SimulatedBus::Unplug(std::size_t index) {
    Remove(index);
    Tell();
}

void SimulatedBus::Replug(std::size_t index) {
    std::shared_ptr<SimulatedDevice> device = devices_.at(index);
    Place where = places_.at(device.get());
    Remove(index);
    ++where.Address;
    device->Running = device->Eeprom;
    InsertAt(index, std::move(device), where);
    Tell();
}

SimulatedDevice& SimulatedBus::Device(std::size_t index) {
    return *devices_.at(index);
}

// Decodes Eeprom, not Running, so a write shows here before any reset. Throws when the index is
// out of range or the image does not decode.
DeviceConfig SimulatedBus::Config(std::size_t index) const {
    DeviceConfig config;
    const Ft232rEepromError error = DecodeFt232rImage(devices_.at(index)->Eeprom, config);
    if (error != Ft232rEepromError::None)
        throw std::runtime_error(std::string("SimulatedBus::Config: ") +
                                 DescribeFt232rEepromError(error));
    return config;
}

std::vector<std::string> SimulatedBus::CallNames() const {
    std::vector<std::string> names;
    for (const auto& call : calls_)
        names.push_back(call.Name);
    return names;
}

// Hands the status back, so that a call can record its result and return it in one statement. An
// index of -1 means that no device was involved.
FT_STATUS SimulatedBus::Log(const char* name, std::int32_t index, FT_STATUS status) {
    calls_.push_back(Call{name, index, status});
    return status;
}

bool SimulatedBus::Attached(const std::shared_ptr<SimulatedDevice>& device) const {
    return std::find(devices_.begin(), devices_.end(), device) != devices_.end();
}

FT_STATUS SimulatedBus::FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) {
    (void)pArg2;
    if (Flags != FT_LIST_NUMBER_ONLY || pArg1 == nullptr)
        return Log("FT_ListDevices", -1, FT_INVALID_PARAMETER);
    if (listStatus_ != FT_OK)
        return Log("FT_ListDevices", -1, listStatus_);
    bool changed = BringBackDue(true);
    for (auto it = leaving_.begin(); it != leaving_.end();) {
        if (--it->second > 0) {
            ++it;
            continue;
        }
        TakeAway(it->first);
        it = leaving_.erase(it);
        changed = true;
    }
    if (changed)
        Tell();
    attachedPlaces_.clear();
    for (const auto& device : devices_)
        attachedPlaces_.push_back(Told(places_.at(device.get())));
    *static_cast<DWORD*>(pArg1) = static_cast<DWORD>(devices_.size());
    return Log("FT_ListDevices", -1, FT_OK);
}

FT_STATUS SimulatedBus::FT_Open(int deviceNumber, FT_HANDLE* pHandle) {
    ++openCount_;
    if (openHook_)
        openHook_(*this, openCount_);
    if (pHandle == nullptr)
        return Log("FT_Open", deviceNumber, FT_INVALID_PARAMETER);
    if (deviceNumber < 0 || static_cast<std::size_t>(deviceNumber) >= devices_.size())
        return Log("FT_Open", deviceNumber, FT_DEVICE_NOT_FOUND);
    const auto& device = devices_[static_cast<std::size_t>(deviceNumber)];
    refused_.erase(deviceNumber);
    if (device->OpenStatus == FT_DEVICE_NOT_OPENED) {
        UnopenedDevice told;
        told.Why = device->NoAccess ? DeviceReach::NoAccess : DeviceReach::HeldElsewhere;
        told.Place = Told(places_.at(device.get()));
        told.UsbPort = device->UsbPort;
        told.SerialPort = device->SerialPort;
        DeviceConfig running;
        if (DecodeFt232rImage(device->Running, running) == Ft232rEepromError::None) {
            told.VendorId = running.Data.VendorId;
            told.ProductId = running.Data.ProductId;
            told.Description = running.Description;
            if (running.Data.SerNumEnableR != 0)
                told.SerialNumber = running.SerialNumber;
        } else {
            // The chip's defaults, and no strings.
            told.VendorId = 0x0403;
            told.ProductId = 0x6001;
        }
        told.IdsKnown = true;
        refused_[deviceNumber] = std::move(told);
    }
    if (device->OpenStatus != FT_OK)
        return Log("FT_Open", deviceNumber, device->OpenStatus);
    *pHandle = handles_.Add(OpenDevice{device, deviceNumber, {}});
    return Log("FT_Open", deviceNumber, FT_OK);
}

FT_STATUS SimulatedBus::FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    const OpenDevice* open = handles_.Find(ftHandle);
    if (open == nullptr)
        return Log("FT_EE_Read", -1, FT_INVALID_HANDLE);
    if (pData == nullptr)
        return Log("FT_EE_Read", open->Index, FT_INVALID_PARAMETER);
    if (!Attached(open->Device))
        return Log("FT_EE_Read", open->Index, FT_IO_ERROR);
    const SimulatedDevice& device = *open->Device;
    if (device.ReadStatus != FT_OK)
        return Log("FT_EE_Read", open->Index, device.ReadStatus);
    // Recorded before the image is decoded, so IdentityRead and ReadChecksumBad have this read to
    // go by whatever status ReadProgramData gives.
    handles_.RecordRead(ftHandle, device.Eeprom);
    return Log("FT_EE_Read", open->Index, ReadProgramData(device.Eeprom, *pData));
}

FT_STATUS SimulatedBus::FT_ReadEE(FT_HANDLE ftHandle, DWORD dwWordOffset, LPWORD lpwValue) {
    const OpenDevice* open = handles_.Find(ftHandle);
    if (open == nullptr)
        return Log("FT_ReadEE", -1, FT_INVALID_HANDLE);
    if (lpwValue == nullptr || dwWordOffset >= Ft232rEepromSize / 2)
        return Log("FT_ReadEE", open->Index, FT_INVALID_PARAMETER);
    if (!Attached(open->Device))
        return Log("FT_ReadEE", open->Index, FT_IO_ERROR);
    const SimulatedDevice& device = *open->Device;
    if (device.ReadStatus != FT_OK)
        return Log("FT_ReadEE", open->Index, device.ReadStatus);
    *lpwValue = static_cast<WORD>(device.Eeprom[2 * dwWordOffset] |
                                  device.Eeprom[2 * dwWordOffset + 1] << 8);
    return Log("FT_ReadEE", open->Index, FT_OK);
}

bool SimulatedBus::IdentityRead(FT_HANDLE ftHandle, DeviceIdentity& identity) const {
    return handles_.IdentityRead(ftHandle, identity);
}

bool SimulatedBus::ImageRead(FT_HANDLE ftHandle, Ft232rImage& image) const {
    return handles_.ImageRead(ftHandle, image);
}

bool SimulatedBus::ReadChecksumBad(FT_HANDLE ftHandle) const {
    return handles_.ReadChecksumBad(ftHandle);
}

FT_STATUS SimulatedBus::FT_GetComPortNumber(FT_HANDLE ftHandle, LONG* lpdwComPortNumber) {
    const OpenDevice* open = handles_.Find(ftHandle);
    if (open == nullptr)
        return Log("FT_GetComPortNumber", -1, FT_INVALID_HANDLE);
    if (lpdwComPortNumber == nullptr)
        return Log("FT_GetComPortNumber", open->Index, FT_INVALID_PARAMETER);
    // Empty for a detached device, which then gets -1 with FT_OK, as does a name without a number
    // after "COM". "COM12" gives 12.
    const std::string port = SerialPortOf(ftHandle);
    *lpdwComPortNumber = port.rfind("COM", 0) == 0 && port.size() > 3
                             ? static_cast<LONG>(std::strtol(port.c_str() + 3, nullptr, 10))
                             : -1;
    return Log("FT_GetComPortNumber", open->Index, FT_OK);
}

std::string SimulatedBus::SerialPortOf(FT_HANDLE ftHandle) const {
    const OpenDevice* open = handles_.Find(ftHandle);
    return open != nullptr && Attached(open->Device) ? open->Device->SerialPort : std::string();
}

FT_STATUS SimulatedBus::FT_GetDeviceInfo(FT_HANDLE ftHandle, FT_DEVICE* lpftDevice, DWORD* lpdwID,
                                         char* SerialNumber, char* Description, void* Dummy) {
    (void)Dummy;
    const OpenDevice* open = handles_.Find(ftHandle);
    if (open == nullptr)
        return Log("FT_GetDeviceInfo", -1, FT_INVALID_HANDLE);
    if (!Attached(open->Device))
        return Log("FT_GetDeviceInfo", open->Index, FT_IO_ERROR);
    // What the device was enumerated with, as the vendor's library answers.
    return Log(
        "FT_GetDeviceInfo", open->Index,
        ReadDeviceInfo(open->Device->Running, lpftDevice, lpdwID, SerialNumber, Description));
}

FT_STATUS SimulatedBus::FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) {
    const OpenDevice* open = handles_.Find(ftHandle);
    if (open == nullptr)
        return Log("FT_EE_Program", -1, FT_INVALID_HANDLE);
    if (pData == nullptr)
        return Log("FT_EE_Program", open->Index, FT_INVALID_PARAMETER);

    programmed_.push_back(ConfigFromProgramData(*pData));

    if (!Attached(open->Device))
        return Log("FT_EE_Program", open->Index, FT_IO_ERROR);
    SimulatedDevice& device = *open->Device;
    if (device.ProgramStatus != FT_OK)
        return Log("FT_EE_Program", open->Index, device.ProgramStatus);
    Ft232rImage image = device.Eeprom;
    const FT_STATUS status = ProgramImage(*pData, image);
    if (status == FT_OK && device.CutsWriteAtWord >= 0) {
        const std::size_t cut = std::min<std::size_t>(
            static_cast<std::size_t>(device.CutsWriteAtWord) * 2, image.size());
        std::copy(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut),
                  device.Eeprom.begin());
        return Log("FT_EE_Program", open->Index, FT_IO_ERROR);
    }
    if (status == FT_OK && device.KeepsWrites) {
        if (device.AfterWrite)
            device.AfterWrite(image);
        device.Eeprom = image;
    }
    return Log("FT_EE_Program", open->Index, status);
}

DevicePlace SimulatedBus::PlaceOf(FT_HANDLE ftHandle) const {
    const OpenDevice* open = handles_.Find(ftHandle);
    if (open == nullptr)
        return {};
    auto it = places_.find(open->Device.get());
    return it != places_.end() ? Told(it->second) : DevicePlace();
}

DevicePlace SimulatedBus::PlaceAt(std::size_t index) const {
    return Told(places_.at(devices_.at(index).get()));
}

DevicePlace SimulatedBus::Told(const Place& where) {
    return DevicePlace::InSocket("simulated-" + std::to_string(where.Socket),
                                 static_cast<std::uint32_t>(where.Address));
}

std::string SimulatedBus::UsbPortOf(FT_HANDLE ftHandle) const {
    const OpenDevice* open = handles_.Find(ftHandle);
    return open != nullptr && Attached(open->Device) ? open->Device->UsbPort : std::string();
}

FT_STATUS SimulatedBus::FT_Close(FT_HANDLE ftHandle) {
    const OpenDevice* open = handles_.Find(ftHandle);
    if (open == nullptr) {
        ++unknownCloses_;
        return Log("FT_Close", -1, FT_INVALID_HANDLE);
    }
    // Copied because Erase ends the entry that open points to. Closing works for a detached device
    // too.
    const std::int32_t index = open->Index;
    handles_.Erase(ftHandle);
    return Log("FT_Close", index, FT_OK);
}

RunningConfig SimulatedBus::RunningConfigOf(FT_HANDLE ftHandle) const {
    const OpenDevice* open = handles_.Find(ftHandle);
    DeviceConfig running;
    if (open == nullptr || !Attached(open->Device) ||
        DecodeFt232rImage(open->Device->Running, running) != Ft232rEepromError::None)
        return {};
    RunningConfig config;
    config.VendorId = running.Data.VendorId;
    config.ProductId = running.Data.ProductId;
    config.Description = running.Description;
    // With the serial number switched off the result is an empty string, whatever text the image
    // still holds.
    config.SerialNumber = running.Data.SerNumEnableR != 0 ? running.SerialNumber : std::string();
    config.MaxPower = running.Data.MaxPower;
    config.SelfPowered = running.Data.SelfPowered != 0;
    config.RemoteWakeup = running.Data.RemoteWakeup != 0;
    return config;
}

FT_STATUS SimulatedBus::FT_CreateDeviceInfoList(DWORD* lpdwNumDevs) {
    if (lpdwNumDevs == nullptr)
        return Log("FT_CreateDeviceInfoList", -1, FT_INVALID_PARAMETER);
    if (listStatus_ != FT_OK)
        return Log("FT_CreateDeviceInfoList", -1, listStatus_);
    // A snapshot that shares ownership: its indices stay put until the next call here, even when
    // devices come or go. Unlike FT_ListDevices, this does not count towards the return of an away
    // device.
    infoList_ = devices_;
    *lpdwNumDevs = static_cast<DWORD>(infoList_.size());
    return Log("FT_CreateDeviceInfoList", -1, FT_OK);
}

FT_STATUS SimulatedBus::FT_GetDeviceInfoDetail(DWORD dwIndex, DWORD* lpdwFlags, DWORD* lpdwType,
                                               DWORD* lpdwID, DWORD* lpdwLocId,
                                               void* lpSerialNumber, void* lpDescription,
                                               FT_HANDLE* pftHandle) {
    const auto index = static_cast<std::int32_t>(dwIndex);
    if (dwIndex >= infoList_.size())
        return Log("FT_GetDeviceInfoDetail", index, FT_DEVICE_NOT_FOUND);
    const std::shared_ptr<SimulatedDevice>& device = infoList_[dwIndex];
    const FT_HANDLE mine =
        handles_.FindWhere([&](const OpenDevice& open) { return open.Device == device; });
    FT_DEVICE type = FT_DEVICE_UNKNOWN;
    DWORD id = 0;
    char serial[DeviceInfoSerialSize] = {};
    char description[DeviceInfoDescriptionSize] = {};
    ReadDeviceInfo(device->Running, &type, &id, serial, description);
    const auto where = places_.find(device.get());
    if (lpdwFlags != nullptr)
        *lpdwFlags = mine != nullptr || device->OpenStatus != FT_OK ? FT_FLAGS_OPENED : 0;
    if (lpdwType != nullptr)
        *lpdwType = static_cast<DWORD>(type);
    if (lpdwID != nullptr)
        *lpdwID = id;
    // Gone since the list was made: no location, as the library's entry of
    // a device unplugged since tells nothing true of where it is.
    if (lpdwLocId != nullptr)
        *lpdwLocId = where != places_.end() ? static_cast<DWORD>(where->second.Socket) : 0;
    if (lpSerialNumber != nullptr)
        std::memcpy(lpSerialNumber, serial, sizeof serial);
    if (lpDescription != nullptr)
        std::memcpy(lpDescription, description, sizeof description);
    if (pftHandle != nullptr)
        *pftHandle = mine;
    return Log("FT_GetDeviceInfoDetail", index, FT_OK);
}

bool SimulatedBus::OpenRefused(std::int32_t index, UnopenedDevice& device) const {
    const auto it = refused_.find(index);
    if (it == refused_.end())
        return false;
    device = it->second;
    return true;
}
