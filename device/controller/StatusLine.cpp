#include "device/controller/StatusLine.h"

#include "device/texts/CoreTexts.h"
#include "device/texts/DeviceText.h"
#include "device/texts/TimeText.h"

#include <algorithm>

void StatusLine::Started(RewriteRoad road, const DeviceEntry& device, std::size_t position,
                         std::size_t count) {
    job_ = Job{road, device, position, count, std::nullopt};
}

void StatusLine::Reconnecting(SteadyTime waitEnds) {
    if (job_)
        job_->WaitEnds = waitEnds;
}

void StatusLine::Outcome(bool succeeded, const DeviceEntry& device, WallTime when) {
    job_.reset();
    outcome_ = succeeded ? StatusTexts::Rewritten : StatusTexts::RewriteFailed;
    outcomeTooltip_ =
        OutcomeTooltipText(outcome_, DeviceText::Name(device), TimeText::TimeOfDay(when));
}

void StatusLine::BatchOutcome(const std::string& summary, std::size_t count, WallTime when) {
    job_.reset();
    outcome_ = summary;
    outcomeTooltip_ =
        OutcomeTooltipText(outcome_, BatchCountText(count), TimeText::TimeOfDay(when));
}

StatusLine::Shown StatusLine::At(SteadyTime now) const {
    Shown shown;
    if (!job_) {
        shown.Text = outcome_.empty() ? StatusTexts::NoRewriteYet : outcome_;
        shown.Tooltip = outcome_.empty() ? shown.Text : outcomeTooltip_;
        return shown;
    }
    switch (job_->Road) {
    case RewriteRoad::Single:
        shown.Job = StatusTexts::JobSingle;
        break;
    case RewriteRoad::Station:
        shown.Job = StatusTexts::JobStation;
        break;
    case RewriteRoad::Batch:
        shown.Job = BatchJobText(job_->Position + 1, job_->Count);
        break;
    }
    shown.Device = DeviceText::Name(job_->Device);
    if (job_->WaitEnds) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*job_->WaitEnds - now);
        shown.Stage = ReconnectingStageText(std::max<long long>(0, (left.count() + 999) / 1000));
        shown.Counting = true;
    } else {
        shown.Stage = StatusTexts::StageWriting;
    }
    shown.Text = JobUnderWayText(shown.Job, shown.Device, shown.Stage);
    shown.Tooltip = shown.Text;
    return shown;
}
