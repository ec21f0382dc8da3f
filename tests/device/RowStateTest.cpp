#include "device/account/RowState.h"
#include "device/account/DeviceDetails.h"
#include "device/texts/CoreTexts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using Kind = RowState::Kind;
using Image = RowState::Image;

DeviceEntry Device(const DeviceState& state) {
    DeviceEntry device;
    device.Description = "Korvel K-Link USB";
    device.SerialText = "979-52-252627";
    device.State = state;
    return device;
}

DeviceState NeedingRewrite() {
    DeviceState state;
    state.Differences = {{"Потребляемый ток", "90 мА", "100 мА"}};
    return state;
}

DeviceState Replug() {
    DeviceState state;
    state.RunningDifferences = {{"Потребляемый ток", "90 мА", "100 мА"}};
    return state;
}

DeviceState Reach(DeviceReach reach) {
    DeviceState state = NeedingRewrite();
    state.Reach = reach;
    return state;
}

DeviceState Erased() {
    DeviceState state = NeedingRewrite();
    state.ProductErased = true;
    return state;
}

DeviceState Unwritable() {
    DeviceState state = NeedingRewrite();
    state.Identity = IdentityFit::Of({0x0403, 0xE378, "Korvel", "Korvel K-Link USB",
                                      std::string("KV\0\x34\x41\x23\x45\x6F", 8)});
    return state;
}

DeviceRecord Failed() {
    DeviceRecord record;
    FlowResult result;
    result.Outcome.Status = FT_EEPROM_WRITE_FAILED;
    result.Outcome.Messages = {ProgramMessages::VerifyMismatch};
    record.LastRewrite = result;
    return record;
}

DeviceRecord Doing(DeviceActivity activity) {
    DeviceRecord record = Failed();
    record.Activity = activity;
    return record;
}

// One order everywhere: what is under way first, then what keeps any
// rewrite from writing, then a failed rewrite, then the state as read; a
// device written or awaited has a busy image, never the in-order tick.
TEST(RowStateTest, EachRowStateFromItsKindWhatIsUnderWayAndItsLastRewrite) {
    const DeviceRecord failed = Failed();
    DeviceRecord erasedAgain;
    FlowResult restore;
    restore.Outcome.Cycle = Reenumeration::Started;
    restore.Verdict = ReturnVerdict::ErasedAgain;
    erasedAgain.LastRewrite = restore;
    const DeviceRecord rewriting = Doing(DeviceActivity::Rewriting);
    const DeviceRecord reconnecting = Doing(DeviceActivity::Reconnecting);
    const DeviceRecord queued = Doing(DeviceActivity::Queued);
    const struct {
        const char* name;
        DeviceState state;
        const DeviceRecord* record;
        Kind kind;
        DeviceKind read;
        Image image;
        const char* text;
        bool mark;
    } cases[] = {
        {"in order", DeviceState{}, nullptr, Kind::InOrder, DeviceKind::InOrder, Image::InOrder,
         StateTexts::InOrder, false},
        {"needs the rewrite", NeedingRewrite(), nullptr, Kind::NeedsRewrite,
         DeviceKind::NeedsRewrite, Image::Warning, StateTexts::NeedsRewrite, false},
        {"needs a replug", Replug(), nullptr, Kind::NeedsReplug, DeviceKind::NeedsReplug,
         Image::Replug, StateTexts::NeedsReplug, false},
        {"held", Reach(DeviceReach::HeldElsewhere), &failed, Kind::HeldElsewhere,
         DeviceKind::HeldElsewhere, Image::Held, StateTexts::HeldElsewhere, false},
        {"no access", Reach(DeviceReach::NoAccess), &failed, Kind::NoAccess, DeviceKind::NoAccess,
         Image::Held, StateTexts::NoAccess, false},
        {"erased", Erased(), &failed, Kind::ProductErased, DeviceKind::ProductErased, Image::Erased,
         StateTexts::ProductErased, false},
        {"cannot be rewritten, failed too", Unwritable(), &failed, Kind::CannotBeRewritten,
         DeviceKind::CannotBeRewritten, Image::Blocked, StateTexts::CannotBeRewritten, false},
        {"failed", NeedingRewrite(), &failed, Kind::Failed, DeviceKind::NeedsRewrite, Image::Failed,
         StateTexts::RewriteFailed, true},
        {"failed, in order as read", DeviceState{}, &failed, Kind::Failed, DeviceKind::InOrder,
         Image::Failed, StateTexts::RewriteFailed, true},
        {"queued", NeedingRewrite(), &queued, Kind::Failed, DeviceKind::NeedsRewrite, Image::Failed,
         StateTexts::RewriteFailed, true},
        {"written, in order as read", DeviceState{}, &rewriting, Kind::Rewriting,
         DeviceKind::InOrder, Image::Busy, StateTexts::Rewriting, false},
        {"awaited", DeviceState{}, &reconnecting, Kind::Reconnecting, DeviceKind::InOrder,
         Image::Busy, StateTexts::Reconnecting, false},
        {"written though held as read", Reach(DeviceReach::HeldElsewhere), &rewriting,
         Kind::Rewriting, DeviceKind::HeldElsewhere, Image::Busy, StateTexts::Rewriting, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RowState row = RowState::Of(Device(c.state), c.record);
        EXPECT_EQ(row.State, c.kind);
        EXPECT_EQ(row.Read, c.read);
        EXPECT_EQ(row.Picture, c.image);
        EXPECT_STREQ(row.Text, c.text);
        EXPECT_EQ(row.FailureMark, c.mark);
        EXPECT_EQ(KindOf(c.state), c.read);
    }
}

// What the state column must fit: each state once, each with its text.
TEST(RowStateTest, AllNamesEveryStateOnce) {
    std::set<Kind> kinds;
    std::set<std::string> texts;
    for (const RowState& row : RowState::All()) {
        kinds.insert(row.State);
        texts.insert(row.Text);
    }
    EXPECT_EQ(kinds.size(), 11u);
    EXPECT_EQ(texts.size(), 11u);
}

// The tooltip and the details say a failure first, what is under way
// before it, and the last rewrite once, without "ОШИБКА" before the
// failure's own words.
TEST(RowStateTest, DetailsTellWhatIsUnderWayAndTheFailureOnce) {
    DeviceEntry device = Device(NeedingRewrite());
    device.Port = "ttyUSB0";
    device.UsbPort = "1-2.4";
    const std::string failure =
        std::string(DetailsTexts::LastRewrite) + ProgramMessages::VerifyMismatch;
    const std::string read = std::string(StateTexts::NeedsRewriteDetails) +
                             "\nПотребляемый ток: сейчас 90 мА, нужно 100 мА\n" +
                             UsbPortText("1-2.4");
    const DeviceRecord failed = Failed();
    EXPECT_EQ(DeviceDetails::Tooltip(device, nullptr), read);
    EXPECT_EQ(DeviceDetails::Tooltip(device, &failed), failure + "\n" + read);
    EXPECT_EQ(DeviceDetails::Panel(device, nullptr),
              read + "\nПоследовательный порт: ttyUSB0\n" + DetailsTexts::NoRewriteThisRun);
    EXPECT_EQ(DeviceDetails::Panel(device, &failed),
              failure + "\n" + read + "\nПоследовательный порт: ttyUSB0");
    const DeviceRecord rewriting = Doing(DeviceActivity::Rewriting);
    EXPECT_EQ(DeviceDetails::Panel(device, &rewriting), std::string(StateTexts::Rewriting) + "\n" +
                                                            failure + "\n" + read +
                                                            "\nПоследовательный порт: ttyUSB0");
}

} // namespace
