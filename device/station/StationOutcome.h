#pragma once
#include "device/station/Journal.h"
#include "device/station/StationMode.h"

#include <string>

// The journal's newest device line at a glance, as the journal's caption
// row shows it while station mode is on, for a technician across the bench:
// whether the device passed, failed or was left as it was, by a mark and a
// few words after the device's serial number, and the line whole.  UTF-8.
struct StationOutcome {
    StationMode::Verdict Verdict = StationMode::Verdict::LeftAlone;
    // "✔ 979-52-252627: Перепрошито успешно", "✔ …: уже в норме",
    // "✖ …: ОШИБКА перепрошивки", "– …: не перепрошито"
    std::string Text;
    // The journal's line as it stands there, with its time, its device and
    // what happened in full.
    std::string Line;

    static StationOutcome Of(const StationMode::Event& event, const Journal::Line& line);
};
