/*
 * Boils a batch report down to its counts and picks the summary text from them.
 */
#include "device/BatchSummary.h"

#include "device/CoreTexts.h"

BatchSummary BatchSummary::Of(const BatchReport& report) {
    BatchSummary summary;
    summary.Selected = report.Outcomes.size();
    summary.Rewritten = report.Count(BatchOutcome::Result::Rewritten);
    summary.Failed = report.Count(BatchOutcome::Result::Failed);
    summary.NotRun = report.Count(BatchOutcome::Result::NotRun);
    summary.Cancelled = report.Cancelled;
    return summary;
}

std::string BatchSummary::Text() const {
    // One failure decides the text; 2 rewritten and 3 not run pass 2 and 5.
    return Failed == 0 ? BatchRewrittenText(Rewritten, Selected)
                       : BatchFailedText(Failed, Selected);
}
