#include "device/account/RowState.h"
#include "tests/device/ControllerFixture.h"
#include "tests/device/CutShortImage.h"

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
        EXPECT_EQ(controller->Status().Text, StatusTexts::Rewritten);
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
            if (when != When::BatchAfterIt)
                EXPECT_EQ(controller->Status().Text,
                          stayed && ports ? StatusTexts::Rewritten : StatusTexts::RewriteFailed);
            else
                EXPECT_EQ(controller->Status().Text, "ОШИБКА перепрошивки: 1 из 1");
            // The one left never carries the one gone's id.
            for (const DeviceEntry& e : controller->Listed().Entries)
                EXPECT_NE(e.Id, idA);
            controller.reset();
            EXPECT_EQ(bus.OpenHandles(), 0);
        }
}

// A restore that does not hold: a counterfeit that reloads product id 0 at
// its port cycle comes back erased again.  Told as a failed rewrite, with
// and without places, never as a success nor as another device or one not
// back; its row keeps its failure's mark.
TEST_F(DeviceControllerTest, ARestoreThatDoesNotHoldIsAFailure) {
    for (const bool withPlaces : {true, false}) {
        SCOPED_TRACE(withPlaces ? "with places" : "without");
        bus = SimulatedBus();
        view = RecordingView();
        view_.reset();
        SimulatedDevice erased =
            MakeSimulatedDevice(0x0403, ErasedProductId, "Korvel", "Korvel K-Link USB", "KV0000ER");
        erased.KeepsWritesAcrossReset = false;
        erased.AwayForCounts = 1;
        bus.Add(erased);
        Start(withPlaces);
        controller->SetReturnSettleMs(200);
        const DeviceEntry listed = Listed("KV0000ER");
        ASSERT_TRUE(listed.State.ProductErased);
        view.Events.clear();
        controller->RestoreProduct(listed.Id, 0xE378);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(Programmed(), Names{"KV0000ER"});
        EXPECT_TRUE(view.Saw("message " + std::string(ReturnTexts::ErasedAgain)));
        EXPECT_TRUE(view.Saw("done failed"));
        EXPECT_FALSE(view.Saw("message " + std::string(ReturnTexts::Replaced)));
        EXPECT_FALSE(view.Saw("message " + std::string(ReturnTexts::NotBack)));
        EXPECT_EQ(controller->Status().Text, StatusTexts::RewriteFailed);
        ASSERT_EQ(controller->Listed().Entries.size(), 1u);
        const DeviceEntry& now = controller->Listed().Entries[0];
        EXPECT_TRUE(now.State.ProductErased);
        const RowState row = RowState::Of(now, controller->Account().Record(now.Id));
        EXPECT_TRUE(row.FailureMark);
        EXPECT_EQ(row.State, RowState::Kind::ProductErased);
        controller.reset();
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
}

// Without places, in station mode: T' (its twin, needing the rewrite) is
// plugged in while T is awaited after its cycle.  T is judged by its own
// return, in order; T' is left alone as a twin, never taken for T.
TEST_F(DeviceControllerTest, ATwinPluggedInDuringItsTwinsWaitIsNotItsReturn) {
    // Another maker's adapter attached all along: the looks open it.
    bus.Add(MakeSimulatedDevice(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A50285BI"));
    Start(false);
    controller->SetReturnWaitMs(3000);
    controller->SetReturnSettleMs(200);
    controller->TurnStationOn();
    ASSERT_TRUE(Idle());
    view.Events.clear();
    SimulatedDevice t = Family("KV0000TT");
    t.AwayForCounts = 3;
    std::atomic<bool> awaited = false;
    bool plugged = false;
    bus.SetOpenHook([&](SimulatedBus& b, int) {
        // While T is away: its twin, as it left production.
        if (awaited && !plugged && b.Away() == 1) {
            plugged = true;
            b.Plug(b.Size(), Family("KV0000TT"));
        }
    });
    view.On("reconnecting KV0000TT", [&] { awaited = true; });
    Plug(t);
    ASSERT_TRUE(Idle());
    controller->BusChanged();
    ASSERT_TRUE(Idle());
    bus.SetOpenHook(nullptr);
    ASSERT_TRUE(plugged);
    EXPECT_EQ(Programmed(), Names{"KV0000TT"});
    EXPECT_EQ(Journal(),
              (Names{"journal KV0000TT: " + std::string(StationTexts::RewrittenInOrder),
                     "journal KV0000TT: " + std::string(StationTexts::LeftAloneUnjudged)}));
    EXPECT_EQ(controller->Station().Rewritten(), 1u);
    EXPECT_EQ(controller->Station().Failed(), 0u);
    EXPECT_EQ(controller->Status().Text, StatusTexts::Rewritten);
}

// In station mode, another maker's cable whose product id the driver
// erased is counted and passed over in silence; a family device's, tied by
// its strings, is left for the user to restore, with its line.
TEST_F(DeviceControllerTest, StationModeLeavesErasedDevicesToTheUser) {
    Start();
    controller->TurnStationOn();
    ASSERT_TRUE(Idle());
    view.Events.clear();
    Plug(MakeSimulatedDevice(0x0403, ErasedProductId, "FTDI", "FT232R USB UART", "A50285BI"));
    ASSERT_TRUE(Idle());
    Plug(MakeSimulatedDevice(0x0403, ErasedProductId, "Korvel", "Korvel K-Link USB", "KV0000ER"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Journal(), Names{"journal KV0000ER: " + std::string(StationTexts::ProductErased)});
    EXPECT_TRUE(Programmed().empty());
    EXPECT_EQ(controller->Listed().Entries.size(), 1u);
    EXPECT_EQ(controller->Listed().Foreign, 1u);
    EXPECT_EQ(controller->Status().Text, StatusTexts::NoRewriteYet);
}

// On the vendor's library a counterfeit's port cycle takes effect only
// after the settle time: the device is told back in order, then leaves and
// comes back with its old settings.  Within the return wait that is its own
// cycle: judged again, failed, counted once, and never written in a loop,
// whether F9 or station mode rewrote it.
TEST_F(DeviceControllerTest, ACycleThatTakesEffectLateIsJudgedAgain) {
    for (const bool station : {false, true})
        for (const bool infoList : {false, true}) {
            SCOPED_TRACE(std::string(station ? "station mode" : "F9") +
                         (infoList ? ", with the info list" : ", without"));
            bus = SimulatedBus();
            view = RecordingView();
            view_.reset();
            SimulatedDevice late = Family("KV0000LT");
            late.LeavesAfterCounts = 3;
            late.AwayForCounts = 2;
            late.KeepsWritesAcrossReset = false;
            if (!station)
                bus.Add(late);
            Start(false, infoList);
            controller->SetReturnSettleMs(200);
            controller->SetReturnWaitMs(30000);
            if (station) {
                controller->TurnStationOn();
                ASSERT_TRUE(Idle());
            }
            view.Events.clear();
            if (station)
                Plug(late);
            else
                controller->Rewrite(Listed("KV0000LT").Id);
            ASSERT_TRUE(Idle());
            EXPECT_EQ(controller->Status().Text, StatusTexts::Rewritten);
            // The watchers' refreshes, as the cycle takes effect and the
            // device comes back.
            for (int i = 0; i < 8; ++i) {
                controller->BusChanged();
                ASSERT_TRUE(Idle());
            }
            EXPECT_EQ(Programmed(), Names{"KV0000LT"});
            EXPECT_EQ(controller->Status().Text, StatusTexts::RewriteFailed);
            ASSERT_EQ(controller->Listed().Entries.size(), 1u);
            const DeviceEntry& now = controller->Listed().Entries[0];
            EXPECT_TRUE(controller->Account().Record(now.Id)->Failed());
            if (station) {
                EXPECT_EQ(Journal(),
                          (Names{"journal KV0000LT: " + std::string(StationTexts::RewrittenInOrder),
                                 "journal KV0000LT: " + std::string(StationTexts::Error) +
                                     ReturnTexts::OldSettings}));
                EXPECT_EQ(controller->Station().Rewritten(), 0u);
                EXPECT_EQ(controller->Station().Failed(), 1u);
            }
            controller.reset();
            EXPECT_EQ(bus.OpenHandles(), 0);
        }
}

// A write cut short in the strings, where the device's old layout was not
// the rewrite's: its words no longer hold its identity whole.  Found again
// in the socket where it was being written, its words those the write was
// sending as far as it got, it is listed with the identity kept from before
// the write; F9 alone, with the user's word, writes it back, and the
// device comes back whole.  In another socket nothing ties it to that
// write, and it is never given the kept identity.
TEST_F(DeviceControllerTest, AWriteCutShortIsFinishedWithTheIdentityKept) {
    for (const bool sameSocket : {true, false}) {
        SCOPED_TRACE(sameSocket ? "in its socket" : "in another socket");
        bus = SimulatedBus();
        view = RecordingView();
        bus.Add(CutShortDevice("KV0000CS", 14));
        Start();
        controller->SetReturnSettleMs(200);
        controller->Rewrite(Listed("KV0000CS").Id);
        ASSERT_TRUE(Idle());
        EXPECT_TRUE(view.Saw("message " + std::string(ProgramMessages::WritePartly)));
        EXPECT_TRUE(view.Saw("done failed"));
        EXPECT_EQ(controller->Account().CutWrites(), 1u);
        // The chip takes writes again; unplugged and plugged in again, into
        // its socket or another.
        bus.Device(0).CutsWriteAtWord = -1;
        if (sameSocket) {
            bus.Replug(0);
        } else {
            SimulatedDevice damaged = bus.Device(0);
            bus.Unplug(0);
            bus.Plug(0, damaged);
        }
        controller->BusChanged();
        ASSERT_TRUE(Idle());

        const auto kept =
            std::find_if(controller->Listed().Entries.begin(), controller->Listed().Entries.end(),
                         [](const DeviceEntry& e) { return e.State.IdentityKept; });
        if (!sameSocket) {
            EXPECT_EQ(kept, controller->Listed().Entries.end());
            for (const DeviceEntry& e : controller->Listed().Entries)
                EXPECT_FALSE(e.SerialNumber == "KV0000CS" && e.Description == "Korvel K-Link USB" &&
                             e.State.IdentityKept);
            controller.reset();
            EXPECT_EQ(bus.OpenHandles(), 0);
            continue;
        }
        ASSERT_NE(kept, controller->Listed().Entries.end());
        const DeviceEntry device = *kept;
        EXPECT_EQ(KindOf(device.State), DeviceKind::WriteCutShort);
        EXPECT_EQ(device.SerialNumber, "KV0000CS");
        EXPECT_EQ(device.Manufacturer, "Korvel");
        EXPECT_EQ(device.Description, "Korvel K-Link USB");

        // Not without the user's word, nor by a batch.
        const std::size_t programmed = bus.Programmed().size();
        view.Events.clear();
        controller->Rewrite(device.Id);
        ASSERT_TRUE(Idle());
        EXPECT_TRUE(view.Saw("message " + std::string(ProgramMessages::WriteCutShort)));
        EXPECT_EQ(bus.Programmed().size(), programmed);

        controller->FinishCutWrite(device.Id);
        ASSERT_TRUE(Idle());
        EXPECT_TRUE(view.Saw("done ok"));
        const DeviceConfig now = bus.Config(0);
        EXPECT_EQ(now.SerialNumber, "KV0000CS");
        EXPECT_EQ(now.Manufacturer, "Korvel");
        EXPECT_EQ(now.Description, "Korvel K-Link USB");
        EXPECT_TRUE(Ft232rChecksumHolds(bus.Device(0).Eeprom));
        EXPECT_EQ(controller->Account().CutWrites(), 0u);
        ASSERT_EQ(controller->Listed().Entries.size(), 1u);
        EXPECT_EQ(KindOf(controller->Listed().Entries[0].State), DeviceKind::InOrder);
        controller.reset();
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
}

} // namespace
