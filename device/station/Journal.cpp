#include "device/station/Journal.h"

#include <algorithm>

const std::string& Journal::Add(const std::string& time, const std::string& device,
                                const std::string& what) {
    lines_.push_back(time + "  " + device + ": " + what);
    return lines_.back();
}

void Journal::MarkKept(std::size_t count) {
    kept_ = std::max(kept_, std::min(count, lines_.size()));
}

const std::string& Journal::AddNote(const std::string& time, const std::string& what) {
    // The mode's own words tell of no device: they alone leave nothing
    // that asks to be saved.
    const bool kept = !Unkept();
    lines_.push_back(time + "  " + what);
    if (kept)
        kept_ = lines_.size();
    return lines_.back();
}
