#pragma once
#include "device/d2xx/BackendInsight.h"
#include "tests/device/LibraryView.h"

// A backend's D2XX calls with another backend's insight lent to them: the
// vendor's library (the stand-in, on the simulated bus), with what the bus
// behind it knows of places, ports and strings, for window tests that run
// the library's calls and still look at places.
class InsightLender : public LibraryView, public BackendInsight {
public:
    InsightLender(D2xxApi& calls, const BackendInsight& insight)
        : LibraryView(calls, AsRead{}), insight_(insight) {}
    DevicePlace PlaceOf(FT_HANDLE h) const override { return insight_.PlaceOf(h); }
    std::string UsbPortOf(FT_HANDLE h) const override { return insight_.UsbPortOf(h); }
    bool IdentityRead(FT_HANDLE h, DeviceIdentity& i) const override {
        return insight_.IdentityRead(h, i);
    }
    bool ReadChecksumBad(FT_HANDLE h) const override { return insight_.ReadChecksumBad(h); }
    bool ImageRead(FT_HANDLE h, Ft232rImage& image) const override {
        return insight_.ImageRead(h, image);
    }
    std::string SerialPortOf(FT_HANDLE h) const override { return insight_.SerialPortOf(h); }
    RunningConfig RunningConfigOf(FT_HANDLE h) const override {
        return insight_.RunningConfigOf(h);
    }
    std::vector<DevicePlace> AttachedPlaces() const override { return insight_.AttachedPlaces(); }
    bool OpenRefused(std::int32_t index, UnopenedDevice& device) const override {
        return insight_.OpenRefused(index, device);
    }
    bool CycleOverInPlace(FT_HANDLE h) const override { return insight_.CycleOverInPlace(h); }

private:
    const BackendInsight& insight_;
};
