/*
 * Condenses a station event and its journal line into a verdict, a short marked text and the line
 * itself.
 */
#include "device/station/StationOutcome.h"

#include "device/texts/CoreTexts.h"
#include "device/texts/DeviceText.h"

StationOutcome StationOutcome::Of(const StationMode::Event& event, const Journal::Line& line) {
    StationOutcome outcome;
    outcome.Verdict = event.Told();
    // Holds for LeftAlone, whose case changes nothing, so both pointers are set whatever the
    // verdict.
    const char* mark = JournalTexts::LeftAloneMark;
    const char* words = JournalTexts::LeftAlone;
    switch (outcome.Verdict) {
    case StationMode::Verdict::Passed:
        mark = JournalTexts::PassedMark;
        // Both ways to pass share a mark; only these words tell them apart.
        words = event.FoundInOrder ? StationTexts::AlreadyInOrder : StatusTexts::Rewritten;
        break;
    case StationMode::Verdict::Failed:
        mark = JournalTexts::FailureMark;
        words = StatusTexts::RewriteFailed;
        break;
    case StationMode::Verdict::LeftAlone:
        break;
    }
    outcome.Text = LatestOutcomeText(mark, DeviceText::Serial(event.Device), words);
    outcome.Line = line.Text;
    return outcome;
}
