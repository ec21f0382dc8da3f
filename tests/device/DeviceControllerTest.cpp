#include "tests/device/ControllerFixture.h"

#include <gtest/gtest.h>

namespace {

// Whatever comes while a rewritten device is awaited after its port cycle
// waits for it: no scan runs meanwhile, the device's own row is the one
// told it is back, and the command runs after the rewrite's refresh.
TEST_F(DeviceControllerTest, ACommandDuringTheWaitRunsAfterIt) {
    const struct {
        const char* name;
        std::function<void(DeviceController&, const DeviceEntry& other)> command;
        Names after; // the events after the rewrite's own refresh
    } cases[] = {
        {"F9 on another device",
         [](DeviceController& c, const DeviceEntry& other) { c.Rewrite(other.Id); },
         {"rewriting KV0000BB", "reconnecting KV0000BB", "back KV0000BB moved", "done ok",
          "list 2"}},
        // Taken in by the rewrite's own refresh, which sees all it would.
        {"F5", [](DeviceController& c, const DeviceEntry&) { c.Refresh(); }, {}},
        {"a quiet bus", [](DeviceController& c, const DeviceEntry&) { c.BusChanged(); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bus = SimulatedBus();
        view = RecordingView();
        bus.Add(Family("KV0000AA"));
        bus.Add(Family("KV0000BB"));
        bus.Device(0).AwayForCounts = 2;
        Start();
        view.Events.clear();
        view.On("reconnecting KV0000AA", [&] { c.command(*controller, Listed("KV0000BB")); });
        controller->Rewrite(Listed("KV0000AA").Id);
        ASSERT_TRUE(Idle());

        Names expected = {"rewriting KV0000AA", "reconnecting KV0000AA", "back KV0000AA moved",
                          "done ok", "list 2"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(view.Events, expected);
        EXPECT_EQ(controller->State(), ControllerState::Idle);
        controller.reset();
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
}

// Devices cycled one after another, each away a while so that the later
// ones' indexes shift: every device is written, and only the counterfeit
// that keeps nothing fails, told as such; as well where the library tells
// no places as where it does.
TEST_F(DeviceControllerTest, ABatchWhoseDevicesCycleWritesEveryDevice) {
    for (const bool withPlaces : {true, false}) {
        SCOPED_TRACE(withPlaces ? "with places" : "without");
        bus = SimulatedBus();
        view = RecordingView();
        view_.reset();
        for (const char* serial : {"KV0000AA", "KV0000BB", "KV0000CC", "KV0000DD"}) {
            bus.Add(Family(serial));
            bus.Device(bus.Size() - 1).AwayForCounts = 2;
        }
        bus.Device(1).KeepsWrites = false;
        Start(withPlaces);
        controller->RewriteBatch(Ids(controller->Listed().Entries));
        ASSERT_TRUE(Idle());

        using Result = BatchOutcome::Result;
        std::vector<Result> results;
        for (const BatchOutcome& o : view.Report.Outcomes)
            results.push_back(o.Outcome);
        EXPECT_EQ(results, (std::vector{Result::Rewritten, Result::Failed, Result::Rewritten,
                                        Result::Rewritten}));
        EXPECT_EQ(view.Report.Outcomes[1].Flow.Outcome.Messages,
                  Names{ProgramMessages::VerifyMismatch});
        EXPECT_EQ(Programmed(), (Names{"KV0000AA", "KV0000BB", "KV0000CC", "KV0000DD"}));
        EXPECT_EQ(view.Events.back(), "list 4");
        controller.reset();
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
}

// Closing during a batch: the device under way is finished whole, the rest
// are left alone, and the controller says it has stopped, reading the bus
// no more.  Closing during a wait cuts the wait short.
TEST_F(DeviceControllerTest, ClosingStopsAfterTheDeviceUnderWay) {
    for (const char* serial : {"KV0000AA", "KV0000BB", "KV0000CC"})
        bus.Add(Family(serial));
    Start();
    view.Events.clear();
    // The first device's first open waits for the close, so that the
    // close comes while that device is under way, however the threads run.
    std::mutex mutex;
    std::condition_variable closedSignal;
    bool closed = false;
    bus.SetOpenHook([&](SimulatedBus&, int openNumber) {
        if (openNumber != 1)
            return;
        std::unique_lock lock(mutex);
        closedSignal.wait(lock, [&] { return closed; });
    });
    view.On("batch device 1", [&] {
        controller->Close();
        const std::lock_guard lock(mutex);
        closed = true;
        closedSignal.notify_all();
    });
    controller->RewriteBatch(Ids(controller->Listed().Entries));
    ASSERT_TRUE(Until("stopped"));
    bus.SetOpenHook(nullptr);

    EXPECT_EQ(Programmed(), Names{"KV0000AA"});
    EXPECT_EQ(bus.Config(0).Data.Cbus0, FT_232R_CBUS_TXLED);
    EXPECT_EQ(view.Events, (Names{"batch 3", "batch device 1", "rewriting KV0000AA",
                                  "reconnecting KV0000AA", "back KV0000AA moved", "stopped"}));
    EXPECT_EQ(controller->State(), ControllerState::Stopped);
    // Nothing starts any more.
    controller->Refresh();
    EXPECT_EQ(controller->State(), ControllerState::Stopped);
}

// "Закрыть после устройства" during the wait lets the device under way
// finish, its return included: the journal gives its true verdict, not a
// "not back" that only the close would have made.
TEST_F(DeviceControllerTest, ClosingDuringTheWaitAwaitsTheDevicesReturn) {
    Start();
    controller->SetReturnWaitMs(5000);
    controller->TurnStationOn();
    view.Events.clear();
    SimulatedDevice slow = Family("KV0000SL");
    // Back after a few looks, half a second apart.
    slow.AwayForCounts = 3;
    view.On("reconnecting KV0000SL", [&] { controller->Close(); });
    Plug(slow);
    ASSERT_TRUE(Until("stopped"));
    const std::string line = "journal KV0000SL: " + std::string(StationTexts::RewrittenInOrder);
    EXPECT_TRUE(view.Saw(line));
    EXPECT_LT(view.Position(line), view.Position("stopped"));
    EXPECT_FALSE(view.Saw("journal KV0000SL: " + std::string(ReturnTexts::NotBackLine)));
    EXPECT_EQ(controller->Station().Rewritten(), 1u);
}

// A device rewritten by any road that comes back only after the wait is
// the same device, not one plugged in: station mode does not take it for
// an arrival, nor write it again, and journals what it came back as.
TEST_F(DeviceControllerTest, ADeviceBackLateGetsItsVerdictNotAnArrivalsLine) {
    enum class Road { F9, Batch, Station };
    for (const Road road : {Road::F9, Road::Batch, Road::Station}) {
        SCOPED_TRACE(road == Road::F9 ? "F9" : road == Road::Batch ? "batch" : "station mode");
        bus = SimulatedBus();
        view = RecordingView();
        SimulatedDevice late = Family("KV0000LL");
        // Back after many looks: long after a wait of one look.
        late.AwayForCounts = 12;
        if (road != Road::Station)
            bus.Add(late);
        Start();
        controller->SetReturnWaitMs(1);
        controller->TurnStationOn();
        view.Events.clear();
        if (road == Road::F9)
            controller->Rewrite(Listed("KV0000LL").Id);
        else if (road == Road::Batch)
            controller->RewriteBatch({Listed("KV0000LL").Id});
        else
            Plug(late);
        ASSERT_TRUE(Idle());
        ASSERT_EQ(Programmed(), Names{"KV0000LL"});
        EXPECT_FALSE(controller->Listed().Entries.size() == 1) << "back within the wait";

        // The watchers' refreshes until it is listed again.
        for (int i = 0; i < 20 && controller->Listed().Entries.empty(); ++i) {
            controller->BusChanged();
            ASSERT_TRUE(Idle());
        }
        ASSERT_EQ(controller->Listed().Entries.size(), 1u);
        EXPECT_EQ(Programmed(), Names{"KV0000LL"});
        Names journal;
        for (const std::string& e : view.Events)
            if (e.rfind("journal ", 0) == 0)
                journal.push_back(e);
        // The rewrite's own line, the user's marked as such; and once it is
        // back, its verdict, not an arrival's line.
        const std::string by = road == Road::Station ? "" : StationTexts::ByCommand;
        EXPECT_EQ(journal,
                  (Names{"journal KV0000LL: " + by + ReturnTexts::NotBackLine,
                         "journal KV0000LL: " + std::string(StationTexts::BackLateInOrder)}));
        controller.reset();
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
}

// F9 given while station mode rewrites a device it found plugged in waits
// for that rewrite, then runs on the device the user chose, though the
// arrival, plugged in ahead of it, moved it to another index meanwhile.
TEST_F(DeviceControllerTest, F9DuringAnAutomaticRewriteRunsAfterIt) {
    bus.Add(Family("KV0000PP"));
    Start();
    controller->TurnStationOn();
    view.Events.clear();
    const DeviceEntry present = Listed("KV0000PP");
    view.On("rewriting KV0000AR", [&] { controller->Rewrite(present.Id); });
    Plug(Family("KV0000AR"), true);
    ASSERT_TRUE(Idle());

    EXPECT_EQ(Programmed(), (Names{"KV0000AR", "KV0000PP"}));
    EXPECT_TRUE(view.Saw("journal KV0000AR: " + std::string(StationTexts::RewrittenInOrder)));
    // The user's rewrite after the journal's line, with its own outcome.
    EXPECT_LT(view.Position("journal KV0000AR: " + std::string(StationTexts::RewrittenInOrder)),
              view.Position("rewriting KV0000PP"));
    EXPECT_TRUE(view.Saw("done ok"));
    // The user's rewrite is journalled too, marked as the user's.
    EXPECT_TRUE(view.Saw("journal KV0000PP: " + std::string(StationTexts::ByCommand) +
                         StationTexts::RewrittenInOrder));
}

// The rewritten device is pulled during its wait and another one plugged
// into the same port: the rewrite's device is not back, and told so at
// once; the newcomer is an ordinary device, listed, and in station mode an
// arrival of its own.
TEST_F(DeviceControllerTest, AnotherDeviceInThePortIsNotTheRewrittenOne) {
    for (const bool station : {false, true}) {
        SCOPED_TRACE(station ? "station mode" : "F9");
        bus = SimulatedBus();
        view = RecordingView();
        SimulatedDevice pulled = Family("KV0000XX");
        pulled.ReturnsAfterCycle = false;
        // Another device stays attached all along: the looks open it.
        bus.Add(MakeSimulatedDevice(
            MakeRewrittenConfig(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", "KV0000ZZ")));
        if (!station)
            bus.Add(pulled);
        Start();
        // Far beyond the loop's patience: only the swap ends this wait.
        controller->SetReturnWaitMs(60000);
        if (station)
            controller->TurnStationOn();
        bool swapped = false;
        bus.SetOpenHook([&](SimulatedBus& b, int) {
            if (!swapped && b.Away() == 1) {
                swapped = true;
                b.ReplaceAway(Family("KV0000YY"));
            }
        });
        view.Events.clear();
        if (station)
            Plug(pulled);
        else
            controller->Rewrite(Listed("KV0000XX").Id);
        ASSERT_TRUE(Idle());

        ASSERT_TRUE(swapped);
        EXPECT_FALSE(view.Saw("back KV0000XX moved"));
        if (station) {
            EXPECT_TRUE(view.Saw("journal KV0000XX: " + std::string(ReturnTexts::ReplacedLine)));
            EXPECT_TRUE(
                view.Saw("journal KV0000YY: " + std::string(StationTexts::RewrittenInOrder)));
            EXPECT_EQ(Programmed(), (Names{"KV0000XX", "KV0000YY"}));
        } else {
            EXPECT_TRUE(view.Saw("message " + std::string(ReturnTexts::Replaced)));
            EXPECT_TRUE(view.Saw("done ok"));
            EXPECT_EQ(Programmed(), Names{"KV0000XX"});
        }
        ASSERT_EQ(controller->Listed().Entries.size(), 2u);
        EXPECT_EQ(controller->Listed().Entries[1].SerialNumber, "KV0000YY");
        bus.SetOpenHook(nullptr);
        controller.reset();
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
}

// Twins in a batch on the vendor's library, the second a counterfeit that
// loses its write at the port cycle: where the library tells ports, each
// twin's verdict is its own, so the counterfeit fails; where it does not,
// neither verdict may come from the other twin: no false success.
TEST_F(DeviceControllerTest, TwinsInABatchEachGetTheirOwnVerdict) {
    for (const bool infoList : {true, false}) {
        SCOPED_TRACE(infoList ? "with the info list" : "without");
        bus = SimulatedBus();
        view = RecordingView();
        view_.reset();
        for (int i = 0; i < 2; ++i) {
            bus.Add(Family("KV0000TT"));
            bus.Device(bus.Size() - 1).AwayForCounts = 2;
        }
        bus.Device(1).KeepsWritesAcrossReset = false;
        Start(false, infoList);
        ASSERT_EQ(controller->Listed().Entries.size(), 2u);
        controller->RewriteBatch(Ids(controller->Listed().Entries));
        ASSERT_TRUE(Idle());

        using Result = BatchOutcome::Result;
        const auto& outcomes = view.Report.Outcomes;
        ASSERT_EQ(outcomes.size(), 2u);
        if (infoList) {
            EXPECT_EQ(outcomes[0].Outcome, Result::Rewritten);
            EXPECT_EQ(outcomes[0].Flow.Verdict, ReturnVerdict::InOrder);
            EXPECT_EQ(outcomes[1].Outcome, Result::Failed);
            EXPECT_EQ(outcomes[1].Flow.Verdict, ReturnVerdict::OldSettings);
        } else {
            for (const BatchOutcome& o : outcomes)
                EXPECT_EQ(o.Flow.Verdict, ReturnVerdict::Indistinct);
        }
        controller.reset();
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
}

// The program closes while a failing step's message is on its way to the
// window: the rewrite ends without the OK, and the message's call, run
// afterwards, names nothing that lived on the worker's stack (ASan tells).
TEST_F(DeviceControllerTest, ClosingWhileAFailuresMessageIsOnItsWay) {
    bus.Add(Family("KV0000CF"));
    bus.Device(0).KeepsWrites = false;
    Start();
    view.Events.clear();
    view.HoldMessages = true;
    view.On("rewriting KV0000CF", [&] { controller->Close(); });
    controller->Rewrite(Listed("KV0000CF").Id);
    ASSERT_TRUE(Until("stopped"));
    EXPECT_FALSE(view.Saw("message " + std::string(ProgramMessages::VerifyMismatch)))
        << "no box opens that nobody waits for";
    EXPECT_TRUE(view.Saw("done failed"));
    controller.reset();
    EXPECT_EQ(bus.OpenHandles(), 0);
}

// While a box waits for the user's OK nothing is being written: closing
// then asks nothing.  While the device is written, it is, and the question
// knows what closing would leave: the batch's devices still to come.
TEST_F(DeviceControllerTest, WritingOnlyWhileADeviceIsWrittenOrAwaited) {
    for (const char* serial : {"KV0000W1", "KV0000W2", "KV0000W3"})
        bus.Add(Family(serial));
    bus.Device(0).KeepsWrites = false;
    Start();
    view.HoldMessages = true;
    bool writingAtRewrite = false;
    view.On("rewriting KV0000W1", [&] { writingAtRewrite = controller->Writing(); });
    controller->Rewrite(Listed("KV0000W1").Id);
    ASSERT_TRUE(Until("message " + std::string(ProgramMessages::VerifyMismatch)));
    EXPECT_TRUE(writingAtRewrite);
    EXPECT_FALSE(controller->Writing()) << "only a box waits";
    std::exchange(view.Held, nullptr)();
    ASSERT_TRUE(Idle());

    std::size_t leftAtFirst = 0;
    view.On("batch device 1", [&] { leftAtFirst = controller->SelectedLeft(); });
    controller->RewriteBatch(Ids(controller->Listed().Entries));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(leftAtFirst, 2u);
}

// F9 on a device while it is away after its port cycle, or a batch that
// takes it in, runs after the wait on the device where it came back: no
// stale list for a device that is there.
TEST_F(DeviceControllerTest, ACommandOnADeviceAwaitedFindsItWhereItCameBack) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "F9");
        bus = SimulatedBus();
        view = RecordingView();
        bus.Add(Family("KV0000RC"));
        bus.Add(Family("KV0000OT"));
        bus.Device(0).AwayForCounts = 2;
        Start();
        const DeviceEntry awaited = Listed("KV0000RC");
        view.On("reconnecting KV0000RC", [&] {
            if (batch)
                controller->RewriteBatch({awaited.Id, Listed("KV0000OT").Id});
            else
                controller->Rewrite(awaited.Id);
        });
        controller->Rewrite(awaited.Id);
        ASSERT_TRUE(Idle());
        for (const std::string& e : view.Events)
            EXPECT_EQ(e.find(ProgramMessages::StaleList), std::string::npos) << e;
        if (batch) {
            ASSERT_EQ(view.Report.Outcomes.size(), 2u);
            for (const BatchOutcome& o : view.Report.Outcomes)
                EXPECT_EQ(o.Outcome, BatchOutcome::Result::Rewritten) << o.Device.SerialNumber;
        }
        EXPECT_EQ(Listed("KV0000RC").Id, awaited.Id) << "the same device, known across its cycle";
        controller.reset();
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
}

// Station mode's queue holds a device the user rewrites meanwhile (F9):
// written once, journalled once as the user's, never "unplugged before its
// turn", on the bus and through the library's view.
TEST_F(DeviceControllerTest, AQueuedDeviceRewrittenByF9IsWrittenOnce) {
    struct Case {
        const char* name;
        bool withPlaces;
        bool infoList;
    };
    for (const Case& c : {Case{"places", true, false}, Case{"library", false, false},
                          Case{"library with the info list", false, true}}) {
        SCOPED_TRACE(c.name);
        bus = SimulatedBus();
        view = RecordingView();
        view_.reset();
        Start(c.withPlaces, c.infoList);
        controller->SetReturnSettleMs(0);
        controller->TurnStationOn();
        ASSERT_TRUE(Idle());
        view.Events.clear();
        SimulatedDevice slow = Family("KV0000Q1");
        slow.AwayForCounts = 2;
        view.On("reconnecting KV0000Q1", [&] { controller->Rewrite(Listed("KV0000Q2").Id); });
        controller->RunOnWorker([&, slow] {
            bus.Plug(bus.Size(), slow);
            bus.Plug(bus.Size(), Family("KV0000Q2"));
        });
        controller->BusChanged();
        ASSERT_TRUE(Idle());

        EXPECT_EQ(Programmed(), (Names{"KV0000Q1", "KV0000Q2"}));
        EXPECT_EQ(Journal(),
                  (Names{"journal KV0000Q1: " + std::string(StationTexts::RewrittenInOrder),
                         "journal KV0000Q2: " + std::string(StationTexts::ByCommand) +
                             StationTexts::RewrittenInOrder}));
        EXPECT_EQ(controller->Station().CountsText(), "Авто: перепрошито 1, ошибок 0, в норме 0");
        controller.reset();
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
}

// Station mode turned on while the scan that finds a device just plugged
// in runs: the mode comes on in its turn, on that scan's list, so the
// device is left alone, as the question promised.
TEST_F(DeviceControllerTest, StationModeTurnedOnDuringARefreshLeavesItsDevicesAlone) {
    Start();
    view.Events.clear();
    // Plugged in while the controller is idle, so that the refresh starts
    // at once, and is under way when the user answers.
    bus.Plug(0, Family("KV0000NW"));
    controller->BusChanged();
    ASSERT_EQ(controller->State(), ControllerState::Scanning);
    controller->TurnStationOn();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(controller->Station().On());
    EXPECT_TRUE(Programmed().empty());
    EXPECT_TRUE(Journal().empty());
}

// On the vendor's library without the info list, a twin of a device
// attached, plugged in while station mode is on, gets a line, never
// silence, and is not written.
TEST_F(DeviceControllerTest, ATwinPluggedInWithoutPlacesGetsALine) {
    bus.Add(Family("KV0000TW"));
    Start(false, false);
    controller->TurnStationOn();
    ASSERT_TRUE(Idle());
    view.Events.clear();
    Plug(Family("KV0000TW"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Journal(),
              Names{"journal KV0000TW: " + std::string(StationTexts::LeftAloneUnjudged)});
    EXPECT_TRUE(Programmed().empty());
}

// A batch's journal lines in station mode carry the return's verdict, as
// F9's do: a device pulled during its wait, another plugged into its port.
TEST_F(DeviceControllerTest, ABatchsJournalLinesCarryTheReturnsVerdict) {
    SimulatedDevice pulled = Family("KV0000BX");
    pulled.ReturnsAfterCycle = false;
    // Another device stays attached all along: the looks open it.
    bus.Add(MakeSimulatedDevice(
        MakeRewrittenConfig(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", "KV0000ZZ")));
    bus.Add(pulled);
    Start();
    controller->SetReturnWaitMs(60000);
    controller->TurnStationOn();
    ASSERT_TRUE(Idle());
    bool swapped = false;
    bus.SetOpenHook([&](SimulatedBus& b, int) {
        if (!swapped && b.Away() == 1) {
            swapped = true;
            b.ReplaceAway(MakeSimulatedDevice(
                MakeRewrittenConfig(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", "KV0000BY")));
        }
    });
    view.Events.clear();
    controller->RewriteBatch({Listed("KV0000BX").Id});
    ASSERT_TRUE(Idle());
    bus.SetOpenHook(nullptr);
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(view.Saw("journal KV0000BX: " + std::string(StationTexts::ByCommand) +
                         ReturnTexts::ReplacedLine));
}

// A failed rewrite followed by a failed count: the list stays as it was,
// but no row is left under way.
TEST_F(DeviceControllerTest, AFailedRewriteLeavesNothingUnderWay) {
    bus.Add(Family("KV0000FF"));
    bus.Device(0).KeepsWrites = false;
    Start();
    const DeviceId id = Listed("KV0000FF").Id;
    view.On("done failed", [this] { bus.SetListStatus(FT_IO_ERROR); });
    controller->Rewrite(id);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(view.Saw("count failed"));
    ASSERT_NE(controller->Account().Record(id), nullptr);
    EXPECT_EQ(controller->Account().Record(id)->Activity, DeviceActivity::None);
    ASSERT_TRUE(controller->Account().Record(id)->LastRewrite);
    EXPECT_TRUE(controller->Account().Record(id)->LastRewrite->Failed());
}

// The reads of the EEPROM at each index since call `from`.
std::map<std::int32_t, int> ReadsByIndex(const SimulatedBus& bus, std::size_t from) {
    std::map<std::int32_t, int> reads;
    for (std::size_t i = from; i < bus.Calls().size(); ++i)
        if (bus.Calls()[i].Name == "FT_EE_Read")
            ++reads[bus.Calls()[i].DeviceIndex];
    return reads;
}

int ScansSince(const SimulatedBus& bus, std::size_t from) {
    int scans = 0;
    for (std::size_t i = from; i < bus.Calls().size(); ++i)
        scans += bus.Calls()[i].Name == "FT_ListDevices";
    return scans;
}

// A hub's devices come one after another within moments: the quiet time,
// as the program ships it, gives them one refresh, which reads each of
// them once and the device it knows not at all.
TEST_F(DeviceControllerTest, AHubsDevicesGetOneRefreshThatReadsEachOnce) {
    bus.Add(Family("KV0000AA"));
    Start(true, false, true);
    const std::size_t before = bus.Calls().size();
    controller->RunOnWorker([this] {
        for (int n = 0; n < 8; ++n) {
            bus.Plug(bus.Size(), Family("KV0000H" + std::to_string(n)));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    ASSERT_TRUE(owner.RunUntil([this] {
        return controller->Listed().Entries.size() == 9 && !controller->Busy() &&
               !controller->BusChangePending();
    }));
    EXPECT_EQ(ScansSince(bus, before), 1);
    std::map<std::int32_t, int> once;
    for (std::int32_t index = 1; index <= 8; ++index)
        once[index] = 1;
    EXPECT_EQ(ReadsByIndex(bus, before), once);
}

// A device that keeps dropping off and coming back, a flap every 60 ms,
// never lets the bus settle: the quiet time grows past the flaps, and the
// bus is read about once a burst's longest wait rather than at every flap.
// A device plugged in for good meanwhile is read once, by the first of
// those refreshes.
TEST_F(DeviceControllerTest, AFlappingDeviceBringsRefreshesOnlyAtTheLongestWait) {
    bus.Add(Family("KV0000AA"));
    Start(true, false, true);
    controller->SetQuietMs(40, 300);
    controller->SetLongestQuietWaitMs(600);
    const std::size_t before = bus.Calls().size();
    controller->RunOnWorker([this] { bus.Plug(1, Family("KV0000NN")); });
    // The flapping at the end of the bus, through the owner's timer, each
    // flap on the worker in its turn.
    constexpr int Flaps = 26;
    int flaps = 0;
    std::function<void()> flap = [&] {
        controller->RunOnWorker([this, plug = flaps % 2 == 0] {
            if (plug)
                bus.Plug(bus.Size(), Family("KV0000FL"));
            else
                bus.Unplug(bus.Size() - 1);
        });
        if (++flaps < Flaps)
            owner.DelayedPoster()(60, flap);
    };
    flap();
    ASSERT_TRUE(owner.RunUntil(
        [&] { return flaps == Flaps && !controller->Busy() && !controller->BusChangePending(); }));
    ASSERT_EQ(Listed("KV0000NN").DeviceIndex, 1);
    const int scans = ScansSince(bus, before);
    // 1.5 s of flapping, 0.6 s a burst at most: three refreshes, a few
    // more if the flaps come unevenly; one at every flap without the
    // quiet time's growth.
    EXPECT_LE(scans, 6);
    EXPECT_GE(scans, 2);
    const std::map<std::int32_t, int> reads = ReadsByIndex(bus, before);
    EXPECT_EQ(reads.count(1) ? reads.at(1) : 0, 1) << "the device plugged in for good";
    EXPECT_LE(reads.count(2) ? reads.at(2) : 0, scans) << "the flapping device";
}

// Station mode's device is read once before its write, by the refresh that
// found it; then only its read-back, and its read once back from the cycle.
TEST_F(DeviceControllerTest, StationModeReadsADevicePluggedInOnceBeforeItsWrite) {
    bus.Add(Family("KV0000AA"));
    Start();
    controller->TurnStationOn();
    const std::size_t before = bus.Calls().size();
    Plug(Family("KV0000NN"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Programmed(), Names{"KV0000NN"});
    EXPECT_TRUE(view.Saw("journal KV0000NN: " + std::string(StationTexts::RewrittenInOrder)));
    EXPECT_EQ(ReadsByIndex(bus, before), (std::map<std::int32_t, int>{{1, 3}}));
}

// However fast words of a change come while a device is awaited after its
// port cycle, the looks for it come no closer than the floor between them,
// and none reads a device the list knows where it is.
TEST_F(DeviceControllerTest, AStormOfWordsBringsLooksNoCloserThanTheFloor) {
    for (const char* serial : {"KV0000AA", "KV0000BB", "KV0000CC"})
        bus.Add(Family(serial));
    bus.Device(0).ReturnsAfterCycle = false;
    Start();
    constexpr std::int64_t waitMs = 1000;
    controller->SetReturnWaitMs(waitMs);
    const std::size_t before = bus.Calls().size();
    std::atomic<bool> storming = true;
    std::thread storm([&] {
        while (storming) {
            controller->DevicesMayHaveChanged();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    controller->Rewrite(Listed("KV0000AA").Id);
    const bool idle = Idle();
    storming = false;
    storm.join();
    ASSERT_TRUE(idle);
    std::size_t lists = 0, reads = 0;
    for (std::size_t i = before; i < bus.Calls().size(); ++i) {
        lists += bus.Calls()[i].Name == "FT_ListDevices";
        reads += bus.Calls()[i].Name == "FT_EE_Read";
    }
    // The first look at once, one a floor apart after it until the wait is
    // over, and the refresh after the rewrite.
    EXPECT_LE(lists, 1 + waitMs / RewriteFlow::LookFloorMs + 1);
    EXPECT_GE(lists, 3u);
    EXPECT_EQ(reads, 2u) << "the rewrite's read and its read-back alone";
}

// A queued command holds no place: the account follows the device, and
// one that left meanwhile is taken as it was last listed, failing as a
// stale list does rather than naming another device.
TEST_F(DeviceControllerTest, ACommandForADeviceThatLeftFailsAsAStaleList) {
    bus.Add(Family("KV0000LF"));
    bus.Add(Family("KV0000ST"));
    Start();
    const DeviceId gone = Listed("KV0000LF").Id;
    controller->RunOnWorker([this] { bus.Unplug(0); });
    controller->Refresh();
    controller->Rewrite(gone);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Programmed().empty());
    EXPECT_TRUE(view.Saw("done failed"));
}

// The account keeps a device that left for the return wait after it left,
// so that a command given for it from the list of a moment ago still finds
// it (and fails as a stale list does); then it forgets it.
TEST_F(DeviceControllerTest, ADeviceThatLeftIsForgottenOnceNothingNamesIt) {
    bus.Add(Family("KV0000LF"));
    bus.Add(Family("KV0000ST"));
    Start();
    controller->SetReturnWaitMs(200);
    const DeviceId gone = Listed("KV0000LF").Id;
    controller->RunOnWorker([this] { bus.Unplug(0); });
    controller->Refresh();
    view.On("list 1", [&] {
        // A command given for it while the list still showed it.
        controller->Rewrite(gone);
        controller->Refresh();
    });
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(view.Saw("done failed"));
    EXPECT_EQ(controller->Account().Departed(), 1u) << "gone less than the wait ago";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Refresh();
    EXPECT_EQ(controller->Account().Departed(), 0u);
    EXPECT_FALSE(controller->Account().LastKnown(gone));
}

// A device another program holds has a row of its own, known by its place:
// F9 and a batch say why nothing can be done and write nothing; station
// mode journals it once per arrival, leaves it alone once freed where it
// is, and rewrites it once it is plugged in again, free.  The counts still
// count it as not opened.
TEST_F(DeviceControllerTest, ADeviceAnotherProgramHoldsIsListedAndNeverWritten) {
    bus.Add(Family("KV0000AA"));
    Start();
    controller->TurnStationOn();
    ASSERT_TRUE(Idle());
    SimulatedDevice held = Family("KV0000HH");
    held.OpenStatus = FT_DEVICE_NOT_OPENED;
    Plug(held);
    ASSERT_TRUE(Idle());
    const Names arrival{"journal KV0000HH: " + std::string(StationTexts::HeldElsewhere)};
    EXPECT_EQ(Journal(), arrival);
    const DeviceEntry row = Listed("KV0000HH");
    EXPECT_EQ(row.State.Reach, DeviceReach::HeldElsewhere);
    EXPECT_EQ(row.Place, bus.PlaceAt(1));
    const CountReasons counts = CountReasons::Of(controller->Listed(), 0);
    EXPECT_EQ(counts.Held, 1u);
    EXPECT_EQ(counts.Listed, 1u);
    EXPECT_EQ(counts.ListedNotOpened, 1u);

    view.Events.clear();
    controller->Rewrite(row.Id);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(view.Saw("message " + std::string(ProgramMessages::HeldElsewhere)));
    EXPECT_TRUE(view.Saw("done failed"));
    EXPECT_FALSE(view.Saw("rewriting KV0000HH")) << "never shown as under way";
    controller->RewriteBatch({row.Id});
    ASSERT_TRUE(Idle());
    ASSERT_EQ(view.Report.Outcomes.size(), 1u);
    EXPECT_EQ(view.Report.Outcomes[0].Outcome, BatchOutcome::Result::Failed);
    EXPECT_EQ(view.Report.Outcomes[0].Flow.Outcome.Messages, Names{ProgramMessages::HeldElsewhere});
    EXPECT_TRUE(Programmed().empty());
    for (const auto& call : bus.Calls())
        if (call.Name == "FT_Open" && call.DeviceIndex == 1)
            EXPECT_EQ(call.Status, FT_DEVICE_NOT_OPENED) << "only the scans tried it";

    // Freed where it is: attached all along, no arrival; the same row.
    view.Events.clear();
    controller->RunOnWorker([this] { bus.Device(1).OpenStatus = FT_OK; });
    controller->BusChanged();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Listed("KV0000HH").Id, row.Id);
    EXPECT_TRUE(Listed("KV0000HH").State.NeedsRewrite());
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(Programmed().empty());

    // Plugged in again, free: an arrival, rewritten.
    controller->RunOnWorker([this] { bus.Unplug(1); });
    controller->BusChanged();
    ASSERT_TRUE(Idle());
    Plug(Family("KV0000HH"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Programmed(), Names{"KV0000HH"});
}

// A family device whose product id a driver erased is listed in its own
// state and never written by F9, a batch or station mode; the restore,
// refused for another product or another device, gives it the product
// chosen, on F9's road, and it is back at its port in order.
TEST_F(DeviceControllerTest, AnErasedProductIdIsGivenBackOnlyByTheRestore) {
    bus.Add(Family("KV0000AA"));
    Start();
    controller->TurnStationOn();
    ASSERT_TRUE(Idle());
    Plug(MakeSimulatedDevice(0x0403, 0x0000, "Korvel", "Korvel K-Link USB", "KV0000EE"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Journal(), Names{"journal KV0000EE: " + std::string(StationTexts::ProductErased)});
    const DeviceEntry row = Listed("KV0000EE");
    EXPECT_TRUE(row.State.ProductErased);
    EXPECT_EQ(row.SerialText, "KV0000EE") << "raw, as no product gives it its form";
    EXPECT_EQ(row.Description, "Korvel K-Link USB");
    // A K-Link is listed with that description: the one product that fits.
    const std::vector<RestoreChoice> choices = controller->Account().RestoreChoices(row.Id);
    ASSERT_EQ(choices.size(), SupportedProductIds.size());
    EXPECT_EQ(RestoreChoice::Preselected(choices), std::optional<std::uint16_t>(0xE378));

    view.Events.clear();
    controller->Rewrite(row.Id);
    controller->RewriteBatch({row.Id});
    controller->RestoreProduct(row.Id, 0x6001);
    controller->RestoreProduct(Listed("KV0000AA").Id, 0xE378);
    ASSERT_TRUE(Idle());
    for (const char* refusal : {ProgramMessages::ProductErased, ProgramMessages::NotFamilyProduct,
                                ProgramMessages::ProductNotErased})
        EXPECT_TRUE(view.Saw("message " + std::string(refusal))) << refusal;
    ASSERT_EQ(view.Report.Outcomes.size(), 1u);
    EXPECT_EQ(view.Report.Outcomes[0].Outcome, BatchOutcome::Result::Failed);
    EXPECT_TRUE(Programmed().empty());

    view.Events.clear();
    controller->RestoreProduct(row.Id, 0xE378);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Programmed(), Names{"KV0000EE"});
    EXPECT_EQ(bus.Programmed().back().Data.ProductId, 0xE378);
    EXPECT_EQ(bus.Programmed().back().Description, "Korvel K-Link USB");
    EXPECT_TRUE(view.Saw("back KV0000EE moved"));
    EXPECT_TRUE(view.Saw("done ok"));
    const DeviceEntry back = Listed("KV0000EE");
    EXPECT_EQ(back.Id, row.Id);
    EXPECT_EQ(back.ProductId, 0xE378);
    EXPECT_TRUE(back.Place.SameSocket(row.Place)) << back.Place << ", " << row.Place;
    EXPECT_FALSE(back.State.StandsApart() || back.State.NeedsRewrite() ||
                 back.State.NeedsReplug() || back.State.CannotBeRewritten());
    EXPECT_EQ(back.SerialText, FormatSerialNumber("KV0000EE", GetSerialBase(0xE378)));
}

// While station mode is on, its newest device line stands at a glance:
// passed, failed or left alone, by its mark and a few words after the
// serial, the line whole beside; none before the first line, nor once it
// is off.
TEST_F(DeviceControllerTest, TheNewestOutcomeFollowsTheJournalWhileTheModeIsOn) {
    Start();
    controller->TurnStationOn();
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(controller->LatestOutcome());
    SimulatedDevice fake = Family("KV0000FK");
    fake.KeepsWrites = false;
    const struct {
        SimulatedDevice Device;
        StationMode::Verdict Verdict;
        std::string Start;
        std::string End;
    } arrivals[] = {
        {Family("KV0000OK"), StationMode::Verdict::Passed, JournalTexts::PassedMark,
         ": Перепрошито успешно"},
        {fake, StationMode::Verdict::Failed, JournalTexts::FailureMark, ": ОШИБКА перепрошивки"},
        {MakeSimulatedDevice(
             MakeRewrittenConfig(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", "KV0000IN")),
         StationMode::Verdict::Passed, JournalTexts::PassedMark, ": уже в норме"},
        {Family(std::string("KV\0\0A\x11\x22\x33", 8)), StationMode::Verdict::LeftAlone,
         JournalTexts::LeftAloneMark, ": не перепрошито"},
    };
    for (const auto& arrival : arrivals) {
        Plug(arrival.Device);
        ASSERT_TRUE(Idle());
        const std::optional<StationOutcome> latest = controller->LatestOutcome();
        ASSERT_TRUE(latest);
        EXPECT_EQ(latest->Verdict, arrival.Verdict) << latest->Text;
        EXPECT_EQ(latest->Text.rfind(arrival.Start, 0), 0u) << latest->Text;
        EXPECT_TRUE(latest->Text.ends_with(arrival.End)) << latest->Text;
        EXPECT_EQ(latest->Line, controller->StationJournal().Lines().back().Text);
    }
    controller->TurnStationOff();
    EXPECT_FALSE(controller->LatestOutcome());
    controller->TurnStationOn();
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(controller->LatestOutcome()) << "a new session starts with none";
}

} // namespace
