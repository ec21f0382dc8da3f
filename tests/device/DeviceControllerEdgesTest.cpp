#include "tests/device/ControllerFixture.h"

#include <gtest/gtest.h>

namespace {

// The later word wins: "Включить" answered during a rewrite's wait, then
// the mode turned off before its turn came; when the wait ends the mode
// stays off, says nothing of coming on, and writes nothing plugged in.
TEST_F(DeviceControllerTest, StationModeTurnedOffBeforeItCameOnStaysOff) {
    SimulatedDevice slow = Family("KV0000SL");
    slow.AwayForCounts = 3;
    bus.Add(slow);
    Start();
    view.Events.clear();
    view.On("reconnecting KV0000SL", [&] {
        controller->TurnStationOn();
        controller->TurnStationOff();
    });
    controller->Rewrite(Listed("KV0000SL").Id);
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(controller->Station().On());
    EXPECT_FALSE(view.Saw("station on"));
    EXPECT_FALSE(view.Saw("station off"));
    EXPECT_TRUE(controller->StationJournal().Lines().empty());

    Plug(Family("KV0000NW"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Programmed(), Names{"KV0000SL"});
}

// "Включить" answered during a rewrite's wait, then a device plugged in:
// the rewrite's own refresh lists it before the mode's turn, and it is an
// arrival all the same, rewritten; the device under way, back at a new
// address, and the one attached before the answer are left alone.
TEST_F(DeviceControllerTest, ADevicePluggedInAfterTheAnswerIsAnArrival) {
    for (const bool withPlaces : {true, false}) {
        SCOPED_TRACE(withPlaces ? "with places" : "without");
        bus = SimulatedBus();
        view = RecordingView();
        view_.reset();
        SimulatedDevice slow = Family("KV0000SL");
        slow.AwayForCounts = 3;
        bus.Add(slow);
        bus.Add(Family("KV0000AT"));
        Start(withPlaces);
        // A device back within its cycle, where nothing tells its place,
        // is taken for back once its cycle has had time to take effect.
        controller->SetReturnSettleMs(200);
        view.Events.clear();
        // Plugged in on the worker, at its next device call after the
        // answer: during the wait, before the rewrite's refresh.
        std::atomic<bool> answered = false;
        bool plugged = false;
        bus.SetOpenHook([&](SimulatedBus& b, int) {
            if (answered && !plugged) {
                plugged = true;
                b.Plug(b.Size(), Family("KV0000XX"));
            }
        });
        view.On("reconnecting KV0000SL", [&] {
            controller->TurnStationOn();
            answered = true;
        });
        controller->Rewrite(Listed("KV0000SL").Id);
        ASSERT_TRUE(Idle());
        bus.SetOpenHook(nullptr);
        ASSERT_TRUE(plugged);
        EXPECT_TRUE(controller->Station().On());
        EXPECT_EQ(Programmed(), (Names{"KV0000SL", "KV0000XX"}));
        EXPECT_TRUE(view.Saw("journal KV0000XX: " + std::string(StationTexts::RewrittenInOrder)));
        EXPECT_EQ(controller->Station().Rewritten(), 1u);
        controller.reset();
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
}

// Twins on the vendor's library without places, the same ids and serial
// number, the first unplugged before the command's turn.  Where the serial
// ports tell them apart, a command on the one gone refuses as a stale
// list, before the refresh or after it, F9 or a batch, and one on the twin
// that stayed rewrites it; where nothing tells them apart, a command on
// either refuses them as indistinct.  An id never moves to the other twin.
TEST_F(DeviceControllerTest, AnIdNeverMovesToATwin) {
    enum class When { BeforeTheRefresh, AfterIt, BatchAfterIt, OnTheTwinThatStayed };
    for (const bool ports : {true, false})
        for (const When when : {When::BeforeTheRefresh, When::AfterIt, When::BatchAfterIt,
                                When::OnTheTwinThatStayed}) {
            SCOPED_TRACE(std::string(ports ? "with serial ports, " : "without, ") +
                         std::to_string(static_cast<int>(when)));
            bus = SimulatedBus();
            view = RecordingView();
            view_.reset();
            SimulatedDevice a = Family("KV0000TW"), b = Family("KV0000TW");
            if (ports) {
                a.SerialPort = "COM5";
                b.SerialPort = "COM6";
            }
            bus.Add(a);
            bus.Add(b);
            Start(false);
            controller->SetReturnSettleMs(200);
            ASSERT_EQ(controller->Listed().Entries.size(), 2u);
            const DeviceId idA = controller->Listed().Entries[0].Id;
            const DeviceId idB = controller->Listed().Entries[1].Id;
            view.Events.clear();
            controller->RunOnWorker([this] { bus.Remove(0); });
            if (when != When::BeforeTheRefresh)
                controller->BusChanged();
            if (when == When::BatchAfterIt)
                controller->RewriteBatch({idA});
            else
                controller->Rewrite(when == When::OnTheTwinThatStayed ? idB : idA);
            ASSERT_TRUE(Idle());

            const bool stayed = when == When::OnTheTwinThatStayed;
            if (stayed && ports) {
                EXPECT_EQ(Programmed(), Names{"KV0000TW"});
                EXPECT_EQ(controller->Listed().Entries.size(), 1u);
                EXPECT_EQ(controller->Listed().Entries[0].Id, idB);
            } else {
                EXPECT_TRUE(Programmed().empty());
                const std::string refusal =
                    ports ? ProgramMessages::StaleList : ProgramMessages::Indistinct;
                if (when == When::BatchAfterIt)
                    EXPECT_EQ(view.Report.Outcomes.at(0).Flow.Outcome.Messages, Names{refusal});
                else
                    EXPECT_TRUE(view.Saw("message " + refusal));
            }
            EXPECT_FALSE(view.Saw("message " + std::string(ProgramMessages::OpenForRead)));
            EXPECT_FALSE(view.Saw("message " + std::string(ReturnTexts::NotBack)));
            // The one left never carries the one gone's id.
            for (const DeviceEntry& e : controller->Listed().Entries)
                EXPECT_NE(e.Id, idA);
            controller.reset();
            EXPECT_EQ(bus.OpenHandles(), 0);
        }
}

} // namespace
