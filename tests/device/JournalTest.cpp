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

// What became of the last copy or save stands beside the caption only
// while it is true: a line added since ends it, the mode's own note too,
// though that note leaves nothing that asks to be saved.  A copy and a save
// write the lines as shown, a failure's with its mark.
TEST(JournalTest, ItsKeptNoteStandsOnlyWhileTrue) {
    Journal journal;
    EXPECT_FALSE(journal.KeptNote());
    journal.Add("03.01.2027 12:00:00", "A", "x", true);
    journal.Copied();
    EXPECT_EQ(journal.KeptNote(), "Журнал скопирован");
    journal.Add("03.01.2027 12:00:01", "B", "y");
    EXPECT_FALSE(journal.KeptNote());
    journal.Saved(2, "/home/technician/Журнал.txt");
    EXPECT_EQ(journal.KeptNote(), "Журнал сохранён: /home/technician/Журнал.txt");
    journal.AddNote("03.01.2027 12:00:02", "Автоматическая перепрошивка выключена");
    EXPECT_FALSE(journal.KeptNote());
    EXPECT_FALSE(journal.Unkept());
    EXPECT_EQ(journal.Text(), "✖ 03.01.2027 12:00:00  A: x\n"
                              "03.01.2027 12:00:01  B: y\n"
                              "03.01.2027 12:00:02  Автоматическая перепрошивка выключена");
}

} // namespace
