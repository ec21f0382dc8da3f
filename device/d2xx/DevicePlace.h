#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>

// Where a backend found a device, as two scans can compare it: the same
// device, not unplugged in between, is at the same place.  A backend that
// drives the chip itself names the socket (the port path, the same after
// the device is enumerated again there) and the bus address the device got
// there, which a replug or a port cycle changes; the vendor's library tells
// the location id of the port alone.  A place that tells nothing is empty.
struct DevicePlace {
    // The port as the backend names it ("1-2.4"); empty on the library.
    std::string Socket;
    // The bus address in that socket; 0 where none is told (no device is
    // ever given address 0 once enumerated).
    std::uint32_t Address = 0;
    // The library's location id of the port; 0 where none is told, as the
    // library says of a device it no longer knows where to find.
    std::uint32_t LocationId = 0;

    static DevicePlace InSocket(std::string socket, std::uint32_t address);
    // Empty for location id 0.
    static DevicePlace AtLocation(std::uint32_t locationId);

    // Named as the text it stood for was tested, so that code comparing
    // places reads the same.
    bool empty() const { return Socket.empty() && Address == 0 && LocationId == 0; }
    // Whether both name the same port, whatever the addresses; two empty
    // places are alike, as neither tells a port.
    bool SameSocket(const DevicePlace& other) const {
        return Socket == other.Socket && LocationId == other.LocationId;
    }
    // Whether a device plugged in anew at this port would be at another
    // place: its address is known.
    bool TellsReplug() const { return Address != 0; }

    // The one form a place is shown or logged in: "1-2.4@7", "loc-513";
    // empty when it tells nothing.
    std::string Text() const;

    friend bool operator==(const DevicePlace&, const DevicePlace&) = default;
};

// Text(), for test output.
std::ostream& operator<<(std::ostream& out, const DevicePlace& place);
