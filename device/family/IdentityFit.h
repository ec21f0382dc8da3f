#pragma once
#include "device/family/DeviceIdentity.h"

// Whether a rewrite can put a device's identity back whole, and if not,
// why.  The record a rewrite goes through carries each string as text up
// to its first zero byte, in buffers of 32, 64 and 16 bytes, and the chip
// holds 46 characters of strings in all: an identity outside that would
// come back shortened for good, so a rewrite leaves it alone.
class IdentityFit {
public:
    enum class Problem {
        None,
        ZeroByte,        // a string holds a zero byte (the serial's bytes are binary)
        TooLong,         // a string is longer than its buffer takes
        TooLongTogether, // each fits, but together they overflow the chip's string area
    };
    enum class String { Manufacturer, Description, SerialNumber };

    static IdentityFit Of(const DeviceIdentity& identity);

    bool Writable() const { return why_ == Problem::None; }
    Problem Why() const { return why_; }
    // The string at fault, for ZeroByte and TooLong.
    String Which() const { return which_; }

    bool operator==(const IdentityFit&) const = default;

private:
    Problem why_ = Problem::None;
    String which_ = String::SerialNumber;
};
