// The main list's model over the device account, without a window: rows
// kept by device id across scans, read through roles.
#include "ui/TDeviceListModel.h"
#include "device/account/DeviceAccount.h"
#include "device/account/RowState.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QtTest>

#include <string>
#include <vector>

class TDeviceListModelTest : public QObject {
    Q_OBJECT

private:
    static DeviceEntry Device(const std::string& serial, std::int32_t index) {
        DeviceEntry device;
        device.Description = "Korvel " + serial;
        device.SerialNumber = serial;
        device.SerialText = serial;
        device.VendorId = 0x0403;
        device.ProductId = 0xE378;
        device.DeviceIndex = index;
        device.Place = DevicePlace::InSocket("1-" + std::to_string(index + 1),
                                             static_cast<std::uint32_t>(index + 10));
        return device;
    }
    static ScanResult Scan(const std::vector<DeviceEntry>& entries) {
        ScanResult scan;
        scan.Success = true;
        scan.DeviceCount = static_cast<std::uint32_t>(entries.size());
        scan.Entries = entries;
        return scan;
    }
    static QStringList Serials(const TDeviceListModel& model) {
        QStringList serials;
        for (int row = 0; row < model.rowCount(); ++row)
            serials << model.index(row, TDeviceListModel::SerialColumn).data().toString();
        return serials;
    }

private slots:
    // Scans that add, remove and reorder devices: the model stays sound
    // throughout (QAbstractItemModelTester), each device keeps its row, and
    // the selection and the current row stay with their devices.
    void RowsFollowTheAccountByDeviceId() {
        DeviceAccount account;
        TDeviceListModel model(account);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QItemSelectionModel selection(&model);
        const DeviceEntry a = Device("AAAAAAAA", 0), b = Device("BBBBBBBB", 1),
                          c = Device("CCCCCCCC", 2), d = Device("DDDDDDDD", 3);
        account.Listed(Scan({a, b, c}));
        model.Sync();
        QCOMPARE(Serials(model), (QStringList{"AAAAAAAA", "BBBBBBBB", "CCCCCCCC"}));
        const DeviceId idB = model.IdAt(1);
        selection.setCurrentIndex(model.index(1, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

        // A leaves, D arrives, and C comes before B: one row goes, one is
        // moved, one is added; nothing else is made anew.
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        DeviceEntry c0 = c, b1 = b, d2 = d;
        c0.DeviceIndex = 0;
        b1.DeviceIndex = 1;
        d2.DeviceIndex = 2;
        account.Listed(Scan({c0, b1, d2}));
        model.Sync();
        QCOMPARE(Serials(model), (QStringList{"CCCCCCCC", "BBBBBBBB", "DDDDDDDD"}));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(model.IdAt(selection.currentIndex().row()), idB);
        QCOMPARE(selection.selectedRows().size(), 1);
        QCOMPARE(model.IdAt(selection.selectedRows()[0].row()), idB);
        QCOMPARE(model.IndexOf(idB).row(), 1);
        QVERIFY(!model.IndexOf(999).isValid());
    }

    // A scan that changes one device draws that row again, and only it;
    // what is under way for a device is told through the roles.
    void OnlyTheChangedRowIsDrawnAgain() {
        DeviceAccount account;
        TDeviceListModel model(account);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const DeviceEntry a = Device("AAAAAAAA", 0), b = Device("BBBBBBBB", 1);
        account.Listed(Scan({a, b}));
        model.Sync();
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        account.Listed(Scan({a, b}));
        model.Sync();
        QCOMPARE(changed.size(), 0);

        DeviceEntry later = b;
        later.State.Differences = {{"Потребляемый ток", "90 мА", "100 мА"}};
        account.Listed(Scan({a, later}));
        model.Sync();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        const QModelIndex row = model.index(1, 0);
        QCOMPARE(row.data(TDeviceListModel::RowKindRole).toInt(),
                 int(RowState::Kind::NeedsRewrite));
        QCOMPARE(row.data(TDeviceListModel::DeviceKindRole).toInt(), int(DeviceKind::NeedsRewrite));

        const DeviceId id = model.IdAt(1);
        account.SetActivity(id, DeviceActivity::Rewriting);
        model.DeviceChanged(id);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(row.data(TDeviceListModel::RowKindRole).toInt(), int(RowState::Kind::Rewriting));
        QCOMPARE(model.index(1, TDeviceListModel::StateColumn).data().toString(),
                 QStringLiteral("Перепрошивается…"));
        QVERIFY(!row.data(TDeviceListModel::FailureMarkRole).toBool());
        QCOMPARE(row.data(TDeviceListModel::DeviceIdRole).toULongLong(), id);
        // Told again with nothing new, it is not drawn again.
        model.DeviceChanged(id);
        QCOMPARE(changed.size(), 2);
    }
};

QTEST_MAIN(TDeviceListModelTest)
#include "TDeviceListModelTest.moc"
