#include "tests/ui/GuiThread.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/TfrmBatchConfirm.h"
#include "ui/TfrmBatchProgress.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace {

// Counts the paint events the widget it filters gets.
class PaintCounter : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// F9 on several selected rows: the confirmation, the progress window, the
// report, and the refresh held back until the report is closed.
class TfrmMainBatchTest : public MainWindowFixture {
    Q_OBJECT

private slots:
    // Ctrl+A, F9, "Перепрошить": every listed device rewritten under the
    // hourglass, with the progress window up and no box in between; the
    // report, the status, then one refresh with the rows still selected.
    void CtrlAAndF9RewriteEverySelectedDevice() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "ABCDEFG1"));
        bus.Add(Foreign());
        bus.Add(Family(0xE3B0, "Korvel K-Adapter", "ABCDEFG2"));
        bus.Add(Family(0xE37D, "Korvel K-Port USB", "ABCDEFG3"));
        Create();
        Show();
        const QStringList listed = {
            Cell(0, 0) + " | " + Cell(0, 1),
            Cell(1, 0) + " | " + Cell(1, 1),
            Cell(2, 0) + " | " + Cell(2, 1),
        };
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(SelectedRows().size(), 3);

        // Each open: under the hourglass, and with the progress window up.
        // The batch's opens come on its own thread: the cursor and the
        // window are looked at on the GUI thread, during the open.
        QStringList opens;
        bus.SetOpenHook([&](SimulatedBus&, int) {
            OnGuiThread([&] {
                const bool progress =
                    qobject_cast<TfrmBatchProgress*>(QApplication::activeModalWidget()) != nullptr;
                opens << QStringLiteral("%1%2").arg(HourglassShows() ? "hourglass" : "arrow",
                                                    progress ? ", progress" : "");
            });
        });
        const std::size_t before = bus.Calls().size();
        int scansBeforeReport = -1;
        BatchUser user(true, bus, [&] { scansBeforeReport = Scans(before); });
        Press(Qt::Key_F9);

        QCOMPARE(user.Question, QStringLiteral("Перепрошить выбранные устройства (3)?"));
        QCOMPARE(user.Listed, listed);
        QCOMPARE(user.CallsAtConfirmation, before);
        QVERIFY(user.Boxes.isEmpty());
        QCOMPARE(user.Summary, QStringLiteral("Перепрошито: 3, с ошибкой: 0, из 3"));
        QStringList report;
        for (int i = 0; i < 3; ++i)
            report << QStringLiteral("✔ %1. %2 (%3): Перепрошито успешно")
                          .arg(i + 1)
                          .arg(Cell(i, 0), Cell(i, 1));
        QCOMPARE(user.Report, report);
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно: 3 из 3"));
        for (const std::size_t i : {0, 2, 3})
            QCOMPARE(int(bus.Config(i).Data.Cbus0), int(FT_232R_CBUS_TXLED));
        QCOMPARE(bus.Programmed().size(), std::size_t{3});

        // Each device is awaited back from its port cycle before the next is
        // started (one look each, which finds it back), and the two after a
        // cycle are found again first (one scan each); all before the
        // report.  Then the refresh's four opens, once the report is closed.
        QCOMPARE(scansBeforeReport, 3 + 2);
        QCOMPARE(Scans(before), 3 + 2 + 1);
        QCOMPARE(opens.mid(opens.size() - 4), QStringList(4, QStringLiteral("hourglass")));
        QCOMPARE(opens.mid(0, opens.size() - 4),
                 QStringList(opens.size() - 4, QStringLiteral("hourglass, progress")));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(SelectedRows().size(), 3);
        QCOMPARE(window->focusWidget(), list);
    }

    // Two of one kind read apart in the confirmation by their ports; a
    // device that cannot be rewritten, picked up by Ctrl+A, is named on a
    // line of its own and left out: the batch is given the others only,
    // nothing reaches it, and the report and the status count only them.
    void TheConfirmationShowsPortsAndLeavesOutWhatCannotBeRewritten() {
        const char* serials[] = {"ABCDEFG1", "ABCDEFG2", "ABCDEFG3"};
        for (int i = 0; i < 2; ++i) {
            SimulatedDevice device = Family(0xE37D, "Korvel K-Port USB", serials[i]);
            device.SerialPort = "ttyUSB" + std::to_string(i);
            device.UsbPort = "1-" + std::to_string(i + 2);
            bus.Add(device);
        }
        bus.Add(Family(0xE378, "Korvel K-Link USB", std::string("KV\0\x34\x41\x23\x45\x6F", 8)));
        Create();
        Show();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(SelectedRows().size(), 3);
        const QString blocked =
            Cell(2, 0) + QStringLiteral(" (") + Cell(2, 1) + QStringLiteral(")");
        const Ft232rImage blockedBefore = bus.Device(2).Eeprom;

        QString question, leftOut;
        QStringList rows;
        std::optional<BatchUser> user;
        OnFirstModal confirm([&](QWidget* modal) {
            auto* confirmation = qobject_cast<TfrmBatchConfirm*>(modal);
            QVERIFY(confirmation != nullptr);
            question = confirmation->lblQuestion->text();
            leftOut = confirmation->lblLeftOut->text();
            for (int i = 0; i < confirmation->lvDevices->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = confirmation->lvDevices->topLevelItem(i);
                rows << QStringList{row->text(0), row->text(2), row->text(3)}.join(" | ");
            }
            user.emplace(true, bus);
            confirmation->btnReburn->click();
        });
        Press(Qt::Key_F9);

        QCOMPARE(question, QStringLiteral("Перепрошить выбранные устройства (2)?"));
        QCOMPARE(leftOut,
                 QStringLiteral("Не будут перепрошиты: 1\n1 — не может быть перепрошито: ") +
                     blocked);
        QCOMPARE(rows,
                 (QStringList{"Korvel K-Port USB | Требует перепрошивки | ttyUSB0, USB-порт 1-2",
                              "Korvel K-Port USB | Требует перепрошивки | ttyUSB1, USB-порт 1-3"}));
        QVERIFY(user.has_value());
        QCOMPARE(bus.Programmed().size(), std::size_t{2});
        QVERIFY(bus.Device(2).Eeprom == blockedBefore);
        QCOMPARE(user->Summary, QStringLiteral("Перепрошито: 2, с ошибкой: 0, из 2"));
        QCOMPARE(user->Report.size(), 2);
        QVERIFY(user->Report[0].startsWith(
            QStringLiteral("✔ 1. Korvel K-Port USB (%1), ttyUSB0, USB-порт 1-2: ")
                .arg(Cell(0, 1))));
        QVERIFY(user->Report[1].startsWith(QStringLiteral("✔ 2. Korvel K-Port USB (")));
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно: 2 из 2"));
    }

    // Each device is cycled right after its read-back, away for a while so
    // that the later devices' indices shift, and awaited before the next
    // device is found again and started.  One never
    // comes back: its line asks for a replug, and it still counts as
    // rewritten, since its EEPROM holds the write; one comes back with its
    // old settings and counts as failed.
    void EachCycledDeviceIsAwaitedBeforeTheNext() {
        for (const char* serial : {"ABCDEFG1", "ABCDEFG2", "ABCDEFG3", "ABCDEFG4"}) {
            bus.Add(Family(0xE378, "Korvel K-Link USB", serial));
            bus.Device(bus.Size() - 1).AwayForCounts = 2;
        }
        bus.Device(1).ReturnsAfterCycle = false;
        bus.Device(3).KeepsWritesAcrossReset = false;
        Create();
        window->Controller().SetReturnWaitMs(20 * RefreshMs);
        Show();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        BatchUser user(true, bus);
        Press(Qt::Key_F9);

        QCOMPARE(bus.Programmed().size(), std::size_t{4});
        QCOMPARE(user.Report.size(), 4);
        QVERIFY(user.Report[0].endsWith(QStringLiteral(": Перепрошито успешно")));
        QVERIFY(user.Report[1].endsWith(QString(": ") + ReturnTexts::NotBackLine));
        QVERIFY(user.Report[2].endsWith(QStringLiteral(": Перепрошито успешно")));
        QVERIFY(user.Report[3].endsWith(QString(ReturnTexts::OldSettings)));
        QCOMPARE(user.Summary, QStringLiteral("Перепрошито: 3, с ошибкой: 1, из 4"));
        QCOMPARE(panel1->text(), QStringLiteral("ОШИБКА перепрошивки: 1 из 4"));
        QVERIFY(user.Boxes.isEmpty());
        // The three back are listed, still selected at their new addresses.
        QCOMPARE(RowCount(), 3);
        QCOMPARE(SelectedRows().size(), 3);
        QStringList states;
        for (int i = 0; i < 3; ++i)
            states << Cell(i, 2);
        // The one that failed keeps its mark while it stays.
        QCOMPARE(states.count(QStringLiteral("Ошибка перепрошивки")), 1);
        QCOMPARE(states.count(QStringLiteral("В норме")), 2);
    }

    // Shift+arrows select four; the second keeps nothing it is sent, and
    // "Отмена" comes during the third.  No box: the report names the
    // failure and the device left out, and the status counts the failure.
    void ABatchReportsItsFailuresAndStopsAtACancel() {
        const char* names[] = {"Korvel A", "Korvel B", "Korvel C", "Korvel D"};
        for (int i = 0; i < 4; ++i)
            bus.Add(Family(0xE378, names[i], std::string("ABCDEFG") + char('1' + i)));
        bus.Device(1).KeepsWrites = false;
        Create();
        Show();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(SelectedRows().size(), 4);
        const Ft232rImage lastBefore = bus.Device(3).Eeprom;

        // During the third device, at its first open.
        bool cancelled = false;
        bus.SetOpenHook([&](SimulatedBus&, int) {
            OnGuiThread([&] {
                auto* progress =
                    qobject_cast<TfrmBatchProgress*>(QApplication::activeModalWidget());
                if (cancelled || progress == nullptr ||
                    progress->lblCount->text() != QStringLiteral("3 из 4"))
                    return;
                cancelled = true;
                progress->btnCancel->click();
            });
        });
        BatchUser user(true, bus);
        Press(Qt::Key_F9);

        QVERIFY(user.Boxes.isEmpty());
        QCOMPARE(user.Report.size(), 4);
        QVERIFY(user.Report[0].endsWith(QStringLiteral("Перепрошито успешно")));
        QVERIFY(user.Report[1].startsWith(QStringLiteral("✖ 2. Korvel B (")));
        QVERIFY(user.Report[1].endsWith(QString(ProgramMessages::VerifyMismatch)));
        QVERIFY(user.Report[2].endsWith(QStringLiteral("Перепрошито успешно")));
        QVERIFY(user.Report[3].endsWith(QStringLiteral("Не выполнялось (отменено)")));
        QCOMPARE(panel1->text(), QStringLiteral("ОШИБКА перепрошивки: 1 из 4, отменено"));
        QCOMPARE(int(bus.Config(2).Data.Cbus0), int(FT_232R_CBUS_TXLED));
        QVERIFY(bus.Device(3).Eeprom == lastBefore);
        QCOMPARE(SelectedRows().size(), 4);
    }

    // A device on a slow hub: its first open holds the batch until the GUI
    // thread has painted the progress window, answered a screen reader's
    // query and taken a click on "Отмена", or ten seconds at most.  The
    // cancel shows at once; the device is finished and the next is not run.
    // Meanwhile nothing else reaches the bus: a plug-in's refresh, F5 and
    // the command triggered from elsewhere wait for the batch, and run once
    // it is over.
    void TheProgressWindowAnswersWhileADeviceIsWritten() {
        bus.Add(Family(0xE378, "Korvel A", "ABCDEFG1"));
        bus.Add(Family(0xE378, "Korvel B", "ABCDEFG2"));
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);

        // What the GUI thread saw while the device was held: the batch's
        // thread waits in the hook for it, which runs on the GUI thread.
        PaintCounter paints;
        QPointer<TfrmBatchProgress> progress;
        QString count, name;
        bool cancelEnabled = true, stoppingShown = false;
        QString stopping;
        std::size_t callsMeanwhile = 0;
        bool answered = false;
        bus.SetOpenHook([&](SimulatedBus&, int openNumber) {
            if (openNumber != 1)
                return;
            OnGuiThread([&] {
                progress = qobject_cast<TfrmBatchProgress*>(QApplication::activeModalWidget());
                QVERIFY(progress != nullptr);
                progress->installEventFilter(&paints);
                progress->update();
                QTRY_VERIFY_WITH_TIMEOUT(paints.Count > 0, 10000);
                // The bus may be looked at and plugged into here.
                const std::size_t calls = bus.Calls().size();
                bus.Plug(2, Family(0xE37D, "Korvel K-Port USB", "ABCDEFG3"));
                QTest::keyClick(window, Qt::Key_F5);
                window->actRefresh->trigger();
                QTest::qWait(5 * RefreshMs);
                callsMeanwhile = bus.Calls().size() - calls;
                count = progress->lblCount->text();
                name = QAccessible::queryAccessibleInterface(progress)->text(QAccessible::Name);
                QTest::mouseClick(progress->btnCancel, Qt::LeftButton);
                cancelEnabled = progress->btnCancel->isEnabled();
                stoppingShown = progress->lblStopping->isVisible();
                stopping = progress->lblStopping->text();
                answered = true;
            });
        });
        BatchUser user(true, bus);
        Press(Qt::Key_F9);

        QVERIFY2(answered, "the progress window did not answer while the device was written");
        QCOMPARE(count, QStringLiteral("1 из 2"));
        QCOMPARE(name, QStringLiteral("Перепрошивка устройств"));
        QCOMPARE(callsMeanwhile, std::size_t{0});
        QVERIFY(!cancelEnabled);
        QVERIFY(stoppingShown);
        QCOMPARE(stopping,
                 QStringLiteral("Перепрошивка будет остановлена после текущего устройства"));
        QCOMPARE(user.Report.size(), 2);
        QVERIFY(user.Report[0].endsWith(QStringLiteral("Перепрошито успешно")));
        QVERIFY(user.Report[1].endsWith(QStringLiteral("Не выполнялось (отменено)")));
        QCOMPARE(bus.Programmed().size(), std::size_t{1});
        QCOMPARE(RowCount(), 3);
    }

    // Ctrl+click picks a second row; "Отмена" in the confirmation leaves
    // every device, the status and the selection as they were.
    void CancellingTheConfirmationWritesNothing() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "ABCDEFG1"));
        bus.Add(Family(0xE3B0, "Korvel K-Adapter", "ABCDEFG2"));
        bus.Add(Family(0xE37D, "Korvel K-Port USB", "ABCDEFG3"));
        Create();
        Show();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualRect(list->model()->index(2, 0)).center());
        QCOMPARE(SelectedRows().size(), 2);
        const std::size_t before = bus.Calls().size();
        BatchUser user(false, bus);
        Press(Qt::Key_F9);

        QCOMPARE(user.Question, QStringLiteral("Перепрошить выбранные устройства (2)?"));
        QCOMPARE(bus.Calls().size(), before);
        QVERIFY(user.Report.isEmpty());
        QCOMPARE(panel1->text(), QStringLiteral("Прошивок не производилось"));
        QVERIFY(SelectedRows().contains(0) && SelectedRows().contains(2));
        QVERIFY(!SelectedRows().contains(1));
    }

    // The refresh after the report cannot count the devices: its warning
    // shows the arrow over the refresh's hourglass, which is gone after.
    void ACountWarningAfterABatchShowsTheArrow() {
        bus.Add(Family(0xE378, "Korvel A", "ABCDEFG1"));
        bus.Add(Family(0xE378, "Korvel B", "ABCDEFG2"));
        Create();
        Show();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        BatchUser user(true, bus, [&] { bus.SetListStatus(FT_IO_ERROR); });
        Press(Qt::Key_F9);

        QCOMPARE(user.Summary, QStringLiteral("Перепрошито: 2, с ошибкой: 0, из 2"));
        QCOMPARE(user.Boxes, QStringList{CountWarningText});
        QCOMPARE(user.BoxesUnderHourglass, 0);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // The second device is unplugged while the first is written: it fails
    // with the ordinary message, the third is still rewritten, and the
    // list stays as it was until the report is closed.
    void AnUnplugDuringABatchWaitsForTheReport() {
        bus.Add(Family(0xE378, "Korvel A", "ABCDEFG1"));
        bus.Add(Family(0xE378, "Korvel B", "ABCDEFG2"));
        bus.Add(Family(0xE378, "Korvel C", "ABCDEFG3"));
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        int opens = 0;
        bus.SetOpenHook([&](SimulatedBus& b, int) {
            if (++opens == 2)
                b.Unplug(1);
        });
        QStringList rowsAtReport;
        BatchUser user(true, bus, [&] {
            QTest::qWait(5 * RefreshMs);
            rowsAtReport = Descriptions();
        });
        Press(Qt::Key_F9);

        QCOMPARE(rowsAtReport, (QStringList{"Korvel A", "Korvel B", "Korvel C"}));
        QVERIFY(user.Boxes.isEmpty());
        QVERIFY(user.Report[1].endsWith(QString(ProgramMessages::StaleList)));
        QVERIFY(user.Report[2].endsWith(QStringLiteral("Перепрошито успешно")));
        QCOMPARE(panel1->text(), QStringLiteral("ОШИБКА перепрошивки: 1 из 3"));
        QCOMPARE(Descriptions(), (QStringList{"Korvel A", "Korvel C"}));
        QCOMPARE(SelectedRows().size(), 2);
        // The refresh that came due meanwhile was this one.
        const std::size_t after = bus.Calls().size();
        QTest::qWait(5 * RefreshMs);
        QCOMPARE(Scans(after), 0);
    }

    // Closing the window during a batch asks first; "Отмена" keeps it
    // going.  Asked again and answered, the device under way is finished
    // whole, the others are left alone, and the window closes by itself,
    // with no report and no refresh.
    void ClosingDuringABatchAsksThenStopsAfterTheDevice() {
        const char* names[] = {"Korvel A", "Korvel B", "Korvel C"};
        for (int i = 0; i < 3; ++i)
            bus.Add(Family(0xE378, names[i], std::string("ABCDEFG") + char('1' + i)));
        Create();
        Show();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        const Ft232rImage lastBefore = bus.Device(2).Eeprom;

        // At the second device's first open, the user closes the window
        // twice, cancelling the first question.
        QStringList questions;
        bus.SetOpenHook([&](SimulatedBus&, int) {
            OnGuiThread([&] {
                auto* progress =
                    qobject_cast<TfrmBatchProgress*>(QApplication::activeModalWidget());
                if (!questions.isEmpty() || progress == nullptr ||
                    progress->lblCount->text() != QStringLiteral("2 из 3"))
                    return;
                for (const bool confirm : {false, true}) {
                    window->close();
                    auto* box = window->findChild<QMessageBox*>(QStringLiteral("CloseQuestion"));
                    QVERIFY(box != nullptr && box->isVisible());
                    questions << box->text();
                    for (QAbstractButton* button : box->buttons())
                        if ((box->buttonRole(button) == QMessageBox::AcceptRole) == confirm)
                            button->click();
                    QTRY_VERIFY(window->findChild<QMessageBox*>(QStringLiteral("CloseQuestion")) ==
                                nullptr);
                }
            });
        });
        bool reportSeen = false;
        BatchUser user(true, bus, [&] { reportSeen = true; });
        const std::size_t before = bus.Calls().size();
        Activate();
        QTest::keyClick(window, Qt::Key_F9);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);

        QCOMPARE(questions.size(), 2);
        QVERIFY(questions[0].contains(QStringLiteral("Закрыть программу")));
        QVERIFY(!reportSeen);
        QCOMPARE(bus.Programmed().size(), std::size_t{2});
        QCOMPARE(int(bus.Config(1).Data.Cbus0), int(FT_232R_CBUS_TXLED));
        QVERIFY(bus.Device(2).Eeprom == lastBefore);
        QCOMPARE(window->Controller().State(), ControllerState::Stopped);
        // No scan after the device under way: the last calls are its own.
        QCOMPARE(CallsSince(before).last(), QStringLiteral("FT_Close"));
        QCOMPARE(bus.OpenHandles(), 0);
    }
};

QTEST_MAIN(TfrmMainBatchTest)
#include "TfrmMainBatchTest.moc"
