#include "device/d2xx/DevicePlace.h"

#include <ostream>
#include <utility>

DevicePlace DevicePlace::InSocket(std::string socket, std::uint32_t address) {
    DevicePlace place;
    place.Socket = std::move(socket);
    place.Address = address;
    return place;
}

DevicePlace DevicePlace::AtLocation(std::uint32_t locationId) {
    DevicePlace place;
    place.LocationId = locationId;
    return place;
}

std::string DevicePlace::Text() const {
    std::string text = Socket;
    if (Address != 0)
        text += "@" + std::to_string(Address);
    if (LocationId != 0)
        text += (text.empty() ? "loc-" : " loc-") + std::to_string(LocationId);
    return text;
}

std::ostream& operator<<(std::ostream& out, const DevicePlace& place) {
    return out << '"' << place.Text() << '"';
}
