#include "device/station/StationOutcome.h"

#include "device/texts/CoreTexts.h"
#include "device/texts/DeviceText.h"

StationOutcome StationOutcome::Of(const StationMode::Event& event, const Journal::Line& line) {
    StationOutcome outcome;
    outcome.Verdict = event.Told();
    const char* mark = JournalTexts::LeftAloneMark;
    if (outcome.Verdict == StationMode::Verdict::Passed)
        mark = JournalTexts::PassedMark;
    else if (outcome.Verdict == StationMode::Verdict::Failed)
        mark = JournalTexts::FailureMark;
    outcome.Text = LatestOutcomeText(mark, DeviceText::Serial(event.Device), event.What);
    outcome.Line = line.Text;
    return outcome;
}
