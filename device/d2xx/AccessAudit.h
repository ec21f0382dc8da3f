#pragma once
#include <cstdint>

// What a backend knows about devices it may not open.  A device the user
// has no rights to is counted and not listed, like one another program
// holds; this lets the window say why, and what to do about it.
class AccessAudit {
public:
    virtual ~AccessAudit() = default;
    // The attached devices that answer with the family's ids or with an
    // FT232R's default ids (0403:6001) and that the last attempt to open
    // refused for lack of rights.
    virtual std::uint32_t DevicesWithoutAccess() const = 0;
};
