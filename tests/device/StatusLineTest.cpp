#include "device/controller/StatusLine.h"
#include "device/texts/CoreTexts.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace std::chrono_literals;

DeviceEntry Device() {
    DeviceEntry device;
    device.Description = "Korvel K-Link USB";
    device.SerialText = "979-52-252627";
    return device;
}

// The job under way and its stage, the seconds of a wait counted down,
// then the outcome of whichever road came last; the tooltip names the
// outcome's device or batch and its time.
TEST(StatusLineTest, TheJobUnderWayThenTheLatestOutcome) {
    StatusLine status;
    const auto now = std::chrono::steady_clock::now();
    EXPECT_EQ(status.At(now).Text, StatusTexts::NoRewriteYet);
    EXPECT_EQ(status.At(now).Tooltip, StatusTexts::NoRewriteYet);

    status.Started(RewriteRoad::Batch, Device(), 1, 5);
    StatusLine::Shown shown = status.At(now);
    EXPECT_EQ(shown.Text, "Перепрошивка 2 из 5: Korvel K-Link USB 979-52-252627 — запись…");
    EXPECT_EQ(shown.Job, "Перепрошивка 2 из 5");
    EXPECT_EQ(shown.Device, "Korvel K-Link USB 979-52-252627");
    EXPECT_FALSE(shown.Counting);

    status.Reconnecting(now + 7s);
    EXPECT_EQ(status.At(now).Stage, "ожидание переподключения, осталось 7 с");
    EXPECT_EQ(status.At(now + 6500ms).Stage, "ожидание переподключения, осталось 1 с");
    EXPECT_EQ(status.At(now + 9s).Stage, "ожидание переподключения, осталось 0 с");
    EXPECT_TRUE(status.At(now).Counting);

    status.Outcome(false, Device(), std::chrono::system_clock::now());
    shown = status.At(now);
    EXPECT_EQ(shown.Text, "ОШИБКА перепрошивки");
    EXPECT_TRUE(shown.Job.empty());
    EXPECT_TRUE(std::regex_match(
        shown.Tooltip,
        std::regex("ОШИБКА перепрошивки — Korvel K-Link USB 979-52-252627, \\d\\d:\\d\\d:\\d\\d")))
        << shown.Tooltip;

    // Station mode's device, then a batch: each stands over the one before.
    status.Started(RewriteRoad::Station, Device());
    EXPECT_EQ(status.At(now).Job, "Автоматическая перепрошивка");
    status.Outcome(true, Device(), std::chrono::system_clock::now());
    EXPECT_EQ(status.At(now).Text, "Перепрошито успешно");
    status.BatchOutcome("Перепрошито успешно: 3 из 3", 3, std::chrono::system_clock::now());
    EXPECT_TRUE(std::regex_match(status.At(now).Tooltip,
                                 std::regex("Перепрошито успешно: 3 из 3 — выбрано устройств: 3, "
                                            "\\d\\d:\\d\\d:\\d\\d")))
        << status.At(now).Tooltip;
}

} // namespace
