#include "device/backends/Backend.h"

#include "device/backends/D2xxLibrary.h"
#include "device/backends/DemoBus.h"
#include "device/texts/CoreTexts.h"
#ifdef KORVEL_HAVE_LIBUSB
#include "device/backends/LibUsbBackend.h"
#endif

#include <cstdlib>

const char* DefaultBackendName() {
#ifdef KORVEL_HAVE_LIBUSB
    return "libusb";
#else
    return "d2xx";
#endif
}

Backend OpenBackend() {
    const char* forced = std::getenv(BackendVariable);
    // A string_view cannot be made from a null pointer, so an unset variable becomes the empty
    // name.
    return OpenBackend(forced != nullptr ? forced : "");
}

Backend OpenBackend(std::string_view name) {
    Backend backend;
    backend.Name = name.empty() ? DefaultBackendName() : std::string(name);
    if (backend.Name == "simulator") {
        std::unique_ptr<SimulatedBus> bus = MakeDemoBus();
        // Taken before the move, which leaves `bus` null.
        backend.Simulated = bus.get();
        backend.Api = std::move(bus);
    } else if (backend.Name == "d2xx") {
        backend.Api = D2xxLibrary::Load(D2xxLibrary::DefaultName, backend.Error);
    } else if (backend.Name == "libusb") {
#ifdef KORVEL_HAVE_LIBUSB
        std::unique_ptr<LibUsbBackend> usb = LibUsbBackend::Start(backend.Error);
        // When the start failed `usb` is null, and so Access and Api both stay null.
        backend.Access = usb.get();
        backend.Api = std::move(usb);
#else
        backend.Error = LibUsbNotBuiltText();
#endif
    } else {
        backend.Error = UnknownBackendText(BackendVariable, backend.Name);
    }
    return backend;
}
