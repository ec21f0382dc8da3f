// The main window on the libusb backend, told of plug-ins by the real
// hotplug watcher through its socket notifiers, all over the stand-in
// libusb (tests/usbstandin).

#include "app/TProgram.h"
#include "device/backends/LibUsbBackend.h"
#include "tests/usbstandin/FamilyChip.h"
#include "tests/usbstandin/StandInUsb.h"
#include "ui/TfrmMain.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <memory>
#include <string>

class THotplugNotifierTest : public QObject {
    Q_OBJECT

private:
    static void ClearTransfers() {
        for (StandInUsb::Device& d : StandInUsb::Devices())
            d.Transfers.clear();
    }
    static QList<std::size_t> TransferCounts() {
        QList<std::size_t> counts;
        for (const StandInUsb::Device& d : StandInUsb::Devices())
            counts << d.Transfers.size();
        return counts;
    }

private slots:
    void init() { StandInUsb::Reset(); }

    void cleanup() {
        QCOMPARE(StandInUsb::OpenHandles(), 0);
        QCOMPARE(StandInUsb::HotplugCallbacks(), 0);
        QCOMPARE(StandInUsb::OpenContexts(), 0);
        QCOMPARE(StandInUsb::DeviceReferences(), 0);
        StandInUsb::Reset();
    }

    // A chip plugged in is listed after the quiet time, with the 64 reads
    // of its own EEPROM and none of the chips that stayed, and leaves the
    // list when unplugged; the chosen row stays with its device.
    void PluggedChipIsListedWithOneReadOfItsOwn() {
        QTemporaryDir root;
        QVERIFY(root.isValid() && QDir(root.path()).mkpath("sys") &&
                QDir(root.path()).mkpath("proc"));
        StandInUsb::Devices().push_back(FamilyChip(2, 0xE378, "Korvel A"));
        // Another maker's FT232R, on the chip's default ids.
        StandInUsb::Devices().push_back(FamilyChip(3, 0x6001, "FT232R USB UART"));
        std::string error;
        std::unique_ptr<LibUsbBackend> usb = LibUsbBackend::Start(
            error, {(root.path() + "/sys").toStdString(), (root.path() + "/proc").toStdString()});
        QVERIFY2(usb != nullptr, error.c_str());
        {
            // Composed as start-up does, its listener to libusb's hotplug
            // events with it.
            TProgram program(*usb, {});
            program.Controller().SetQuietMs(50);
            QVERIFY(program.ListensForChanges());
            TfrmMain& window = program.MainWindow();
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto* list = window.findChild<QTreeView*>(QStringLiteral("lvDevices"));
            auto* count = window.findChild<QLabel*>(QStringLiteral("pnlStatus0"));
            QVERIFY(list != nullptr && count != nullptr);
            // The first scan runs on the window's worker; the stand-in's
            // bus is changed only once it is idle.
            QTRY_VERIFY(!window.Busy());
            QCOMPARE(list->model()->rowCount(), 1);

            ClearTransfers();
            StandInUsb::Plug(FamilyChip(1, 0xE3B0, "Korvel B", "KV000456"));
            QTRY_VERIFY(list->model()->rowCount() == 2 && !window.Busy());
            QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Korvel B"));
            const QModelIndexList selected = list->selectionModel()->selectedRows();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected[0].data().toString(), QStringLiteral("Korvel A"));
            QCOMPARE(count->text(), QStringLiteral("Устройств: 3"));
            QCOMPARE(TransferCounts(), (QList<std::size_t>{0, 0, 64}));

            ClearTransfers();
            StandInUsb::Unplug(2);
            QTRY_VERIFY(list->model()->rowCount() == 1 && !window.Busy());
            QCOMPARE(count->text(), QStringLiteral("Устройств: 2"));
            QCOMPARE(TransferCounts(), (QList<std::size_t>{0, 0}));
            for (const StandInUsb::Device& d : StandInUsb::Devices())
                QCOMPARE(d.Disturbances + d.Resets, 0);
        }
        usb.reset();
    }
};

QTEST_MAIN(THotplugNotifierTest)
#include "THotplugNotifierTest.moc"
