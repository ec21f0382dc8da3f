#pragma once
#include "device/scan/DeviceScan.h"

#include <cstddef>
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
    // A line of the journal's own, of no device (the mode turned on or off);
    // it leaves the journal kept if it was.
    const std::string& AddNote(const std::string& time, const std::string& what);
    const std::vector<std::string>& Lines() const { return lines_; }

    // The first `count` lines were saved or copied (never fewer than
    // before: a save of older lines keeps a later copy's word).
    void MarkKept(std::size_t count);
    void MarkAllKept() { MarkKept(lines_.size()); }
    // Whether lines were added that were neither saved nor copied.
    bool Unkept() const { return lines_.size() > kept_; }

private:
    std::vector<std::string> lines_;
    std::size_t kept_ = 0;
};
