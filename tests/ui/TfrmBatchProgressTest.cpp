#include "ui/TfrmBatchProgress.h"
#include "device/backends/DemoBus.h"
#include "device/rewrite/BatchRewrite.h"
#include "tests/ui/GuiThread.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

using Result = BatchOutcome::Result;

void AddThreeDevices(SimulatedBus& bus) {
    for (const char* name : {"Korvel A", "Korvel B", "Korvel \xC0"})
        bus.Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", name,
                                    std::string("KV0000") + name[7] + "1"));
}

// Runs the batch on a thread of its own, as the controller's worker does:
// each step is posted to the window on the GUI thread, the cancel asked on
// the batch's thread; the GUI thread handles its events until the batch has
// ended and its last step has reached the window.
class PostingSink : public BatchSink {
public:
    explicit PostingSink(TfrmBatchProgress& window) : window_(window) {}
    bool CancelRequested() override { return window_.CancelRequested(); }
    void DeviceStarting(std::size_t position, std::size_t count,
                        const DeviceEntry& device) override {
        QMetaObject::invokeMethod(
            &window_,
            [this, position, count, device] { window_.DeviceStarting(position, count, device); },
            Qt::QueuedConnection);
    }
    void DeviceDone(std::size_t position, std::size_t count, const BatchOutcome& outcome) override {
        QMetaObject::invokeMethod(
            &window_,
            [this, position, count, outcome] { window_.DeviceDone(position, count, outcome); },
            Qt::QueuedConnection);
    }

private:
    TfrmBatchProgress& window_;
};

BatchReport RunPosting(BatchRewrite& batch, TfrmBatchProgress& window) {
    PostingSink sink(window);
    BatchReport report;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        report = batch.Run(sink);
        QMetaObject::invokeMethod(
            &window, [&done] { done = true; }, Qt::QueuedConnection);
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return report;
}

} // namespace

class TfrmBatchProgressTest : public QObject {
    Q_OBJECT

private slots:
    // The batch runs the real core on the simulated bus, on its own thread
    // with the window as its sink; each device's first open notes what the
    // window shows then, looked at on the GUI thread.
    void showsEachDeviceUnderWayUnderTheHourglass() {
        SimulatedBus bus;
        AddThreeDevices(bus);
        const std::vector<DeviceEntry> listed = ScanDevices(bus).Entries;
        TfrmBatchProgress window;
        window.Start(listed.size());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(QApplication::activeModalWidget(), &window);

        QStringList seen;
        int opens = 0;
        bus.SetOpenHook([&](SimulatedBus&, int) {
            if (opens++ % 3 != 0) // each rewrite opens its device three times
                return;
            OnGuiThread([&] {
                const QCursor* cursor = QApplication::overrideCursor();
                seen << QStringLiteral("%1 | %2 | %3/%4 | %5")
                            .arg(window.lblCount->text(), window.lblDevice->text())
                            .arg(window.pbProgress->value())
                            .arg(window.pbProgress->maximum())
                            .arg(cursor != nullptr && cursor->shape() == Qt::WaitCursor
                                     ? "hourglass"
                                     : "arrow");
            });
        });
        BatchRewrite batch(bus, listed);
        const BatchReport report = RunPosting(batch, window);

        QCOMPARE(report.Count(Result::Rewritten), std::size_t{3});
        const QStringList expected = {
            QStringLiteral("1 из 3 | Korvel A (%1) | 0/3 | hourglass")
                .arg(listed[0].SerialText.c_str()),
            QStringLiteral("2 из 3 | Korvel B (%1) | 1/3 | hourglass")
                .arg(listed[1].SerialText.c_str()),
            QStringLiteral("3 из 3 | Korvel А (%1) | 2/3 | hourglass")
                .arg(listed[2].SerialText.c_str()),
        };
        QCOMPARE(seen, expected);
        QCOMPARE(window.pbProgress->value(), 3);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // A screen reader names the bar it reads the figures of.
        QCOMPARE(QAccessible::queryAccessibleInterface(window.pbProgress)->text(QAccessible::Name),
                 QStringLiteral("Ход перепрошивки"));
    }

    // However the user asks, during the first device: the window says at
    // once that the batch will stop, the device is finished, and the batch
    // stops before the second.  The window stays for its caller to hide.
    void aCancelStopsTheBatchBeforeTheNextDevice_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Отмена") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("closing the window") << "close";
    }
    void aCancelStopsTheBatchBeforeTheNextDevice() {
        QFETCH(QString, way);
        SimulatedBus bus;
        AddThreeDevices(bus);
        const std::vector<DeviceEntry> listed = ScanDevices(bus).Entries;
        TfrmBatchProgress window;
        window.Start(listed.size());
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Asked while the first device is held open, on the GUI thread; what
        // the window shows is looked at before it handles any more events.
        bool cancelEnabled = true;
        bool stoppingShown = false;
        bus.SetOpenHook([&](SimulatedBus&, int openNumber) {
            if (openNumber != 1)
                return;
            OnGuiThread([&] {
                if (way == "button")
                    QTest::mouseClick(window.btnCancel, Qt::LeftButton);
                else if (way == "escape")
                    QTest::keyClick(&window, Qt::Key_Escape);
                else
                    window.close();
                cancelEnabled = window.btnCancel->isEnabled();
                stoppingShown = window.lblStopping->isVisible();
            });
        });
        BatchRewrite batch(bus, listed);
        const BatchReport report = RunPosting(batch, window);

        QVERIFY(!cancelEnabled);
        QVERIFY(stoppingShown);
        QCOMPARE(window.lblStopping->text(),
                 QStringLiteral("Перепрошивка будет остановлена после текущего устройства"));
        QVERIFY(report.Cancelled);
        QCOMPARE(report.Count(Result::Rewritten), std::size_t{1});
        QCOMPARE(report.Count(Result::NotRun), std::size_t{2});
        QVERIFY(window.isVisible());
        QVERIFY(!window.btnCancel->isEnabled());
        QCOMPARE(bus.OpenHandles(), 0);
    }
};

QTEST_MAIN(TfrmBatchProgressTest)
#include "TfrmBatchProgressTest.moc"
