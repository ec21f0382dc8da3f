#include "device/station/Journal.h"

#include <gtest/gtest.h>

namespace {

// Lines are dated and named as given, newest last; what was saved or
// copied is kept, a save of fewer lines than a later copy's never undoes
// it, and a line added since is unkept again.
TEST(JournalTest, LinesAndWhatOfThemWasKept) {
    Journal journal;
    EXPECT_FALSE(journal.Unkept());
    EXPECT_EQ(
        journal.Add("31.12.2026 23:59:59", "Korvel K-Link USB, 979-52-252627", "уже в норме").Text,
        "31.12.2026 23:59:59  Korvel K-Link USB, 979-52-252627: уже в норме");
    journal.Add("31.12.2026 23:59:59", "B", "x");
    EXPECT_TRUE(journal.Unkept());
    journal.MarkAllKept();
    EXPECT_FALSE(journal.Unkept());
    journal.MarkKept(1);
    EXPECT_FALSE(journal.Unkept()) << "an older save keeps the copy's word";
    journal.Add("01.01.2027 00:00:00", "C", "y");
    EXPECT_TRUE(journal.Unkept());
    journal.MarkKept(99);
    EXPECT_FALSE(journal.Unkept());
    EXPECT_EQ(journal.Lines().size(), 3u);
}

} // namespace
