#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What station mode did, one line per event, newest last: the date and
// time, the device (description, serial number, port) and what happened.
// Kept in memory, for the user to read, copy or save to a file of their
// choosing; the program writes none of its own.  The window shows these
// lines, and a copy or a save writes them, so that what was read is what
// was kept.  Texts are UTF-8.
class Journal {
public:
    struct Line {
        // As shown and kept: a failure's line starts with its mark.
        std::string Text;
        bool Failure = false;
    };

    // `time`: when, as the journal dates its lines (TimeText::DateTime); `device`:
    // the device as the program names it (DeviceText::JournalName).
    const Line& Add(const std::string& time, const std::string& device, const std::string& what,
                    bool failure = false);
    // A line of the journal's own, of no device (the mode turned on or off);
    // it leaves the journal kept if it was.
    const Line& AddNote(const std::string& time, const std::string& what);
    const std::vector<Line>& Lines() const { return lines_; }
    // Every line, one after another, as a copy or a save writes them.
    std::string Text() const;

    // The first `count` lines were saved or copied (never fewer than
    // before: a save of older lines keeps a later copy's word).
    void MarkKept(std::size_t count);
    void MarkAllKept() { MarkKept(lines_.size()); }
    // Whether lines were added that were neither saved nor copied.
    bool Unkept() const { return lines_.size() > kept_; }
    // The whole journal was copied, or saved to `path` (as the system shows
    // it): said beside the caption for as long as no line was added since.
    void Copied();
    void Saved(std::size_t count, const std::string& path);
    // "Журнал скопирован", "Журнал сохранён: <path>"; none once a line was
    // added since, or when nothing was kept.
    std::optional<std::string> KeptNote() const;

private:
    std::vector<Line> lines_;
    std::size_t kept_ = 0;
    // The last copy's or save's note, and how many lines it took.
    std::string note_;
    std::size_t noted_ = 0;
};
