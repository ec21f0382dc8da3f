#include "device/rewrite/BatchSummary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Result = BatchOutcome::Result;

struct SummaryCase {
    const char* Name;
    std::vector<Result> Results; // one per selected device, in order
    bool Cancelled;
    const char* Text;
};

// M is every device selected; a cancel is named whether or not a device
// failed, and never reads as a success when nothing was rewritten.
const SummaryCase Cases[] = {
    {"every device rewritten",
     {Result::Rewritten, Result::Rewritten, Result::Rewritten},
     false,
     "Перепрошито успешно: 3 из 3"},
    {"cancelled after one",
     {Result::Rewritten, Result::NotRun, Result::NotRun},
     true,
     "Отменено: перепрошито 1 из 3"},
    {"cancelled before the first",
     {Result::NotRun, Result::NotRun},
     true,
     "Отменено: перепрошито 0 из 2"},
    {"failures",
     {Result::Failed, Result::Rewritten, Result::Failed},
     false,
     "ОШИБКА перепрошивки: 2 из 3"},
    {"a failure, then a cancel",
     {Result::Rewritten, Result::Failed, Result::NotRun, Result::NotRun},
     true,
     "ОШИБКА перепрошивки: 1 из 4, отменено"},
};

TEST(BatchSummaryTest, NamesSuccessesFailuresAndACancel) {
    for (const SummaryCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        BatchReport report;
        for (const Result result : c.Results) {
            BatchOutcome outcome;
            outcome.Outcome = result;
            report.Outcomes.push_back(outcome);
        }
        report.Cancelled = c.Cancelled;
        EXPECT_EQ(BatchSummary::Of(report).Text(), std::string(c.Text));
    }
}

} // namespace
