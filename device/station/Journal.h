#pragma once
#include "device/DeviceScan.h"

#include <string>
#include <vector>

// What station mode did, one line per event, newest last: the date and
// time, the device (description, serial number, port) and what happened.
// Kept in memory, for the user to read, copy or save to a file of their
// choosing; the program writes none of its own.
// Texts are UTF-8; the description is the device's own bytes, which the
// caller turns into text as the list does, so the caller hands the device
// over already named.
class Journal {
public:
    // `time`: when, as the window dates its lines ("dd.MM.yyyy hh:mm:ss");
    // `device`: the device as the list names it.
    const std::string& Add(const std::string& time, const std::string& device,
                           const std::string& what);
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};
