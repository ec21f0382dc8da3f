#pragma once
#include "device/backends/SimulatedBus.h"
#include "device/d2xx/AccessAudit.h"
#include "device/d2xx/D2xxApi.h"

#include <memory>
#include <string>
#include <string_view>

// The D2XX implementation the program runs on, chosen at start.
struct Backend {
    std::unique_ptr<D2xxApi> Api; // null when the chosen backend could not start
    std::string Name;             // "d2xx", "libusb" or "simulator"
    std::string Error;            // why it could not start, for the user (UTF-8)
    // What the backend can say about devices the user may not open; null
    // when it cannot tell them from devices another program holds.
    AccessAudit* Access = nullptr;
    // The simulator's bus, which devices can be plugged into; null on
    // every other backend.
    SimulatedBus* Simulated = nullptr;
};

// The environment variable that forces a backend: d2xx, libusb or simulator.
constexpr const char* BackendVariable = "KORVEL_USB_BACKEND";

// The backend used when none is forced: the vendor's library on Windows,
// libusb on Linux (the vendor's Linux library sees custom product ids only
// after setting up each one).
const char* DefaultBackendName();

// Starts the backend named by KORVEL_USB_BACKEND, or the default one when
// the variable is unset or empty.
Backend OpenBackend();

// Starts the named backend; an empty name means the default one.  An
// unknown name is an error that lists the known ones.
Backend OpenBackend(std::string_view name);
