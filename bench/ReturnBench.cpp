// How soon a device cycled after its rewrite reads "В норме" once it is
// back: the real window and F9 on the simulated bus (Qt's offscreen
// platform), among other family devices.  The device is expected, so the
// window reads it as soon as it knows it is back, without the quiet time a
// plug-in waits for.  Timed from the moment the bus tells the window that
// the device is back to the moment its row reads "В норме", for a device
//   - back within the cycle, before the window waits (as the demo's are);
//   - back at a count of the bus's devices, which the window's own look
//     makes half a second after the cycle;
//   - back at a moment of its own between the window's looks, told to the
//     window, as a device watcher tells it on real hardware.
// The bus is touched only on the window's worker, as the window's own
// device calls are.
//
//   return_bench [--short] [rounds]   (bench/BenchRun.h)

#include "bench/BenchClock.h"
#include "bench/BenchProgram.h"
#include "bench/BenchRun.h"
#include "device/account/RowState.h"
#include "device/backends/DemoBus.h"
#include "device/backends/SimulatedBus.h"
#include "device/texts/CoreTexts.h"
#include "ui/TDeviceListModel.h"
#include "ui/TfrmMain.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using BenchClock::Clock;
using BenchClock::Median;
using BenchClock::MsBetween;
constexpr int FamilyDevices = 8;
constexpr int Chosen = 3;
// When the device of the third case comes back, after the cycle.
constexpr int OwnMomentMs = 200;

SimulatedDevice Production(int n) {
    return MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB",
                               "KV00012" + std::to_string(n));
}

enum class Way { WithinCycle, AtWindowsLook, OwnMoment };

// Passes the bus's word on to the window and notes when the chosen device
// came back: the first word once nothing is away any more.  The bus speaks
// on the window's worker.
class ReturnWatch : public DeviceChangeSink {
public:
    ReturnWatch(SimulatedBus& bus, TfrmMain& window) : bus_(bus), window_(window) {}
    void DevicesMayHaveChanged() override {
        if (awaiting_ && bus_.Away() == 0 && !Back) {
            Back = Clock::now();
        } else if (awaiting_ && bus_.Away() > 0 && way_ == Way::OwnMoment) {
            // It comes back at a moment of its own, and a watcher tells the
            // window, whose look then finds it.  The worker waits between
            // its looks by then, and the word wakes it through its lock, so
            // it sees the change.
            QMetaObject::invokeMethod(
                &window_,
                [this] {
                    QTimer::singleShot(OwnMomentMs, &window_, [this] {
                        device_->ReturnsAfterCycle = true;
                        window_.Controller().DevicesMayHaveChanged();
                    });
                },
                Qt::QueuedConnection);
        }
        window_.Controller().DevicesMayHaveChanged();
    }
    void Await(Way way, SimulatedDevice& device) {
        device_ = &device;
        way_ = way;
        awaiting_ = true;
        Back.reset();
    }
    void Stop() { awaiting_ = false; }
    std::optional<Clock::time_point> Back;

private:
    SimulatedBus& bus_;
    TfrmMain& window_;
    Way way_ = Way::WithinCycle;
    SimulatedDevice* device_ = nullptr;
    bool awaiting_ = false;
};

// Runs the window until its controller has nothing under way or waiting
// and, with `quiet`, no quiet time runs that would bring a refresh; false
// after 30 s.
bool Settle(TfrmMain& window, bool quiet = true) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (window.Busy() || (quiet && window.Controller().BusChangePending())) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    const BenchRun run = BenchRun::Parse(argc, argv, 5);
    const int rounds = run.Rounds;
    // The offscreen platform's warnings would break up the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication application(argc, argv);

    SimulatedBus bus;
    for (int n = 0; n < FamilyDevices; ++n)
        bus.Add(Production(n));
    int status = 0;
    {
        TProgram program(bus, BenchParts());
        TfrmMain& window = program.MainWindow();
        ReturnWatch watch(bus, window);
        bus.SetChangeSink(&watch);
        window.show();
        auto* list = window.findChild<QTreeView*>(QStringLiteral("lvDevices"));
        auto* outcome = window.findChild<QLabel*>(QStringLiteral("pnlStatus1"));
        if (!Settle(window) || list == nullptr || outcome == nullptr ||
            list->model()->rowCount() != FamilyDevices) {
            std::fprintf(stderr, "the first scan did not list the devices\n");
            return 1;
        }
        const int inOrder = static_cast<int>(RowState::Kind::InOrder);
        const int reconnecting = static_cast<int>(RowState::Kind::Reconnecting);

        // When the chosen row first reads "В норме" after it read
        // "Переподключается…", as the core tells the row's state.
        bool sawReconnecting = false;
        std::optional<Clock::time_point> inOrderAt;
        QObject::connect(list->model(), &QAbstractItemModel::dataChanged, [&] {
            if (list->model()->rowCount() <= Chosen)
                return;
            const int state =
                list->model()->index(Chosen, 0).data(TDeviceListModel::RowKindRole).toInt();
            if (state == reconnecting)
                sawReconnecting = true;
            else if (sawReconnecting && !inOrderAt && state == inOrder)
                inOrderAt = Clock::now();
        });
        // A message after the rewrite would mean it did not come back in
        // order: noted and closed, so that the run ends.
        QTimer closer;
        bool messageSeen = false;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                std::fprintf(stderr, "message: %s\n", box->text().toUtf8().constData());
                messageSeen = true;
                box->close();
            }
        });
        closer.start(50);

        const Way ways[] = {Way::WithinCycle, Way::AtWindowsLook, Way::OwnMoment};
        std::vector<double> times[3];
        std::vector<double> wholeF9[3];
        for (int w = 0; w < 3 && status == 0; ++w) {
            for (int round = 0; round < rounds && status == 0; ++round) {
                // The chosen device as it left production, listed so.
                SimulatedDevice* device = nullptr;
                window.Controller().RunOnWorker([&, way = ways[w]] {
                    device = &bus.Device(Chosen);
                    device->Eeprom = Production(Chosen).Eeprom;
                    device->Running = device->Eeprom;
                    // Back within the cycle; at the window's look half a second
                    // after the cycle (its first is at once, and the word of the
                    // device leaving brings a second one at once); or only when
                    // it comes back by itself.
                    device->AwayForCounts = way == Way::WithinCycle ? 0 : 3;
                    device->ReturnsAfterCycle = way != Way::OwnMoment;
                });
                window.actRefresh->trigger();
                if (!Settle(window)) {
                    status = 2;
                    break;
                }
                list->setCurrentIndex(list->model()->index(Chosen, 0));

                sawReconnecting = false;
                inOrderAt.reset();
                watch.Await(ways[w], *device);
                const auto start = Clock::now();
                window.actReburnDevice->trigger();
                // F9 is done once the refresh after it is; the one the bus's
                // words bring after the quiet time runs before the next round.
                bool settled = Settle(window, false);
                const auto end = Clock::now();
                settled = settled && Settle(window);
                watch.Stop();
                if (!settled || !watch.Back || !inOrderAt || messageSeen ||
                    outcome->text() != QStringLiteral("Перепрошито успешно") ||
                    !list->selectionModel()->isRowSelected(Chosen)) {
                    std::fprintf(stderr, "the device did not come back in order\n");
                    status = 2;
                    break;
                }
                times[w].push_back(MsBetween(*watch.Back, *inOrderAt));
                wholeF9[w].push_back(MsBetween(start, end));
            }
        }
        bus.SetChangeSink(nullptr);
        if (status != 0)
            return status;

        std::printf("\nA device back from its port cycle, the window on the simulated bus with "
                    "%d family devices (median of %d):\n",
                    FamilyDevices, rounds);
        std::printf("  %-52s %14s %12s\n", "the device came back", "back to В норме", "whole F9");
        const char* names[] = {"within the cycle, before the window waits",
                               "at the window's look 500 ms after the cycle",
                               "200 ms after the cycle, told to the window"};
        for (int w = 0; w < 3; ++w)
            std::printf("  %-52s %11.1f ms %9.1f ms\n", names[w], Median(times[w]),
                        Median(wholeF9[w]));
    }
    if (run.Short)
        std::fputs(BenchRun::ShortNote, stdout);
    return 0;
}
