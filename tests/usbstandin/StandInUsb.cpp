/*
 * Answers libusb's calls from a list of emulated devices held in memory, so a program linked to it
 * runs with no hardware. A libusb_device holds an index into that list and an enumeration count,
 * and At() turns the two back into the live device or null. Control transfers end in Answer(),
 * which acts on the chip's words, latch and latency. Plug, Unplug and a reset that changes the
 * descriptors go through Announce(), which queues an event on each live context until
 * libusb_handle_events_timeout_completed runs the callbacks. The list, hooks and counters are
 * shared globals with no lock, so calls must not overlap between threads.
 */
#include "tests/usbstandin/StandInUsb.h"

#include <libusb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

// The opaque libusb types, as this stand-in keeps them.
struct libusb_context {
    struct Callback {
        libusb_hotplug_callback_handle Handle;
        int Events;
        // An int rather than 16 bits wide, as it must also hold LIBUSB_HOTPLUG_MATCH_ANY, which is
        // negative.
        int VendorId;
        int ProductId;
        libusb_hotplug_callback_fn Function;
        void* UserData;
    };
    // The ids are copied in because a departed device is no longer on the bus when its event is
    // matched against the callbacks.
    struct Event {
        libusb_hotplug_event Kind;
        std::uint16_t VendorId;
        std::uint16_t ProductId;
        libusb_device* Device; // a reference of its own
    };
    std::vector<Callback> callbacks;
    // Counts up and is never wound back, so a stale handle cannot name a later registration of the
    // same context.
    libusb_hotplug_callback_handle nextCallback = 1;
    std::deque<Event> pending;
    // An fd of -1 means no descriptor is open. libusb_get_pollfds hands out this member's address,
    // so it has to stay in the context.
    libusb_pollfd eventFd{-1, POLLIN};
    libusb_pollfd_added_cb fdAdded = nullptr;
    libusb_pollfd_removed_cb fdRemoved = nullptr;
    void* fdUserData = nullptr;
};
struct libusb_device {
    // What libusb keeps of a device's descriptors from its enumeration, and
    // answers from even once the device has left.
    struct Descriptors {
        std::uint16_t VendorId = 0;
        std::uint16_t ProductId = 0;
        std::uint16_t Release = 0;
        std::uint8_t MaxPower = 0;
        std::uint8_t Attributes = 0;
        bool Serial = false;
    };
    std::size_t index; // into StandInUsb::Devices()
    // Starts at 1 for whoever called NewDevice; the object is deleted when libusb_unref_device
    // brings it to 0.
    int references;
    std::uint32_t enumeration; // the device's Enumeration when this was made
    Descriptors descriptors;
};
// The device is a member, not an allocation of its own. A caller that takes it from
// libusb_get_device may unref it only after a matching ref: bringing its count to 0 would delete
// memory inside the handle.
struct libusb_device_handle {
    // Its device, as libusb_get_device answers it; the handle's own.
    libusb_device device;
};

namespace {

std::deque<StandInUsb::Device> bus;
std::function<void()> closeHook;
StandInUsb::CallHook callHook;
int contexts = 0;
int handles = 0;
// Sums the references held, not the libusb_device objects: two references to one object count as
// 2.
int references = 0;
bool hotplugCapable = true;
// Announce() walks this list, so a context must be taken out before it is deleted.
std::vector<libusb_context*> liveContexts;
// What a departed device's libusb_device names: no device on the bus.
constexpr std::size_t Departed = std::numeric_limits<std::size_t>::max();

// An index past the end gives null, and Departed, the largest size_t, is always past the end.
StandInUsb::Device* At(std::size_t index) {
    return index < bus.size() ? &bus[index] : nullptr;
}

// The device a reference or handle names; null once it left, or was
// enumerated again since.
StandInUsb::Device* At(const libusb_device* dev) {
    // The index alone is not enough, as a device enumerated again at a reset keeps its place. A
    // handle made at Enumeration 0 gets null once the device there has moved on to 1.
    StandInUsb::Device* d = At(dev->index);
    return d != nullptr && d->Enumeration == dev->enumeration ? d : nullptr;
}

StandInUsb::Device* At(const libusb_device_handle* handle) {
    return At(&handle->device);
}

// Copies the descriptors so that they can be answered without the bus. The caller owns the one
// reference and gives it back with libusb_unref_device.
libusb_device* NewDevice(std::size_t index, const StandInUsb::Device& d) {
    ++references;
    return new libusb_device{
        index,
        1,
        d.Enumeration,
        {d.VendorId, d.ProductId, d.Release, d.MaxPower, d.Attributes, d.Serial.has_value()}};
}

// Vendor requests to the device, in and out.
constexpr std::uint8_t VendorIn = 0xC0;
constexpr std::uint8_t VendorOut = 0x40;

// One control transfer to an FT232R.
int Answer(StandInUsb::Device& d, std::uint8_t type, std::uint8_t request, std::uint16_t value,
           std::uint16_t index, unsigned char* data, std::uint16_t length) {
    // Recorded before it is judged, so requests that then fail are in the list too.
    d.Transfers.push_back({type, request, value, index, d.Claimed});
    // Reads one word, low byte first: 0x6001 goes out as 0x01, 0x60. A buffer under two bytes or
    // an index past the last word falls through to the error at the end. FailReadAt's default of
    // -1 matches no index, since an index is never negative.
    if (type == VendorIn && request == 0x90 && length >= 2 && index < d.Words.size()) {
        if (static_cast<int>(index) == d.FailReadAt)
            return LIBUSB_ERROR_IO;
        data[0] = static_cast<unsigned char>(d.Words[index] & 0xFF);
        data[1] = static_cast<unsigned char>(d.Words[index] >> 8);
        return 2;
    }
    if (type == VendorOut && request == 0x91 && index < d.Words.size()) {
        if (static_cast<int>(index) == d.FailWriteAt)
            return LIBUSB_ERROR_IO;
        if (d.Kind == StandInUsb::Chip::KeepsNothing) {
            return 0;
        } else if (d.Kind == StandInUsb::Chip::LosesWritesAtReset) {
            // Only the first write takes the copy. Taking it again at a later write would save
            // words already changed, and the reset would bring those back.
            if (!d.BeforeWrites)
                d.BeforeWrites = d.Words;
            d.Words[index] = value;
        } else if (d.Kind == StandInUsb::Chip::Counterfeit) {
            d.Words[index] = value;
        } else if (index % 2 == 0) {
            // An even word goes to the latch alone, so reading it back still gives the old value
            // until an odd word is written.
            d.Latched = value;
        } else {
            // The latch lands beside whichever odd word is written. Writing 0x1111 to word 4 and
            // then 0x2222 to word 7 changes words 6 and 7 and leaves word 4 alone. The latch is
            // not emptied, so a second odd write stores the same value again.
            d.Words[index - 1] = d.Latched;
            d.Words[index] = value;
        }
        return 0;
    }
    // Acknowledged without touching any state: the latch and latency start over in
    // libusb_reset_device, not here.
    if (type == VendorOut && request == 0x00) // reset
        return 0;
    if (type == VendorIn && request == 0x05 && length >= 2) { // modem status
        data[0] = 0x01;
        data[1] = 0x60;
        return 2;
    }
    if (type == VendorOut && request == 0x09) { // set latency timer
        // Only the low byte is the timer value, so 0x0110 sets 16. A refused value leaves the
        // former latency in place.
        if (static_cast<int>(value & 0xFF) == d.RefusedLatency)
            return LIBUSB_ERROR_PIPE;
        d.Latency = static_cast<std::uint8_t>(value & 0xFF);
        return 0;
    }
    if (type == VendorIn && request == 0x0A && length >= 1) { // get latency timer
        data[0] = d.Latency;
        return 1;
    }
    // A request the chip does not know, or one with an unfit length or index, ends as a stalled
    // transfer, which libusb reports as a pipe error.
    return LIBUSB_ERROR_PIPE;
}

// Answers 0 even when the device is gone; then there is nothing to count it on.
int Disturb(libusb_device_handle* handle) {
    if (StandInUsb::Device* d = At(handle))
        ++d->Disturbances;
    return 0;
}

bool Matches(const libusb_context::Callback& c, libusb_hotplug_event kind, std::uint16_t vendorId,
             std::uint16_t productId) {
    // Events is a mask, so one callback may ask for arrivals and departures together.
    return (c.Events & kind) != 0 &&
           (c.VendorId == LIBUSB_HOTPLUG_MATCH_ANY || c.VendorId == vendorId) &&
           (c.ProductId == LIBUSB_HOTPLUG_MATCH_ANY || c.ProductId == productId);
}

// Runs one callback; one that returns nonzero is deregistered, as in libusb.
void Call(libusb_context* ctx, const libusb_context::Callback& c, libusb_device* device,
          libusb_hotplug_event kind) {
    // Both callers pass a copy of the callback, because the function may change the context's list
    // while it runs.
    if (c.Function(ctx, device, kind, c.UserData) != 0)
        libusb_hotplug_deregister_callback(ctx, c.Handle);
}

// Queued on every context, whether or not it listens, as libusb does: the
// message holds the device until the context's events are handled.
void Announce(libusb_hotplug_event kind, const StandInUsb::Device& d, std::size_t index) {
    for (libusb_context* ctx : liveContexts) {
        // A separate libusb_device for each context, so that each can give its own back when it
        // handles or drops the event.
        ctx->pending.push_back({kind, d.VendorId, d.ProductId, NewDevice(index, d)});
        // With no descriptor there is nothing to wake, but the event stays queued.
        if (ctx->eventFd.fd < 0)
            continue;
        const std::uint64_t one = 1;
        (void)!::write(ctx->eventFd.fd, &one, sizeof one);
    }
}

// Gives the references back without running any callback.
void DropPending(libusb_context* ctx) {
    for (const auto& event : ctx->pending)
        libusb_unref_device(event.Device);
    ctx->pending.clear();
}

// The address the bus gives a device enumerated anew: one above the
// highest in use on its bus, as the kernel counts on, wrapping past 127.
std::uint8_t NextAddress(std::uint8_t busNumber) {
    int highest = 0;
    for (const StandInUsb::Device& d : bus)
        if (d.Bus == busNumber)
            highest = std::max<int>(highest, d.Address);
    // Tries 127 addresses in turn. With 5 the highest, the first is (6 - 1) % 127 + 1 = 6; with
    // 127 the highest it is (128 - 1) % 127 + 1 = 1. If all are taken the answer is 0.
    for (int address = highest + 1; address < highest + 128; ++address) {
        const auto candidate = static_cast<std::uint8_t>((address - 1) % 127 + 1);
        if (std::none_of(bus.begin(), bus.end(), [&](const StandInUsb::Device& d) {
                return d.Bus == busNumber && d.Address == candidate;
            }))
            return candidate;
    }
    return 0;
}

// Compares just the fields Enumerate() sets. Bus, ports and address are left out, since reloading
// the EEPROM does not change them.
bool SameDescriptors(const StandInUsb::Device& a, const StandInUsb::Device& b) {
    return a.VendorId == b.VendorId && a.ProductId == b.ProductId && a.MaxPower == b.MaxPower &&
           a.Attributes == b.Attributes && a.Serial == b.Serial;
}

void CloseEventFd(libusb_context* ctx) {
    if (ctx->eventFd.fd < 0)
        return;
    // Told before the close, while the number still names this descriptor, so the caller can stop
    // polling it first.
    if (ctx->fdRemoved != nullptr)
        ctx->fdRemoved(ctx->eventFd.fd, ctx->fdUserData);
    ::close(ctx->eventFd.fd);
    // Makes a second close do nothing, and lets the next registration open a new descriptor.
    ctx->eventFd.fd = -1;
}

} // namespace

void StandInUsb::Enumerate(Device& d) {
    // The words laid out as bytes, low byte first, so that the fields below can be found by byte
    // offset: word 1 becomes bytes 2 and 3.
    std::array<std::uint8_t, 128> image{};
    for (std::size_t w = 0; w < d.Words.size(); ++w) {
        image[2 * w] = static_cast<std::uint8_t>(d.Words[w] & 0xFF);
        image[2 * w + 1] = static_cast<std::uint8_t>(d.Words[w] >> 8);
    }
    // The checksum covers the first 63 words and is stored in the last. Each word is XORed in and
    // the sum rotated left by one bit: a first word of 0 leaves 0xAAAA, which rotates to 0x5555.
    std::uint16_t sum = 0xAAAA;
    for (std::size_t i = 0; i < 0x7E; i += 2) {
        sum = static_cast<std::uint16_t>(sum ^ (image[i] | image[i + 1] << 8));
        sum = static_cast<std::uint16_t>((sum << 1) | (sum >> 15));
    }
    if (sum != (image[0x7E] | image[0x7F] << 8)) {
        d.VendorId = 0x0403;
        d.ProductId = 0x6001;
        d.MaxPower = 45;
        d.Attributes = 0xA0;
        d.Serial.reset();
        return;
    }
    d.VendorId = static_cast<std::uint16_t>(image[0x02] | image[0x03] << 8);
    d.ProductId = static_cast<std::uint16_t>(image[0x04] | image[0x05] << 8);
    d.Attributes = image[0x08];
    d.MaxPower = image[0x09];
    d.Serial.reset();
    // With this bit set a serial number is present even if its text turns out empty, and the
    // device descriptor then still names a string for it.
    if ((image[0x0A] & 0x08) == 0)
        return;
    // The serial number's string descriptor, by its pointer (0x80 | byte
    // offset, byte length), kept inside the string area whatever it says.
    const std::size_t at = image[0x12] & 0x7F;
    // The inner min keeps the subtraction from wrapping below zero when the offset is 0x7F. For
    // offset 0x20 the length is capped at 0x5E.
    const std::size_t length =
        std::min<std::size_t>(image[0x13], 0x7E - std::min<std::size_t>(at, 0x7E));
    std::u16string serial;
    // Starts at 2 to skip the string descriptor's own length and type bytes. A length of 18 gives
    // (18 - 2) / 2 = 8 characters.
    for (std::size_t i = 2; i + 1 < length; i += 2)
        serial.push_back(static_cast<char16_t>(image[at + i] | image[at + i + 1] << 8));
    d.Serial = serial;
}

std::deque<StandInUsb::Device>& StandInUsb::Devices() {
    return bus;
}

// Announces no departures and leaves contexts, their callbacks and the counters as they are.
void StandInUsb::Reset() {
    bus.clear();
    closeHook = nullptr;
    callHook = nullptr;
    hotplugCapable = true;
}

// An empty function turns the hook off.
void StandInUsb::SetCloseHook(std::function<void()> hook) {
    closeHook = std::move(hook);
}

void StandInUsb::SetCallHook(CallHook hook) {
    callHook = std::move(hook);
}

int StandInUsb::OpenContexts() {
    return contexts;
}

int StandInUsb::OpenHandles() {
    return handles;
}

// Includes the references held by queued events, so it reaches 0 only once those are handled or
// their contexts closed.
int StandInUsb::DeviceReferences() {
    return references;
}

void StandInUsb::SetHotplugCapable(bool capable) {
    hotplugCapable = capable;
}

// Takes the ids and descriptors as given; a test that wants them from the words calls Enumerate()
// first. Added at the end, so the indexes already held by references do not move.
StandInUsb::Device& StandInUsb::Plug(Device device) {
    bus.push_back(std::move(device));
    Announce(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, bus.back(), bus.size() - 1);
    return bus.back();
}

void StandInUsb::Unplug(std::size_t index) {
    // Copied because the erase destroys the entry the event is made from. An index off the bus
    // throws std::out_of_range here, before anything changes.
    const Device gone = bus.at(index);
    bus.erase(bus.begin() + static_cast<std::ptrdiff_t>(index));
    Announce(LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, gone, Departed);
}

// An event announced to two contexts counts twice.
int StandInUsb::PendingEvents() {
    int n = 0;
    for (const libusb_context* ctx : liveContexts)
        n += static_cast<int>(ctx->pending.size());
    return n;
}

int StandInUsb::HotplugCallbacks() {
    int n = 0;
    for (const libusb_context* ctx : liveContexts)
        n += static_cast<int>(ctx->callbacks.size());
    return n;
}

extern "C" {

int LIBUSB_CALL libusb_init(libusb_context** ctx) {
    *ctx = new libusb_context;
    // From here on the context is sent events; its queue holds nothing of what happened before.
    liveContexts.push_back(*ctx);
    ++contexts;
    return 0;
}

void LIBUSB_CALL libusb_exit(libusb_context* ctx) {
    if (ctx != nullptr) {
        --contexts;
        // Closed while the context still exists, as the removal notifier and its user data are
        // read from it.
        CloseEventFd(ctx);
        DropPending(ctx);
        std::erase(liveContexts, ctx);
    }
    delete ctx;
}

const char* LIBUSB_CALL libusb_strerror(int errcode) {
    return errcode == 0 ? "Success" : "Stand-in error";
}

// Makes new objects at each call, so two lists hold different pointers for the same device. The
// extra null slot at the end is what libusb_free_device_list stops at.
ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context*, libusb_device*** list) {
    *list = new libusb_device*[bus.size() + 1];
    for (std::size_t i = 0; i < bus.size(); ++i)
        (*list)[i] = NewDevice(i, bus[i]);
    (*list)[bus.size()] = nullptr;
    return static_cast<ssize_t>(bus.size());
}

libusb_device* LIBUSB_CALL libusb_ref_device(libusb_device* dev) {
    ++dev->references;
    ++references;
    return dev;
}

void LIBUSB_CALL libusb_unref_device(libusb_device* dev) {
    --references;
    if (--dev->references == 0)
        delete dev;
}

void LIBUSB_CALL libusb_free_device_list(libusb_device** list, int unref_devices) {
    if (list == nullptr)
        return;
    // When the references are not dropped here, they stay with the caller, who must unref each
    // device it kept.
    if (unref_devices != 0)
        for (libusb_device** d = list; *d != nullptr; ++d)
            libusb_unref_device(*d);
    delete[] list;
}

int LIBUSB_CALL libusb_get_device_descriptor(libusb_device* dev,
                                             struct libusb_device_descriptor* desc) {
    const libusb_device::Descriptors* d = &dev->descriptors;
    std::memset(desc, 0, sizeof *desc);
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->bcdUSB = 0x0200;
    desc->bMaxPacketSize0 = 8;
    desc->idVendor = d->VendorId;
    desc->idProduct = d->ProductId;
    desc->bcdDevice = d->Release;
    desc->iManufacturer = 1;
    desc->iProduct = 2;
    // Index 0 is how USB says there is no serial number string.
    desc->iSerialNumber = d->Serial ? 3 : 0;
    desc->bNumConfigurations = 1;
    return 0;
}

// The one configuration, with one interface: all the descriptor a caller
// gets beyond the fields enumeration sets.
int LIBUSB_CALL libusb_get_config_descriptor(libusb_device* dev, uint8_t config_index,
                                             struct libusb_config_descriptor** config) {
    const libusb_device::Descriptors* d = &dev->descriptors;
    if (config_index != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    auto* c = new libusb_config_descriptor{};
    c->bLength = LIBUSB_DT_CONFIG_SIZE;
    c->bDescriptorType = LIBUSB_DT_CONFIG;
    // 9 + 9 + 2 * 7 = 32 bytes, the length with one interface and two endpoints.
    c->wTotalLength =
        LIBUSB_DT_CONFIG_SIZE + LIBUSB_DT_INTERFACE_SIZE + 2 * LIBUSB_DT_ENDPOINT_SIZE;
    c->bNumInterfaces = 1;
    c->bConfigurationValue = 1;
    c->bmAttributes = d->Attributes;
    c->MaxPower = d->MaxPower;
    // Zeroed, so it has no alternate settings and a null pointer to them; a caller must check the
    // count before following it.
    c->interface = new libusb_interface{};
    *config = c;
    return 0;
}

int LIBUSB_CALL libusb_get_active_config_descriptor(libusb_device* dev,
                                                    struct libusb_config_descriptor** config) {
    return libusb_get_config_descriptor(dev, 0, config);
}

void LIBUSB_CALL libusb_free_config_descriptor(struct libusb_config_descriptor* config) {
    if (config == nullptr)
        return;
    delete config->interface;
    delete config;
}

// Points into the handle and adds no reference, so it is valid only until libusb_close.
libusb_device* LIBUSB_CALL libusb_get_device(libusb_device_handle* dev_handle) {
    return &dev_handle->device;
}

uint8_t LIBUSB_CALL libusb_get_bus_number(libusb_device* dev) {
    const StandInUsb::Device* d = At(dev);
    return d != nullptr ? d->Bus : 0;
}

uint8_t LIBUSB_CALL libusb_get_device_address(libusb_device* dev) {
    const StandInUsb::Device* d = At(dev);
    return d != nullptr ? d->Address : 0;
}

int LIBUSB_CALL libusb_get_port_numbers(libusb_device* dev, uint8_t* port_numbers,
                                        int port_numbers_len) {
    const StandInUsb::Device* d = At(dev);
    if (d == nullptr)
        return LIBUSB_ERROR_NO_DEVICE;
    // Checked before the copy, so the caller's buffer is never overrun: three ports into room for
    // two leaves it untouched.
    if (static_cast<int>(d->Ports.size()) > port_numbers_len)
        return LIBUSB_ERROR_OVERFLOW;
    std::copy(d->Ports.begin(), d->Ports.end(), port_numbers);
    return static_cast<int>(d->Ports.size());
}

// Copies the caller's libusb_device into the handle and starts that copy's count at 1, whatever
// the original's was. On failure dev_handle is not written.
int LIBUSB_CALL libusb_open(libusb_device* dev, libusb_device_handle** dev_handle) {
    StandInUsb::Device* d = At(dev);
    if (d == nullptr)
        return LIBUSB_ERROR_NO_DEVICE;
    // Counted before the access check, so a refused open shows too.
    ++d->Opens;
    if (d->AccessDenied)
        return LIBUSB_ERROR_ACCESS;
    *dev_handle = new libusb_device_handle{*dev};
    (*dev_handle)->device.references = 1;
    ++handles;
    return 0;
}

void LIBUSB_CALL libusb_close(libusb_device_handle* dev_handle) {
    if (dev_handle == nullptr)
        return;
    // The claim is kept on the device, not the handle, so closing any live handle on it drops the
    // claim.
    if (StandInUsb::Device* d = At(dev_handle))
        d->Claimed = false; // libusb gives back what the handle claimed
    delete dev_handle;
    --handles;
    // Last, so that the hook sees the handle already gone from OpenHandles() and may change the
    // bus.
    if (closeHook)
        closeHook();
}

int LIBUSB_CALL libusb_kernel_driver_active(libusb_device_handle* dev_handle, int) {
    // Run before the device is looked up: the hook may remove it, and a pointer taken earlier
    // would then dangle.
    if (callHook)
        callHook("libusb_kernel_driver_active", 0, 0);
    const StandInUsb::Device* d = At(dev_handle);
    if (d == nullptr)
        return LIBUSB_ERROR_NO_DEVICE;
    return d->DriverBound ? 1 : 0;
}

int LIBUSB_CALL libusb_claim_interface(libusb_device_handle* dev_handle, int) {
    if (callHook)
        callHook("libusb_claim_interface", 0, 0);
    StandInUsb::Device* d = At(dev_handle);
    if (d == nullptr)
        return LIBUSB_ERROR_NO_DEVICE;
    // Counts attempts, the busy ones included.
    ++d->Claims;
    // DriverBound is true by default, so a plain device answers busy until a test clears it or the
    // driver is detached.
    if (d->DriverBound || d->ClaimedElsewhere)
        return LIBUSB_ERROR_BUSY;
    d->Claimed = true;
    return 0;
}

// Answers 0 whether or not a claim was held, and counts the release either way while the device is
// there.
int LIBUSB_CALL libusb_release_interface(libusb_device_handle* dev_handle, int) {
    if (StandInUsb::Device* d = At(dev_handle)) {
        ++d->Releases;
        d->Claimed = false;
    }
    return 0;
}

int LIBUSB_CALL libusb_control_transfer(libusb_device_handle* dev_handle, uint8_t request_type,
                                        uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                        unsigned char* data, uint16_t wLength, unsigned int) {
    if (callHook)
        callHook("libusb_control_transfer", bRequest, wIndex);
    StandInUsb::Device* d = At(dev_handle);
    if (d == nullptr)
        return LIBUSB_ERROR_NO_DEVICE;
    return Answer(*d, request_type, bRequest, wValue, wIndex, data, wLength);
}

int LIBUSB_CALL libusb_detach_kernel_driver(libusb_device_handle* dev_handle, int) {
    // Takes effect as well as being counted, so a claim made after it can succeed.
    if (StandInUsb::Device* d = At(dev_handle))
        d->DriverBound = false;
    return Disturb(dev_handle);
}

int LIBUSB_CALL libusb_attach_kernel_driver(libusb_device_handle* dev_handle, int) {
    return Disturb(dev_handle);
}

int LIBUSB_CALL libusb_set_auto_detach_kernel_driver(libusb_device_handle* dev_handle, int) {
    return Disturb(dev_handle);
}

int LIBUSB_CALL libusb_reset_device(libusb_device_handle* dev_handle) {
    if (callHook)
        callHook("libusb_reset_device", 0, 0);
    StandInUsb::Device* d = At(dev_handle);
    if (d == nullptr)
        return LIBUSB_ERROR_NO_DEVICE;
    // Counted even if the reset then fails.
    ++d->Resets;
    if (d->ResetFails)
        return LIBUSB_ERROR_IO;
    // What a reset does to the chip: its registers start over and it
    // loads its EEPROM.
    d->Latched = 0xFFFF;
    d->Latency = 16;
    // Put back before the EEPROM is loaded below, so the descriptors come from the restored words.
    // Clearing the copy lets the next write take a fresh one.
    if (d->BeforeWrites) {
        d->Words = *d->BeforeWrites;
        d->BeforeWrites.reset();
    }
    if (d->Release != 0x0600)
        return 0; // not an FT232R: nothing this stand-in knows to reload
    // Worked out on a copy, as the old descriptors are still needed for the comparison and the
    // departure event.
    StandInUsb::Device reloaded = *d;
    StandInUsb::Enumerate(reloaded);
    if (SameDescriptors(*d, reloaded))
        return 0;
    // Another device as the kernel sees it: the old one leaves with every
    // claim on it, and the new one arrives at the same port.
    const std::size_t index = dev_handle->device.index;
    // Before the entry is overwritten, so that it carries the old ids. If a valid EEPROM moves
    // MaxPower from 45 to 50, contexts get a departure with 45 and then an arrival with 50.
    Announce(LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, *d, Departed);
    // The old entry is still on the bus, so its address counts as in use and the new one differs
    // from it.
    reloaded.Address = NextAddress(reloaded.Bus);
    reloaded.Claimed = false;
    reloaded.ClaimedElsewhere = false;
    // Cuts off the handles and references made before, this call's own handle among them.
    ++reloaded.Enumeration;
    *d = std::move(reloaded);
    // After the entry is replaced, so that the reference in the event carries the new Enumeration
    // and resolves.
    Announce(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, *d, index);
    return LIBUSB_ERROR_NOT_FOUND;
}

int LIBUSB_CALL libusb_set_configuration(libusb_device_handle* dev_handle, int) {
    return Disturb(dev_handle);
}

int LIBUSB_CALL libusb_has_capability(uint32_t capability) {
    if (capability == LIBUSB_CAP_HAS_CAPABILITY)
        return 1;
    return capability == LIBUSB_CAP_HAS_HOTPLUG && hotplugCapable ? 1 : 0;
}

int LIBUSB_CALL libusb_hotplug_register_callback(libusb_context* ctx, int events, int flags,
                                                 int vendor_id, int product_id, int,
                                                 libusb_hotplug_callback_fn cb_fn, void* user_data,
                                                 libusb_hotplug_callback_handle* callback_handle) {
    if (!hotplugCapable)
        return LIBUSB_ERROR_NOT_SUPPORTED;
    if (ctx->eventFd.fd < 0) {
        // Non-blocking, so that reading it with no event announced returns at once.
        ctx->eventFd.fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (ctx->eventFd.fd < 0)
            return LIBUSB_ERROR_OTHER;
        if (ctx->fdAdded != nullptr)
            ctx->fdAdded(ctx->eventFd.fd, ctx->eventFd.events, ctx->fdUserData);
    }
    ctx->callbacks.push_back(
        {ctx->nextCallback++, events, vendor_id, product_id, cb_fn, user_data});
    // A copy, as the function may register another callback and so move the vector's elements.
    const libusb_context::Callback callback = ctx->callbacks.back();
    // Written before the callbacks below run, so that they can already use the handle.
    if (callback_handle != nullptr)
        *callback_handle = callback.Handle;
    // Devices already present are reported inside this call and are not queued.
    if ((flags & LIBUSB_HOTPLUG_ENUMERATE) != 0) {
        for (std::size_t i = 0; i < bus.size(); ++i) {
            if (!Matches(callback, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, bus[i].VendorId,
                         bus[i].ProductId))
                continue;
            // Held only for the length of the call; a callback that keeps the device must take its
            // own reference with libusb_ref_device.
            libusb_device* device = NewDevice(i, bus[i]);
            Call(ctx, callback, device, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
            libusb_unref_device(device);
        }
    }
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_hotplug_deregister_callback(libusb_context* ctx,
                                                    libusb_hotplug_callback_handle handle) {
    // An unknown handle removes nothing. Events already queued stay queued.
    std::erase_if(ctx->callbacks, [&](const auto& c) { return c.Handle == handle; });
    if (ctx->callbacks.empty())
        CloseEventFd(ctx);
}

// Lists at most one descriptor, ended by null. The array is the caller's to free, but the entry
// belongs to the context.
const struct libusb_pollfd** LIBUSB_CALL libusb_get_pollfds(libusb_context* ctx) {
    auto** fds = new const libusb_pollfd* [2] {};
    if (ctx->eventFd.fd >= 0)
        fds[0] = &ctx->eventFd;
    return fds;
}

void LIBUSB_CALL libusb_free_pollfds(const struct libusb_pollfd** pollfds) {
    delete[] pollfds;
}

void LIBUSB_CALL libusb_set_pollfd_notifiers(libusb_context* ctx, libusb_pollfd_added_cb added_cb,
                                             libusb_pollfd_removed_cb removed_cb, void* user_data) {
    // A descriptor already open is not announced to new notifiers; the caller finds it with
    // libusb_get_pollfds.
    ctx->fdAdded = added_cb;
    ctx->fdRemoved = removed_cb;
    ctx->fdUserData = user_data;
}

// Never waits: the stand-in's events are queued before their descriptor
// is made readable.
int LIBUSB_CALL libusb_handle_events_timeout_completed(libusb_context* ctx, struct timeval*, int*) {
    if (ctx->eventFd.fd >= 0) {
        // One read clears the eventfd's count, however many events were announced.
        std::uint64_t count = 0;
        (void)!::read(ctx->eventFd.fd, &count, sizeof count);
    }
    // Events announced by a callback are handled in this same loop. Their write leaves the
    // descriptor readable, so a later call may find nothing queued.
    while (!ctx->pending.empty()) {
        // Copied and taken off the queue first, so that a callback handling events itself does not
        // meet it again.
        const libusb_context::Event event = ctx->pending.front();
        ctx->pending.pop_front();
        // A copy: a callback may register or deregister callbacks.
        const std::vector<libusb_context::Callback> callbacks = ctx->callbacks;
        for (const auto& c : callbacks) {
            // Looked up in the live list, so a callback that an earlier one deregistered is
            // skipped. One registered during this round first runs for the next event.
            const bool registered =
                std::any_of(ctx->callbacks.begin(), ctx->callbacks.end(),
                            [&](const auto& r) { return r.Handle == c.Handle; });
            if (registered && Matches(c, event.Kind, event.VendorId, event.ProductId))
                Call(ctx, c, event.Device, event.Kind);
        }
        // Given back whether or not any callback matched.
        libusb_unref_device(event.Device);
    }
    return 0;
}

} // extern "C"
