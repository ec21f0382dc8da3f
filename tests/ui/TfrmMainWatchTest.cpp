#include "tests/ui/MainWindowFixture.h"

#include <QAbstractButton>
#include <QTimer>
#include <QtTest>

#include <thread>

// The list following the bus on its own: devices plugged in and out, the
// chosen row kept with its device, and when the refresh after them runs.
class TfrmMainWatchTest : public MainWindowFixture {
    Q_OBJECT

private slots:
    // A device plugged in or out is listed or dropped after one refresh,
    // which reads only the new device; the chosen row stays with its
    // device, wherever its index moved, and is dropped when it leaves.
    void PlugAndUnplugFollowTheBus() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Foreign());
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Link USB"));

        std::size_t before = bus.Calls().size();
        // At a lower place than the chosen device, whose index moves up.
        bus.Plug(0, Family(0xE3B0, "Korvel K-Adapter"));
        QCOMPARE(Scans(before), 0);
        QTRY_COMPARE(RowCount(), 2);
        QCOMPARE(Scans(before), 1);
        QCOMPARE(CallsSince(before).count("FT_EE_Read"), 1);
        QCOMPARE(Descriptions(), (QStringList{"Korvel K-Adapter", "Korvel K-Link USB"}));
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Link USB"));
        QCOMPARE(IndexOf(CurrentRow()), 1);
        QCOMPARE(window->focusWidget(), list);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 3"));

        // A burst of events: one refresh, once the bus is quiet.
        before = bus.Calls().size();
        bus.Plug(3, Family(0xE37D, "Korvel K-Port USB"));
        bus.Unplug(0);
        bus.Plug(0, Family(0xE37C, "Korvel K-Term USB"));
        QTRY_COMPARE(Descriptions(),
                     (QStringList{"Korvel K-Term USB", "Korvel K-Link USB", "Korvel K-Port USB"}));
        QTest::qWait(5 * RefreshMs);
        QCOMPARE(Scans(before), 1);
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Link USB"));
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 4"));

        // The chosen device leaves: no row is chosen for the user.
        bus.Unplug(1);
        QTRY_COMPARE(RowCount(), 2);
        QVERIFY(SelectedRows().isEmpty());
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 3"));
        F9DoesNothing();
        // The one device plugged in next, into a list with nothing
        // selected, is the one the user means; two at once are not.
        bus.Plug(3, Family(0xE3B1, "Korvel K-Bridge USB"));
        QTRY_COMPARE(RowCount(), 3);
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Bridge USB"));
        list->clearSelection();
        bus.Plug(4, Family(0xE3B2, "Korvel K-Hub USB", "87654321"));
        bus.Plug(5, Family(0xE3B3, "Korvel K-Link Pro", "11223344"));
        QTRY_COMPARE(RowCount(), 5);
        QVERIFY(SelectedRows().isEmpty());
        F9DoesNothing();

        // Until the user picks one; F5 keeps it and reads every device.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Port USB"));
        before = bus.Calls().size();
        Press(Qt::Key_F5);
        QCOMPARE(CallsSince(before).count("FT_EE_Read"), 6);
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Port USB"));
    }

    // Two devices carrying one identity: the row chosen stays the one at its
    // place through a refresh, F9 then rewrites that device and no other;
    // without places to tell them apart, no row is chosen for the user.
    void TwinsKeepTheChosenRow_data() {
        QTest::addColumn<bool>("placesKnown");
        QTest::newRow("places known") << true;
        QTest::newRow("no places") << false;
    }

    void TwinsKeepTheChosenRow() {
        QFETCH(bool, placesKnown);
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        Create(placesKnown);
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(CurrentRow(), 1);

        // A third device plugged in at the top: the twins move down a row.
        bus.Plug(0, Family(0xE3B0, "Korvel K-Adapter"));
        QTRY_COMPARE(RowCount(), 3);
        if (!placesKnown) {
            QVERIFY(SelectedRows().isEmpty());
            F9DoesNothing();
            return;
        }
        QCOMPARE(SelectedRows().size(), 1);
        QCOMPARE(CurrentRow(), 2);
        const Ft232rImage first = bus.Device(1).Eeprom;
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);
        QVERIFY(closer.Seen.empty());
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
        QVERIFY(bus.Device(1).Eeprom == first);
        QCOMPARE(bus.Config(2).Data.Cbus0, FT_232R_CBUS_TXLED);
        QCOMPARE(CurrentRow(), 2);
    }

    // A device that keeps dropping off and coming back (a bad cable) never
    // lets the bus be quiet; the list is refreshed all the same, within the
    // longest wait of the first event, so a device plugged in for good shows.
    void AFlappingDeviceDelaysTheRefreshBoundedly() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        window->Controller().SetLongestQuietWaitMs(6 * RefreshMs);
        Show();

        // The flapping goes on while refreshes run, so it is done on the
        // worker, in its turn between them.
        QTimer flapping;
        bool attached = true;
        connect(&flapping, &QTimer::timeout, [&] {
            window->Controller().RunOnWorker([this, unplug = attached] {
                if (unplug)
                    bus.Unplug(0);
                else
                    bus.Plug(0, Family(0xE378, "Korvel K-Link USB"));
            });
            attached = !attached;
        });
        flapping.start(RefreshMs / 2);
        bus.Plug(bus.Size(), Family(0xE3B0, "Korvel K-Adapter"));
        QTRY_VERIFY_WITH_TIMEOUT(Descriptions().contains(QStringLiteral("Korvel K-Adapter")),
                                 60 * RefreshMs);
        QVERIFY(flapping.isActive());
        flapping.stop();

        // A short burst still gives one refresh.  The refresh the timers
        // started, and the last flaps, are over before the test touches
        // the bus again.
        QTRY_VERIFY(!window->Controller().BusChangePending());
        const std::size_t before = BusAtRest().Calls().size();
        bus.Plug(bus.Size(), Family(0xE37D, "Korvel K-Port USB"));
        bus.Unplug(bus.Size() - 1);
        bus.Plug(bus.Size(), Family(0xE37D, "Korvel K-Port USB"));
        QTRY_VERIFY(Descriptions().contains(QStringLiteral("Korvel K-Port USB")));
        QTest::qWait(8 * RefreshMs);
        BusAtRest();
        QCOMPARE(Scans(before), 1);
    }

    // The technician's day: plug in, rewrite, unplug, next.  With nothing
    // else listed, the device plugged in is the one chosen.
    void TheDevicePluggedIntoAnEmptyListIsChosen() {
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        // The rewrite's port cycle brings a refresh of its own, which may
        // still be reading the bus when the test plugs or unplugs a device.
        for (const char* description : {"Korvel K-Link USB", "Korvel K-Adapter"}) {
            BusAtRest().Plug(0, Family(0xE378, description));
            QTRY_COMPARE(RowCount(), 1);
            QCOMPARE(SelectedDescription(), QString::fromLatin1(description));
            ModalCloser closer(panel1);
            Press(Qt::Key_F9);
            QVERIFY(closer.Seen.empty());
            QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
            QCOMPARE(SelectedDescription(), QString::fromLatin1(description));
            BusAtRest().Unplug(0);
            QTRY_COMPARE(RowCount(), 0);
            QCOMPARE(panel0->text(), QStringLiteral("Устройств: 0"));
        }
    }

    // A backend may tell of a change on a batch's thread, a watcher on one
    // of its own: the refresh follows on the GUI thread all the same.
    void AChangeToldOnAnotherThreadRefreshesTheList() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        const std::size_t before = bus.Calls().size();
        bus.Add(Family(0xE3B0, "Korvel K-Adapter"));
        std::thread([this] { window->Controller().DevicesMayHaveChanged(); }).join();
        QTRY_COMPARE(RowCount(), 2);
        QCOMPARE(Scans(before), 1);
    }

    void NoRefreshRunsDuringARewrite_data() {
        QTest::addColumn<bool>("countFailsAfter");
        // The rewrite's own refresh, after its message, lists the new device.
        QTest::newRow("failure message") << false;
        // The count warning is the refresh's own message; the refresh that
        // came due meanwhile runs after it.
        QTest::newRow("count warning after the rewrite") << true;
    }

    void NoRefreshRunsDuringARewrite() {
        QFETCH(bool, countFailsAfter);
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Family(0xE3B0, "Korvel K-Adapter"));
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        QTest::keyClick(list, Qt::Key_Down);
        if (countFailsAfter) {
            // The rewrite opens the device three times and the look for it
            // after its port cycle opens both devices: the refresh after that
            // is the first to count the devices again.
            bus.SetOpenHook([](SimulatedBus& b, int openNumber) {
                if (openNumber == 5)
                    b.SetListStatus(FT_IO_ERROR);
            });
        } else {
            bus.Device(1).ProgramStatus = FT_EEPROM_WRITE_FAILED;
        }

        int scansWhileOpen = -1;
        QString message;
        OnFirstModal handler([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            message = box->text();
            bus.SetListStatus(FT_OK);
            const std::size_t before = bus.Calls().size();
            bus.Plug(2, Family(0xE37D, "Korvel K-Port USB"));
            QTest::qWait(5 * RefreshMs);
            scansWhileOpen = Scans(before);
            box->button(QMessageBox::Ok)->click();
        });
        Press(Qt::Key_F9);

        QVERIFY(handler.Handled());
        QCOMPARE(message,
                 countFailsAfter ? CountWarningText : QString(ProgramMessages::WritePartly));
        QCOMPARE(scansWhileOpen, 0);
        QTRY_COMPARE(RowCount(), 3);
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Adapter"));
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 3"));
    }

    // A device plugged in during a scan, ahead of the devices still to be
    // opened, moves them up an index: the scan meets one of them twice and
    // never reaches the last.  The list shows each device once, and one more
    // refresh, with no event from a watcher, lists the one missed.
    void ADeviceMetTwiceInAScanBringsOneMoreRefresh() {
        bus.Add(Family(0xE378, "Korvel A", "AAAAAAAA"));
        bus.Add(Family(0xE378, "Korvel B", "BBBBBBBB"));
        bus.Add(Family(0xE378, "Korvel C", "CCCCCCCC"));
        Create();
        Show();
        QCOMPARE(RowCount(), 3);

        bus.SetOpenHook([](SimulatedBus& b, int openNumber) {
            if (openNumber == 2) // unseen: no watcher hears of it
                b.Insert(0, Family(0xE37D, "Korvel New", "NNNNNNNN"));
        });
        const std::size_t before = bus.Calls().size();
        Press(Qt::Key_F5);
        QCOMPARE(Descriptions(), (QStringList{"Korvel New", "Korvel A", "Korvel B", "Korvel C"}));
        QCOMPARE(Scans(before), 2);
        QTest::qWait(5 * RefreshMs);
        QCOMPARE(Scans(before), 2); // one more, not a refresh after every refresh
    }
};

QTEST_MAIN(TfrmMainWatchTest)
#include "TfrmMainWatchTest.moc"
