#include "tests/ui/GuiThread.h"
#include "tests/ui/MainWindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <string>
#include <vector>

// F9 on one row: the device rewritten and read back, the one message of a
// failure, and the rows F9 leaves alone.
class TfrmMainRewriteTest : public MainWindowFixture {
    Q_OBJECT

private slots:
    void F9RewritesTheFocusedDevice() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Foreign());
        bus.Add(Family(0xE3B0, "Korvel K-Adapter", "ABCDEFGH"));
        Create();
        Show();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(IndexOf(CurrentRow()), 2);

        // Which cursor each device open of the rewrite and of the refresh
        // after it runs under.
        std::vector<bool> hourglass;
        bus.SetOpenHook([&](SimulatedBus&, int) { hourglass.push_back(HourglassShows()); });
        const std::size_t before = bus.Calls().size();
        const auto untouchedPower = bus.Config(0).Data.MaxPower;
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);

        QVERIFY(closer.Seen.empty());
        QCOMPARE(bus.Programmed().size(), std::size_t{1});
        // The chip has no room for the ID code: it is checked in what was handed over.
        QCOMPARE(bus.Programmed()[0].ManufacturerId, std::string(ManufacturerIdCode));
        const DeviceConfig rewritten = bus.Config(2);
        QCOMPARE(rewritten.SerialNumber, std::string("ABCDEFGH"));
        QCOMPARE(int(rewritten.Data.MaxPower), 250);
        QCOMPARE(int(bus.Config(0).Data.MaxPower), int(untouchedPower));
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));

        // Rewrite, its port cycled on the read-back's handle; one look that
        // finds the device back and reads it alone; then a scan that reads
        // none of the devices nobody touched.
        const QStringList calls = CallsSince(before);
        const QStringList rewrite = {"FT_Open",          "FT_EE_Read",    "FT_Close", "FT_Open",
                                     "FT_GetDeviceInfo", "FT_EE_Program", "FT_Close", "FT_Open",
                                     "FT_EE_Read",       "FT_CyclePort",  "FT_Close"};
        QCOMPARE(calls.mid(0, rewrite.size()), rewrite);
        QCOMPARE(calls.mid(rewrite.size()).count("FT_ListDevices"), 2);
        QCOMPARE(calls.mid(rewrite.size()).count("FT_EE_Read"), 1);
        QCOMPARE(CurrentRow(), 1);
        QVERIFY(SelectedRows().contains(CurrentRow()));
        QCOMPARE(window->focusWidget(), list);
        QCOMPARE(hourglass, std::vector<bool>(3 + 3 + 3, true));
        QVERIFY(QApplication::overrideCursor() == nullptr);

        // The outcome stays through later refreshes.
        Press(Qt::Key_F5);
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
    }

    void FailedRewriteShowsOneMessage_data() {
        QTest::addColumn<int>("failingStep");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rowsAfter");
        // A device that no longer opens stays listed, as held by another
        // program; one that no longer reads drops out of the refreshed list.
        QTest::newRow("open for reading") << 0 << QString(ProgramMessages::OpenForRead) << 1;
        QTest::newRow("read") << 1 << QString(ProgramMessages::Read) << 0;
        QTest::newRow("open for writing") << 2 << QString(ProgramMessages::OpenForWrite) << 1;
        QTest::newRow("write") << 3 << QString(ProgramMessages::WritePartly) << 1;
        QTest::newRow("write not kept") << 4 << QString(ProgramMessages::VerifyMismatch) << 1;
    }

    void FailedRewriteShowsOneMessage() {
        QFETCH(int, failingStep);
        QFETCH(QString, message);
        QFETCH(int, rowsAfter);
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        Create();
        Show();
        QCOMPARE(RowCount(), 1);

        // Whether the hourglass shows at each open, the rewrite's and then
        // the refresh's after the message.
        std::vector<bool> hourglass;
        bus.SetOpenHook([&](SimulatedBus& b, int openNumber) {
            hourglass.push_back(HourglassShows());
            // The rewrite's read is the first open from here, and its
            // write the second.
            if (failingStep == 2 && openNumber == 2)
                b.Device(0).OpenStatus = FT_DEVICE_NOT_OPENED;
        });
        SimulatedDevice& device = bus.Device(0);
        switch (failingStep) {
        case 0:
            device.OpenStatus = FT_DEVICE_NOT_OPENED;
            break;
        case 1:
            device.ReadStatus = FT_EEPROM_READ_FAILED;
            break;
        case 2: // at the write's open, above
            break;
        case 3:
            device.ProgramStatus = FT_EEPROM_WRITE_FAILED;
            break;
        case 4:
            device.KeepsWrites = false;
            break;
        }
        const std::size_t before = bus.Calls().size();
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);

        QCOMPARE(closer.Seen.size(), std::size_t{1});
        const SeenBox& box = closer.Seen.front();
        QVERIFY(box.IsMessageBox);
        QCOMPARE(box.Text, message);
        QCOMPARE(box.Title, QApplication::applicationName());
        QCOMPARE(box.Icon, QMessageBox::NoIcon);
        QCOMPARE(box.ButtonCount, 1);
        QVERIFY(box.HasOk);
        QCOMPARE(box.Parent, window);
        // The message waits for the user: the arrow, not the hourglass.
        QVERIFY(!box.Hourglass);
        QVERIFY(hourglass.size() >= 2);
        QCOMPARE(hourglass, std::vector<bool>(hourglass.size(), true));
        QCOMPARE(panel1->text(), QStringLiteral("ОШИБКА перепрошивки"));
        QCOMPARE(CallsSince(before).count("FT_ListDevices"), 1);
        QCOMPARE(RowCount(), rowsAfter);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 1"));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void FailedCountAfterRewriteComesAfterTheOutcome() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Family(0xE37D, "Korvel K-Port USB"));
        Create();
        Show();
        // The rewrite opens the device three times and the look for it after
        // its port cycle opens both devices: the refresh after that is the
        // first to count the devices again.
        bus.SetOpenHook([](SimulatedBus& b, int openNumber) {
            if (openNumber == 5)
                b.SetListStatus(FT_IO_ERROR);
        });
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);

        QCOMPARE(bus.Programmed().size(), std::size_t{1});
        QCOMPARE(closer.Seen.size(), std::size_t{1});
        QCOMPARE(closer.Seen.front().Text, CountWarningText);
        QCOMPARE(closer.Seen.front().Panel1, QStringLiteral("Перепрошито успешно"));
        QVERIFY(!closer.Seen.front().Hourglass);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(RowCount(), 2);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 2"));
    }

    // After the rewrite the device's port is cycled and the device awaited:
    // its row reads "Переподключается…" meanwhile.  Back and in order, it
    // stays chosen at its new address with no message; otherwise one
    // message after the wait says what to do, and the row shows the state
    // the device is in.
    void AfterTheRewriteTheDeviceComesBack_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("stateAfter");
        const QString ok = QStringLiteral("Перепрошито успешно");
        QTest::newRow("back and in order") << 0 << QString() << ok << QStringLiteral("В норме");
        QTest::newRow("back with its old settings")
            << 1 << QString(ReturnTexts::OldSettings) << QStringLiteral("ОШИБКА перепрошивки")
            << QStringLiteral("Ошибка перепрошивки");
        QTest::newRow("never back") << 2 << QString(ReturnTexts::NotBack) << ok << QString();
        QTest::newRow("no port cycle") << 3 << QString(ReturnTexts::NotApplied) << ok
                                       << QStringLiteral("Требует переподключения");
    }

    void AfterTheRewriteTheDeviceComesBack() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, status);
        QFETCH(QString, stateAfter);
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Family(0xE3B0, "Korvel K-Adapter", "ABCDEFGH"));
        SimulatedDevice& device = bus.Device(1);
        device.AwayForCounts = 1;
        device.KeepsWritesAcrossReset = kind != 1;
        device.ReturnsAfterCycle = kind != 2;
        if (kind == 3)
            device.CycleStatus = FT_NOT_SUPPORTED;
        Create();
        window->Controller().SetReturnWaitMs(20 * RefreshMs);
        Show();
        QTest::keyClick(list, Qt::Key_Down);
        QStringList statesWhileAway;
        bus.SetOpenHook([&](SimulatedBus&, int) {
            OnGuiThread([&] {
                if (RowCount() > 1)
                    statesWhileAway << Cell(1, 2);
            });
        });
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);
        // The device's leaving may bring a refresh after the rewrite's end.
        BusAtRest().SetOpenHook(nullptr);

        QCOMPARE(panel1->text(), status);
        if (message.isEmpty()) {
            QVERIFY(closer.Seen.empty());
        } else {
            QCOMPARE(closer.Seen.size(), std::size_t{1});
            QCOMPARE(closer.Seen.front().Text, message);
            QCOMPARE(closer.Seen.front().Panel1, status);
        }
        if (kind != 3)
            QVERIFY(statesWhileAway.contains(QStringLiteral("Переподключается…")));
        if (stateAfter.isEmpty()) {
            QCOMPARE(RowCount(), 1);
            QVERIFY(SelectedRows().isEmpty());
            return;
        }
        QCOMPARE(RowCount(), 2);
        QCOMPARE(Cell(1, 2), stateAfter);
        if (kind == 0) {
            QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Adapter"));
            QCOMPARE(Cell(CurrentRow(), 3), QString::fromStdString(bus.Device(1).SerialPort));
        }
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void RewriteNeedsAFocusedRow_data() {
        QTest::addColumn<bool>("foreignAttached");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no device") << false << QStringLiteral("Устройств: 0") << false;
        // Counted but not listed: enabled, yet there is no row to rewrite.
        QTest::newRow("only another maker's") << true << QStringLiteral("Устройств: 1") << true;
    }

    void RewriteNeedsAFocusedRow() {
        QFETCH(bool, foreignAttached);
        QFETCH(QString, count);
        QFETCH(bool, enabled);
        if (foreignAttached)
            bus.Add(Foreign());
        Create();
        Show();

        QCOMPARE(RowCount(), 0);
        QCOMPARE(panel0->text(), count);
        QCOMPARE(Action("actReburnDevice")->isEnabled(), enabled);
        auto* button = window->findChild<QToolButton*>(QStringLiteral("tbtBurn"));
        QVERIFY(button != nullptr);
        QCOMPARE(button->isEnabled(), enabled);
        auto* menu = window->findChild<QMenu*>(QStringLiteral("miDevices"));
        QVERIFY(menu != nullptr && menu->actions().contains(Action("actReburnDevice")));

        F9DoesNothing();
    }

    void RewriteRefusesADeviceOtherThanTheRows() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "ABCDEFGH"));
        Create();
        Show();
        const QString listedSerial = Cell(0, 1);
        // Replugged since the scan: another family device at the row's index.
        bus.Remove(0);
        bus.Add(Family(0xE378, "Korvel K-Link USB", "ABCDEFGX"));
        const Ft232rImage before = bus.Device(0).Eeprom;
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);

        QCOMPARE(closer.Seen.size(), std::size_t{1});
        QCOMPARE(closer.Seen.front().Text, QString(ProgramMessages::StaleList));
        QVERIFY(bus.Programmed().empty());
        QVERIFY(bus.Device(0).Eeprom == before);
        QCOMPARE(panel1->text(), QStringLiteral("ОШИБКА перепрошивки"));
        // The refresh after it lists the device now attached.
        QVERIFY(Cell(0, 1) != listedSerial);
    }

    void F9NeedsASelectedRow() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        Create();
        Show();
        // A click on the list's empty space clears the selection; the row
        // keeps the focus.
        QWidget* viewport = list->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(10, viewport->height() - 5));
        QVERIFY(CurrentRow() >= 0);
        QVERIFY(!SelectedRows().contains(CurrentRow()));

        F9DoesNothing();
        // Once a row is chosen, the word to choose one goes.
        Choose(0);
        QCOMPARE(window->sbrStatus->currentMessage(), QString());
    }

    // While the rewritten device is away after its port cycle, the window
    // keeps answering: a screen reader reads the row under way and presses
    // "Обновить список".  The refresh waits for the device, which comes
    // back to its own row, still chosen; the other rows are left as they
    // were, and the refresh runs once, after the rewrite's own.
    void ARefreshDuringTheWaitWaitsForTheDevice() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "ABCDEFG1"));
        bus.Add(Family(0xE3B0, "Korvel K-Adapter", "ABCDEFG2"));
        bus.Add(Family(0xE37D, "Korvel K-Port USB", "ABCDEFG3"));
        bus.Device(1).AwayForCounts = 3;
        Create();
        Show();
        QTest::keyClick(list, Qt::Key_Down);
        const QStringList othersBefore = {Rows()[0], Rows()[2]};

        QString readWhileAway;
        std::size_t scansBeforeBack = 0;
        bool pressed = false;
        bus.SetOpenHook([&](SimulatedBus& b, int) {
            if (pressed || b.Away() != 1)
                return;
            pressed = true;
            scansBeforeBack = b.Calls().size();
            OnGuiThread([&] {
                QAccessibleInterface* row =
                    QAccessible::queryAccessibleInterface(list)->child(1 * 4 + 2 + 4);
                readWhileAway = row != nullptr ? row->text(QAccessible::Name) : QString();
                auto* button = window->findChild<QToolButton*>(QStringLiteral("tbtRefresh"));
                QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
                    QAccessibleActionInterface::pressAction());
            });
        });
        ModalCloser closer(panel1);
        const std::size_t before = bus.Calls().size();
        Press(Qt::Key_F9);

        QVERIFY(pressed);
        QCOMPARE(readWhileAway, QStringLiteral("Переподключается…"));
        QVERIFY(closer.Seen.empty());
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
        QCOMPARE(Rows().size(), 3);
        QCOMPARE((QStringList{Rows()[0], Rows()[2]}), othersBefore);
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Adapter"));
        QCOMPARE(Cell(1, 2), QStringLiteral("В норме"));
        // The look that found it back, then the rewrite's refresh, which
        // took in the one pressed: no scan of the bus while it was away.
        QVERIFY(scansBeforeBack > before);
        QCOMPARE(Scans(before), 3 + 1);
    }
};

QTEST_MAIN(TfrmMainRewriteTest)
#include "TfrmMainRewriteTest.moc"
