#include "device/station/Journal.h"

#include "device/texts/CoreTexts.h"

#include <algorithm>

const Journal::Line& Journal::Add(const std::string& time, const std::string& device,
                                  const std::string& what, bool failure) {
    lines_.push_back(
        {(failure ? JournalTexts::FailureMark : "") + time + "  " + device + ": " + what, failure});
    return lines_.back();
}

const Journal::Line& Journal::AddNote(const std::string& time, const std::string& what) {
    // The mode's own words tell of no device: they alone leave nothing
    // that asks to be saved.
    const bool kept = !Unkept();
    lines_.push_back({time + "  " + what, false});
    if (kept)
        kept_ = lines_.size();
    return lines_.back();
}

std::string Journal::Text() const {
    std::string text;
    for (const Line& line : lines_)
        text += (text.empty() ? "" : "\n") + line.Text;
    return text;
}

void Journal::MarkKept(std::size_t count) {
    kept_ = std::max(kept_, std::min(count, lines_.size()));
}

void Journal::Copied() {
    MarkAllKept();
    note_ = JournalTexts::Copied;
    noted_ = lines_.size();
}

void Journal::Saved(std::size_t count, const std::string& path) {
    MarkKept(count);
    note_ = JournalTexts::SavedTo + path;
    noted_ = std::min(count, lines_.size());
}

std::optional<std::string> Journal::KeptNote() const {
    if (note_.empty() || noted_ != lines_.size())
        return std::nullopt;
    return note_;
}
