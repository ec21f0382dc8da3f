#pragma once
#include "device/d2xx/ftd2xx.h"
#include "device/eeprom/Ft232rEeprom.h"
#include "device/family/DeviceIdentity.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

// What the last FT_EE_Read on a handle found beyond the record it filled.
struct ReadFacts {
    // The identity as the chip holds it, its strings whole, where they
    // decode: the record may carry them cut.
    bool Decoded = false;
    DeviceIdentity Identity;
    bool ChecksumBad = false; // the record carries the identity only
    // The words as read, whatever they decode to.
    bool Read = false;
    Ft232rImage Image{};

    static ReadFacts Of(const Ft232rImage& image) {
        ReadFacts facts;
        facts.Read = true;
        facts.Image = image;
        facts.ChecksumBad = !Ft232rChecksumHolds(image);
        DeviceConfig stored;
        if (DecodeFt232rImage(image, stored, Ft232rChecksumRule::Ignore) ==
            Ft232rEepromError::None) {
            facts.Decoded = true;
            facts.Identity = {stored.Data.VendorId, stored.Data.ProductId, stored.Manufacturer,
                              stored.Description, stored.SerialNumber};
        }
        return facts;
    }
};

// The handles a backend that drives the chip itself has given out, each
// with what the backend keeps of its open device (`Open`, which has a
// ReadFacts member `Read`).  A handle is a number never given twice, so a
// handle closed or never given finds nothing, whatever a caller passes.
template <typename Open> class HandleTable {
public:
    FT_HANDLE Add(Open device) {
        const std::uintptr_t handle = next_++;
        open_.emplace(handle, std::move(device));
        return reinterpret_cast<FT_HANDLE>(handle);
    }
    Open* Find(FT_HANDLE handle) {
        const auto it = open_.find(reinterpret_cast<std::uintptr_t>(handle));
        return it == open_.end() ? nullptr : &it->second;
    }
    const Open* Find(FT_HANDLE handle) const {
        const auto it = open_.find(reinterpret_cast<std::uintptr_t>(handle));
        return it == open_.end() ? nullptr : &it->second;
    }
    // False for a handle not open.
    bool Erase(FT_HANDLE handle) {
        return open_.erase(reinterpret_cast<std::uintptr_t>(handle)) > 0;
    }
    std::size_t Size() const { return open_.size(); }
    // The first handle whose device `match` holds for; null when none.
    template <class Match> FT_HANDLE FindWhere(Match match) const {
        for (const auto& [handle, device] : open_)
            if (match(device))
                return reinterpret_cast<FT_HANDLE>(handle);
        return nullptr;
    }
    // Any open handle, for closing them all; null when none is open.
    FT_HANDLE AnyOpen() const {
        return open_.empty() ? nullptr : reinterpret_cast<FT_HANDLE>(open_.begin()->first);
    }

    void RecordRead(FT_HANDLE handle, const Ft232rImage& image) {
        if (Open* device = Find(handle))
            device->Read = ReadFacts::Of(image);
    }
    bool IdentityRead(FT_HANDLE handle, DeviceIdentity& identity) const {
        const Open* device = Find(handle);
        if (device == nullptr || !device->Read.Decoded)
            return false;
        identity = device->Read.Identity;
        return true;
    }
    bool ImageRead(FT_HANDLE handle, Ft232rImage& image) const {
        const Open* device = Find(handle);
        if (device == nullptr || !device->Read.Read)
            return false;
        image = device->Read.Image;
        return true;
    }
    bool ReadChecksumBad(FT_HANDLE handle) const {
        const Open* device = Find(handle);
        return device != nullptr && device->Read.ChecksumBad;
    }

private:
    std::map<std::uintptr_t, Open> open_;
    // Away from 0, so that no handle is null.
    std::uintptr_t next_ = 0x1000;
};
