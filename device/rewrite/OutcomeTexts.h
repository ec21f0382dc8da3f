#pragma once
#include "device/rewrite/RewriteFlow.h"

#include <string>

// What one rewrite came to, through its port cycle, in every place that
// tells it: F9's message about the return, station mode's journal line, and
// the line of a batch's report and of the device's details.  One place, so
// that the roads of a rewrite (F9, a batch, station mode) never tell the
// same outcome in different words.  UTF-8.
struct OutcomeTexts {
    // A failed step, or a device back with its old settings.
    bool Failed = false;
    // F9's message once the device was awaited; empty when there is none
    // (back in order, or the failing step's own message was shown).
    std::string Message;
    // Station mode's journal line, without the mark of a user's command.
    std::string JournalLine;
    // The batch report's line for the device.
    std::string ReportLine;
    // The device's details: its last rewrite.
    std::string DetailsLine;

    static OutcomeTexts Of(const FlowResult& result);
};
