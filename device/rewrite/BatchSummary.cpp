#include "device/rewrite/BatchSummary.h"

#include "device/texts/CoreTexts.h"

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
    // A failure is what the user must act on, so it leads; a cancel is
    // still named, or devices left out would read as if the batch had
    // gone through them.
    if (Failed > 0)
        return BatchFailedText(Failed, Selected, Cancelled);
    return Cancelled ? BatchCancelledText(Rewritten, Selected)
                     : BatchRewrittenText(Rewritten, Selected);
}
