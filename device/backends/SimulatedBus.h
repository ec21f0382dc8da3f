#pragma once
#include "device/backends/BoundedLog.h"
#include "device/backends/HandleTable.h"
#include "device/backends/SimulatedDevice.h"
#include "device/d2xx/BackendInsight.h"
#include "device/d2xx/D2xxApi.h"
#include "device/d2xx/DeviceChangeSink.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A D2XX bus in memory, for the demo and the tests.  Each device is an
// FT232R EEPROM image that the D2XX calls read and write through the same
// codec as the libusb backend (Ft232rRecord.h), so a blank or corrupt
// EEPROM fails as it would on hardware.  The bus can fail any call on
// demand and records every call, and every record a program call received,
// the latest of each kept (KeptCalls, KeptRecords) under the index it got.
// Plug and Unplug stand for a user plugging a device in or out, which a
// watcher would notice; Add, Insert and Remove change the bus unseen.
class SimulatedBus : public D2xxApi, public BackendInsight {
public:
    struct Call {
        std::string Name;         // "FT_ListDevices", "FT_Open", ...
        std::int32_t DeviceIndex; // -1 for the count query and unknown handles
        FT_STATUS Status;
    };

    // Runs at the start of each FT_Open with the 1-based number of that
    // open since the hook was set, so a test can unplug or replace a device
    // between two opens.
    using OpenHook = std::function<void(SimulatedBus& bus, int openNumber)>;

    std::size_t Add(SimulatedDevice device);
    void Insert(std::size_t index, SimulatedDevice device);
    void Remove(std::size_t index);
    // Insert and Remove, each told to the change sink (if one is set).
    void Plug(std::size_t index, SimulatedDevice device);
    void Unplug(std::size_t index);
    // Out of its socket and back into it, as a user pulls a cable and plugs
    // it in again: the same socket, another address, enumerated anew with
    // what its EEPROM holds.  Told to the change sink.
    void Replug(std::size_t index);
    void SetChangeSink(DeviceChangeSink* sink) { changeSink_ = sink; }
    SimulatedDevice& Device(std::size_t index);
    // The configuration the device at `index` holds now, decoded from its
    // image; throws std::runtime_error when the image does not decode.
    DeviceConfig Config(std::size_t index) const;
    std::size_t Size() const { return devices_.size(); }

    void SetListStatus(FT_STATUS status) { listStatus_ = status; }
    void SetOpenHook(OpenHook hook) {
        openHook_ = std::move(hook);
        openCount_ = 0;
    }

    // How many of the latest calls and records the logs keep.
    static constexpr std::size_t KeptCalls = 1 << 14;
    static constexpr std::size_t KeptRecords = 1 << 10;

    const BoundedLog<Call>& Calls() const { return calls_; }
    std::vector<std::string> CallNames() const;
    void ClearCalls() { calls_.clear(); }
    // Every record an FT_EE_Program call received, strings included (the
    // manufacturer ID code too, which the FT232R image has no place for).
    const BoundedLog<DeviceConfig>& Programmed() const { return programmed_; }
    int OpenHandles() const { return static_cast<int>(handles_.Size()); }
    int UnknownCloses() const { return unknownCloses_; }

    FT_STATUS FT_ListDevices(void* pArg1, void* pArg2, DWORD Flags) override;
    FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* pHandle) override;
    FT_STATUS FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) override;
    FT_STATUS FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData) override;
    FT_STATUS FT_Close(FT_HANDLE ftHandle) override;
    // A word of the device's image; it fails as FT_EE_Read does.
    FT_STATUS FT_ReadEE(FT_HANDLE ftHandle, DWORD dwWordOffset, LPWORD lpwValue) override;
    // Answers from the device's image, as the vendor's library answers from
    // what the chip enumerated with.
    FT_STATUS FT_GetDeviceInfo(FT_HANDLE ftHandle, FT_DEVICE* lpftDevice, DWORD* lpdwID,
                               char* SerialNumber, char* Description, void* Dummy) override;
    // The number of a SerialPort "COM5"; -1 for any other.
    FT_STATUS FT_GetComPortNumber(FT_HANDLE ftHandle, LONG* lpdwComPortNumber) override;
    // The device leaves the bus (told to the change sink) and, unless it is
    // one that never comes back, is listed again at its index after
    // AwayForCounts device counts, in the same socket at a new address,
    // running with what its EEPROM holds then (told again).
    FT_STATUS FT_CyclePort(FT_HANDLE ftHandle) override;
    // The list as the vendor's library keeps it: the devices attached now,
    // each with the socket it sits in as its location id, what it was
    // enumerated with, FT_FLAGS_OPENED where a handle of this program or
    // another program (OpenStatus) holds it, and this program's handle.
    FT_STATUS FT_CreateDeviceInfoList(DWORD* lpdwNumDevs) override;
    FT_STATUS FT_GetDeviceInfoDetail(DWORD dwIndex, DWORD* lpdwFlags, DWORD* lpdwType,
                                     DWORD* lpdwID, DWORD* lpdwLocId, void* lpSerialNumber,
                                     void* lpDescription, FT_HANDLE* pftHandle) override;
    // The devices away after a cycle.
    std::size_t Away() const { return away_.size(); }
    // The user pulls the first device away after its cycle, which never
    // comes back now, and plugs `device` into the same socket: it is listed
    // at that device's index, at a new address (told to the change sink).
    void ReplaceAway(SimulatedDevice device);

    bool IdentityRead(FT_HANDLE ftHandle, DeviceIdentity& identity) const override;
    bool ReadChecksumBad(FT_HANDLE ftHandle) const override;
    bool ImageRead(FT_HANDLE ftHandle, Ft232rImage& image) const override;
    // The device's SerialPort.
    std::string SerialPortOf(FT_HANDLE ftHandle) const override;
    // A socket per device put on the bus ("simulated-3"), never given
    // twice, so a device removed and put back is at another place; the
    // address changes when it comes back from a port cycle.
    DevicePlace PlaceOf(FT_HANDLE ftHandle) const override;
    // From the image it was enumerated with.
    RunningConfig RunningConfigOf(FT_HANDLE ftHandle) const override;
    // The device's UsbPort.
    std::string UsbPortOf(FT_HANDLE ftHandle) const override;
    std::vector<DevicePlace> AttachedPlaces() const override { return attachedPlaces_; }
    // A device whose OpenStatus is FT_DEVICE_NOT_OPENED: its place and
    // ports, and the ids and strings it was enumerated with, as a system
    // keeps them from enumeration.
    bool OpenRefused(std::int32_t index, UnopenedDevice& device) const override;
    // PlaceOf the device at `index`, open or not.
    DevicePlace PlaceAt(std::size_t index) const;

private:
    struct OpenDevice {
        std::shared_ptr<SimulatedDevice> Device;
        std::int32_t Index;
        ReadFacts Read; // of the last FT_EE_Read on the handle
    };

    struct Place {
        std::uint64_t Socket = 0;
        std::uint64_t Address = 0;
    };
    struct AwayDevice {
        std::shared_ptr<SimulatedDevice> Device;
        std::size_t Index;
        Place Where;
        int CountsLeft;
    };

    static DevicePlace Told(const Place& where);
    FT_STATUS Log(const char* name, std::int32_t index, FT_STATUS status);
    void InsertAt(std::size_t index, std::shared_ptr<SimulatedDevice> device, Place where);
    // Those back from a cycle by now (`counted`: a device count passed);
    // true when any came back.
    bool BringBackDue(bool counted);
    // Takes a cycled device off the bus, to come back as its cycle says.
    void TakeAway(const std::shared_ptr<SimulatedDevice>& device);
    void Tell();
    bool Attached(const std::shared_ptr<SimulatedDevice>& device) const;

    std::vector<std::shared_ptr<SimulatedDevice>> devices_;
    std::vector<DevicePlace> attachedPlaces_;                // at the last device count
    std::vector<std::shared_ptr<SimulatedDevice>> infoList_; // FT_CreateDeviceInfoList's
    std::map<const SimulatedDevice*, Place> places_;         // of the attached devices
    std::uint64_t nextSocket_ = 1;
    std::vector<AwayDevice> away_;
    // Cycled, but still on the bus: the counts before each one leaves.
    std::vector<std::pair<std::shared_ptr<SimulatedDevice>, int>> leaving_;
    DeviceChangeSink* changeSink_ = nullptr;
    HandleTable<OpenDevice> handles_;
    FT_STATUS listStatus_ = FT_OK;
    OpenHook openHook_;
    int openCount_ = 0;
    int unknownCloses_ = 0;
    BoundedLog<Call> calls_{KeptCalls};
    BoundedLog<DeviceConfig> programmed_{KeptRecords};
    // What the last open at each index that was refused met.
    std::map<std::int32_t, UnopenedDevice> refused_;
};
