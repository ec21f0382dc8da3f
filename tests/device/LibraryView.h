#pragma once
#include "device/d2xx/BackendInsight.h"
#include "device/d2xx/D2xxApi.h"
#include "device/family/SerNumUSB.h"
#include "device/scan/DeviceScan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// A backend as the vendor's library shows it: its D2XX calls passed on, and
// nothing it knows beyond them (no places, no whole strings, no checksum),
// so that the scan and the rewrite run as they do on the library.  By
// default a library without FT_CreateDeviceInfoList, which tells no places
// at all; `withInfoList`: one with it, which tells each device's port.
// Like the library, it answers FT_EE_Read of an EEPROM whose checksum
// fails (as the backend's insight tells it) with the FT232R's defaults:
// 0403:6001, the chip maker's strings and no serial number.
class LibraryView : public D2xxApi {
public:
    explicit LibraryView(D2xxApi& backend, bool withInfoList = false)
        : backend_(backend), withInfoList_(withInfoList) {}
    FT_STATUS FT_ListDevices(void* a, void* b, DWORD f) override {
        return backend_.FT_ListDevices(a, b, f);
    }
    FT_STATUS FT_Open(int n, FT_HANDLE* h) override { return backend_.FT_Open(n, h); }
    FT_STATUS FT_EE_Read(FT_HANDLE h, PFT_PROGRAM_DATA d) override {
        const FT_STATUS status = backend_.FT_EE_Read(h, d);
        const BackendInsight* insight = BackendInsight::Of(backend_);
        if (status == FT_OK && showsDefaults_ && insight != nullptr && insight->ReadChecksumBad(h))
            ShowDefaults(*d);
        return status;
    }
    FT_STATUS FT_EE_Program(FT_HANDLE h, PFT_PROGRAM_DATA d) override {
        return backend_.FT_EE_Program(h, d);
    }
    FT_STATUS FT_Close(FT_HANDLE h) override { return backend_.FT_Close(h); }
    FT_STATUS FT_ReadEE(FT_HANDLE h, DWORD w, LPWORD v) override {
        return backend_.FT_ReadEE(h, w, v);
    }
    FT_STATUS FT_GetDeviceInfo(FT_HANDLE h, FT_DEVICE* t, DWORD* id, char* s, char* d,
                               void* x) override {
        return backend_.FT_GetDeviceInfo(h, t, id, s, d, x);
    }
    FT_STATUS FT_GetComPortNumber(FT_HANDLE h, LONG* n) override {
        return backend_.FT_GetComPortNumber(h, n);
    }
    FT_STATUS FT_CyclePort(FT_HANDLE h) override { return backend_.FT_CyclePort(h); }
    FT_STATUS FT_CreateDeviceInfoList(DWORD* n) override {
        return withInfoList_ ? backend_.FT_CreateDeviceInfoList(n) : FT_NOT_SUPPORTED;
    }
    FT_STATUS FT_GetDeviceInfoDetail(DWORD i, DWORD* f, DWORD* t, DWORD* id, DWORD* l, void* s,
                                     void* d, FT_HANDLE* h) override {
        return withInfoList_ ? backend_.FT_GetDeviceInfoDetail(i, f, t, id, l, s, d, h)
                             : FT_NOT_SUPPORTED;
    }

protected:
    // A view that passes every read on as the backend gives it.
    struct AsRead {};
    LibraryView(D2xxApi& backend, AsRead) : backend_(backend), showsDefaults_(false) {}

private:
    static void ShowDefaults(FT_PROGRAM_DATA& d) {
        d.VendorId = SupportedVendorId;
        d.ProductId = Ft232rDefaultProductId;
        CopyText(d.Manufacturer, sizeof(ProgramDataBuffers::Manufacturer),
                 Ft232rDefaultManufacturer);
        CopyText(d.ManufacturerId, sizeof(ProgramDataBuffers::ManufacturerId), "FT");
        CopyText(d.Description, sizeof(ProgramDataBuffers::Description), Ft232rDefaultDescription);
        CopyText(d.SerialNumber, sizeof(ProgramDataBuffers::SerialNumber), "");
    }
    static void CopyText(char* buffer, std::size_t size, const char* text) {
        if (buffer == nullptr)
            return;
        std::memset(buffer, 0, size);
        std::strncpy(buffer, text, size - 1);
    }

    D2xxApi& backend_;
    bool withInfoList_ = false;
    bool showsDefaults_ = true;
};

// The device at `index` as a scan lists it now, for a rewrite of its row.
// Where the scan does not list it (it cannot be opened or read, or is not
// the family's), an entry that names the index alone, as a row left from an
// earlier scan would.
inline DeviceEntry ListedAt(D2xxApi& d2xx, std::int32_t index) {
    for (const DeviceEntry& entry : ScanDevices(d2xx).Entries)
        if (entry.DeviceIndex == index)
            return entry;
    DeviceEntry entry;
    entry.DeviceIndex = index;
    return entry;
}
