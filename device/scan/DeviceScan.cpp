#include "device/scan/DeviceScan.h"

#include "device/d2xx/DeviceAccess.h"
#include "device/d2xx/HandleGuard.h"
#include "device/family/SerNumUSB.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// A device listed though it could not be opened, where the backend tells
// why and it may be one of the family's: where its ids are known, they are
// the family's, an FT232R's defaults or an erased product id.  Nothing is
// guessed: what is not known stays empty.
std::optional<DeviceEntry> UnopenedEntry(const DeviceAccess& access, std::int32_t index) {
    const std::optional<UnopenedDevice> told = access.OpenRefused(index);
    if (!told || !told->IdsKnown || !MayBeFamilyDevice(told->VendorId, told->ProductId))
        return std::nullopt;
    DeviceEntry entry;
    entry.DeviceIndex = index;
    entry.VendorId = told->VendorId;
    entry.ProductId = told->ProductId;
    entry.Description = told->Description;
    entry.SerialNumber = told->SerialNumber;
    // The display form only where the product and the serial's length say
    // it is the family's; else the bytes as they are.
    entry.SerialText = IsSupportedDevice(entry.VendorId, entry.ProductId) &&
                               entry.SerialNumber.size() == FamilySerialLength
                           ? FormatSerialNumber(entry.SerialNumber, GetSerialBase(entry.ProductId))
                           : entry.SerialNumber;
    entry.Place = told->Place;
    entry.Port = told->SerialPort;
    entry.UsbPort = told->UsbPort;
    entry.State.Reach = told->Why;
    return entry;
}

// Whether the device read is an FT232R of the family whose product id a
// driver erased: vendor 0x0403, product 0 and a family serial number in its
// EEPROM.  A chip of another kind is not: the backends that drive the chip
// themselves read FT232R chips only, and the vendor's library says the
// chip's type.
bool IsErasedFamilyDevice(const DeviceAccess& access, FT_HANDLE handle,
                          const DeviceIdentity& read) {
    if (read.VendorId != SupportedVendorId || read.ProductId != ErasedProductId ||
        read.SerialNumber.size() != FamilySerialLength)
        return false;
    if (access.TellsWholeStrings())
        return true;
    FT_DEVICE type = FT_DEVICE_UNKNOWN;
    DWORD id = 0;
    char serial[DeviceInfoSerialSize] = {};
    char description[DeviceInfoDescriptionSize] = {};
    return access.D2xx().FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr) ==
               FT_OK &&
           type == FT_DEVICE_232R;
}

ScanResult Scan(D2xxApi& d2xx, const ScanResult* previous) {
    const DeviceAccess access(d2xx);
    ScanResult result;
    DWORD count = 0;
    if (d2xx.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK)
        return result;
    result.DeviceCount = count;
    if (const BackendInsight* insight = BackendInsight::Of(d2xx)) {
        result.AttachedPlaces = insight->AttachedPlaces();
        result.PlacesTold = true;
    } else {
        // The library's list, once for all the opens that follow.
        access.TakeInfoList();
    }

    // Device indices are signed 32-bit; a count beyond that cannot be opened anyway.
    const std::int64_t last = std::min<std::int64_t>(count, INT32_MAX);
    // Where the devices listed so far are: one met again at another index
    // shows the indexes shifted.
    std::vector<DevicePlace> met;
    const auto metBefore = [&met](const DevicePlace& place) {
        if (place.empty())
            return false;
        if (std::find(met.begin(), met.end(), place) != met.end())
            return true;
        met.push_back(place);
        return false;
    };
    for (std::int64_t i = 0; i < last; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        // Fresh record and buffers per device, so nothing of one device
        // can leak into the entry of the next.
        FT_PROGRAM_DATA data;
        ProgramDataBuffers buffers;
        PrepareProgramData(data, buffers);
        SetProgramDataHeader(data);

        HandleGuard device(d2xx);
        if (device.Open(index) != FT_OK) {
            ++result.NotOpened;
            if (auto entry = UnopenedEntry(access, index)) {
                if (metBefore(entry->Place)) {
                    result.IndexesShifted = true;
                    continue;
                }
                result.Entries.push_back(std::move(*entry));
            }
            continue;
        }
        // The place is the open handle's, or on the library the list's entry
        // that the device on the handle shows to be its own, so it is the
        // place of the device this index names now, whatever changed since
        // the count.
        const DevicePlace place = access.PlaceOf(device.Handle(), index);
        if (metBefore(place)) {
            result.IndexesShifted = true;
            continue;
        }
        if (previous != nullptr && place.TellsReplug()) {
            const auto& entries = previous->Entries;
            // One that could not be opened before is read now that it opens.
            const auto known =
                std::find_if(entries.begin(), entries.end(), [&](const DeviceEntry& e) {
                    return e.Place == place && !e.State.NotOpened();
                });
            if (known != entries.end()) {
                result.Entries.push_back(*known);
                result.Entries.back().DeviceIndex = index;
                // A serial driver bound or unbound since changes no place.
                result.Entries.back().Port = access.SerialPortOf(device.Handle());
                continue;
            }
            if (std::find(previous->ForeignPlaces.begin(), previous->ForeignPlaces.end(), place) !=
                previous->ForeignPlaces.end()) {
                result.ForeignPlaces.push_back(place);
                ++result.Foreign;
                continue;
            }
        }
        if (d2xx.FT_EE_Read(device.Handle(), &data) != FT_OK) {
            ++result.NotRead;
            continue;
        }
        // The strings whole where the backend read them so (a family serial
        // with a zero byte shows as what it is, not as a cut one), else from
        // our own buffers, not through the record's pointers, which the
        // library could have changed.
        const DeviceIdentity read = access.IdentityRead(device.Handle(), data, buffers);
        const bool erased = IsErasedFamilyDevice(access, device.Handle(), read);
        if (!erased && !IsSupportedDevice(data.VendorId, data.ProductId)) {
            if (!place.empty())
                result.ForeignPlaces.push_back(place);
            ++result.Foreign;
            continue;
        }
        DeviceEntry entry;
        entry.Manufacturer = read.Manufacturer;
        entry.Description = read.Description;
        entry.SerialNumber = read.SerialNumber;
        entry.SerialText = FormatSerialNumber(entry.SerialNumber, GetSerialBase(data.ProductId));
        entry.DeviceIndex = index;
        entry.VendorId = data.VendorId;
        entry.ProductId = data.ProductId;
        entry.Place = place;
        // From what was read: the state costs the device nothing more.  The
        // vendor's library shows strings cut, so there only strings too long
        // together for the chip show; its rewrite's read refuses the rest.
        entry.State = StateOf(data, access.ReadChecksumBad(device.Handle()), IdentityFit::Of(read));
        // Which product it is, only the user can tell: its serial number
        // is shown raw, as its display form depends on the product.
        entry.State.ProductErased = erased;
        if (erased)
            entry.SerialText = entry.SerialNumber;
        // A device whose EEPROM does not check out runs with the chip's
        // defaults anyway, and needs the rewrite.
        if (!entry.State.ChecksumBad && !erased)
            entry.State.RunningDifferences =
                RunningDifferencesOf(data, entry.Description, entry.SerialNumber,
                                     access.RunningConfigOf(device.Handle()));
        entry.Port = access.SerialPortOf(device.Handle());
        entry.UsbPort = access.UsbPortOf(device.Handle());
        result.Entries.push_back(std::move(entry));
    }
    result.Success = true;
    return result;
}

} // namespace

ScanResult ScanDevices(D2xxApi& d2xx) {
    return Scan(d2xx, nullptr);
}

ScanResult ScanDevices(D2xxApi& d2xx, const ScanResult& previous) {
    return Scan(d2xx, &previous);
}
