#pragma once
#include "device/d2xx/D2xxApi.h"

#include <cstdint>

// Owns one D2XX handle for the length of a routine: closes it on every
// path out, and only if its open succeeded.
class HandleGuard {
public:
    explicit HandleGuard(D2xxApi& d2xx) : d2xx_(d2xx) {}
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;
    ~HandleGuard() {
        if (open_)
            d2xx_.FT_Close(handle_);
    }

    FT_STATUS Open(std::int32_t deviceIndex) {
        const FT_STATUS status = d2xx_.FT_Open(deviceIndex, &handle_);
        open_ = status == FT_OK;
        return status;
    }
    FT_HANDLE Handle() const { return handle_; }
    // Closes the handle now, for a caller that wants the close's status: a
    // backend that changed the device for a write says there whether it
    // could put it back.
    FT_STATUS Close() {
        if (!open_)
            return FT_OK;
        open_ = false;
        return d2xx_.FT_Close(handle_);
    }

private:
    D2xxApi& d2xx_;
    FT_HANDLE handle_ = nullptr;
    bool open_ = false;
};
