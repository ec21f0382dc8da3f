#pragma once
#include "device/d2xx/BackendInsight.h"

// What another backend knows beyond the D2XX calls, passed on whole: for
// the stand-ins that put one backend's calls in front of another's insight.
class InsightForward : public BackendInsight {
public:
    // Handles are not translated on the way, so they have to be ones that the given insight knows.
    explicit InsightForward(const BackendInsight& insight) : insight_(insight) {}
    DevicePlace PlaceOf(FT_HANDLE h) const override { return insight_.PlaceOf(h); }
    std::string UsbPortOf(FT_HANDLE h) const override { return insight_.UsbPortOf(h); }
    bool IdentityRead(FT_HANDLE h, DeviceIdentity& i) const override {
        return insight_.IdentityRead(h, i);
    }
    bool ImageRead(FT_HANDLE h, Ft232rImage& image) const override {
        return insight_.ImageRead(h, image);
    }
    bool ReadChecksumBad(FT_HANDLE h) const override { return insight_.ReadChecksumBad(h); }
    std::string SerialPortOf(FT_HANDLE h) const override { return insight_.SerialPortOf(h); }
    RunningConfig RunningConfigOf(FT_HANDLE h) const override {
        return insight_.RunningConfigOf(h);
    }
    std::vector<DevicePlace> AttachedPlaces() const override { return insight_.AttachedPlaces(); }
    bool CycleOverInPlace(FT_HANDLE h) const override { return insight_.CycleOverInPlace(h); }
    bool OpenRefused(std::int32_t index, UnopenedDevice& device) const override {
        return insight_.OpenRefused(index, device);
    }

private:
    // Not owned: the object referred to has to outlive this one.
    const BackendInsight& insight_;
};
