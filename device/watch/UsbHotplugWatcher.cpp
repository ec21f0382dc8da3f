/*
 * Runs a libusb context of its own whose hotplug callback reports to the sink, driven by the
 * caller's event loop. Start hands libusb the watcher's raw address for its callbacks, so the
 * object must stay where it is, and the destructor detaches them before it closes the context.
 */
#include "device/watch/UsbHotplugWatcher.h"

#include <libusb.h>

#include <poll.h>
#include <sys/time.h>

namespace {

constexpr int FtdiVendorId = 0x0403;

UsbHotplugWatcher::PollFd FromLibusb(int fd, short events) {
    return {fd, (events & POLLIN) != 0, (events & POLLOUT) != 0};
}

} // namespace

std::unique_ptr<UsbHotplugWatcher> UsbHotplugWatcher::Start(DeviceChangeSink& sink) {
    libusb_context* usb = nullptr;
    if (libusb_init(&usb) != 0)
        return nullptr;
    // No watcher owns the context yet, so this path has to close it by hand.
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) {
        libusb_exit(usb);
        return nullptr;
    }
    std::unique_ptr<UsbHotplugWatcher> watcher(new UsbHotplugWatcher(usb, sink));
    // Told before the registration, which may itself open a descriptor.
    libusb_set_pollfd_notifiers(
        usb,
        [](int fd, short events, void* self) {
            // The observer is null until SetFdObserver is called on the started watcher, so
            // descriptors opened during Start are found through PollFds alone.
            if (auto* observer = static_cast<UsbHotplugWatcher*>(self)->observer_)
                observer->FdAdded(FromLibusb(fd, events));
        },
        [](int fd, void* self) {
            if (auto* observer = static_cast<UsbHotplugWatcher*>(self)->observer_)
                observer->FdRemoved(fd);
        },
        watcher.get());
    // No LIBUSB_HOTPLUG_ENUMERATE: the devices attached now are the first
    // scan's business, not news.
    const int result = libusb_hotplug_register_callback(
        usb, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, 0,
        FtdiVendorId, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        // Runs inside HandleEvents.  Arrival or departure, the sink only
        // hears that the set may have changed; 0 keeps the callback.
        [](libusb_context*, libusb_device*, libusb_hotplug_event, void* self) {
            static_cast<UsbHotplugWatcher*>(self)->sink_.DevicesMayHaveChanged();
            return 0;
        },
        watcher.get(), &watcher->callback_);
    // Returning destroys the watcher, which closes the context; registered_ is still false, so no
    // callback that was never registered gets deregistered.
    if (result != LIBUSB_SUCCESS)
        return nullptr;
    watcher->registered_ = true;
    return watcher;
}

UsbHotplugWatcher::UsbHotplugWatcher(libusb_context* usb, DeviceChangeSink& sink)
    : usb_(usb), sink_(sink) {}

UsbHotplugWatcher::~UsbHotplugWatcher() {
    if (registered_)
        libusb_hotplug_deregister_callback(usb_, callback_);
    // Cleared before the exit, because libusb removes its descriptors while closing and would
    // otherwise call an observer that may already be gone.
    libusb_set_pollfd_notifiers(usb_, nullptr, nullptr, nullptr);
    libusb_exit(usb_);
}

std::vector<UsbHotplugWatcher::PollFd> UsbHotplugWatcher::PollFds() const {
    std::vector<PollFd> fds;
    const libusb_pollfd** all = libusb_get_pollfds(usb_);
    // libusb gives null on failure or where it has no descriptors to offer; the caller then gets
    // an empty list.
    if (all == nullptr)
        return fds;
    for (const libusb_pollfd** p = all; *p != nullptr; ++p)
        fds.push_back(FromLibusb((*p)->fd, (*p)->events));
    libusb_free_pollfds(all);
    return fds;
}

void UsbHotplugWatcher::HandleEvents() {
    // A zero timeout makes libusb check once and return, so the event loop is not held up.
    timeval zero{0, 0};
    libusb_handle_events_timeout_completed(usb_, &zero, nullptr);
}
