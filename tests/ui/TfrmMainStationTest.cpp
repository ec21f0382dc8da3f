#include "tests/ui/GuiThread.h"
#include "tests/ui/MainWindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

// Station mode: with the switch on, every family device plugged in that
// needs the rewrite is rewritten without a key press, and the journal says
// what became of each.
class TfrmMainStationTest : public MainWindowFixture {
    Q_OBJECT

private:
    QPlainTextEdit* JournalView() const {
        return window->findChild<QPlainTextEdit*>(QStringLiteral("memJournal"));
    }
    QLabel* Counts() const {
        return window->findChild<QLabel*>(QStringLiteral("lblStationCounts"));
    }
    // The devices' lines, without the mode's own notes of being turned on
    // and off.
    QStringList JournalLines() const {
        QStringList lines;
        for (const QString& line :
             JournalView()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!line.endsWith(QStringLiteral("Автоматическая перепрошивка включена")) &&
                !line.endsWith(QStringLiteral("Автоматическая перепрошивка выключена")))
                lines << line;
        return lines;
    }
    // Turns the mode on, answering its question with `button`.
    void Switch(const QString& button) {
        OnFirstModal handler([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button)
                    b->click();
        });
        window->actAutoReburn->trigger();
        QTRY_VERIFY(handler.Handled());
    }
    SimulatedDevice InOrder(const std::string& serial) {
        return MakeSimulatedDevice(
            MakeRewrittenConfig(0x0403, 0xE378, "Korvel", "Korvel K-Link USB", serial));
    }
    bool Written(const std::string& serial) {
        const auto& programmed = BusAtRest().Programmed();
        return std::any_of(programmed.begin(), programmed.end(),
                           [&](const DeviceConfig& c) { return c.SerialNumber == serial; });
    }

private slots:
    // Asked while a device is being rewritten, the question shows the
    // arrow, not the hourglass of the work behind it; the hourglass is back
    // once it is answered.
    void ItsQuestionShowsTheArrowDuringARewrite() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        Create();
        Show();
        bool asked = false, arrow = false, hourglassAfter = false;
        BusAtRest().SetOpenHook([&](SimulatedBus&, int openNumber) {
            if (openNumber != 1)
                return;
            OnGuiThread([&] {
                window->actAutoReburn->trigger();
                auto* box = window->findChild<QMessageBox*>(QStringLiteral("AutoReburnQuestion"));
                asked = box != nullptr && box->isVisible();
                arrow = !HourglassShows();
                if (box != nullptr)
                    box->reject();
                hourglassAfter = HourglassShows();
            });
        });
        Press(Qt::Key_F9);
        QVERIFY(asked);
        QVERIFY(arrow);
        QVERIFY(hourglassAfter);
        QVERIFY(!window->actAutoReburn->isChecked());
    }

    // Off at every start, with no journal; turning it on asks, "Отмена"
    // being the default with the focus; turning it off asks nothing.
    void TurningItOnAsksFirst() {
        Create();
        Show();
        QVERIFY(!window->actAutoReburn->isChecked());
        QVERIFY(window->actAutoReburn->isCheckable());
        QVERIFY(!window->pnlJournal->isVisible());
        QVERIFY(window->findChild<QToolButton*>(QStringLiteral("tbtAuto")) != nullptr);

        QString question;
        bool cancelDefault = false, cancelFocused = false;
        OnFirstModal handler([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            question = box->text();
            QCOMPARE(box->buttons().size(), 2);
            cancelDefault = box->defaultButton() != nullptr &&
                            box->defaultButton()->text() == QStringLiteral("Отмена");
            cancelFocused = box->focusWidget() == box->defaultButton();
            QTest::keyClick(box, Qt::Key_Return);
        });
        window->actAutoReburn->trigger();
        QTRY_VERIFY(handler.Handled());
        QCOMPARE(question, QStringLiteral("Включить автоматическую перепрошивку? Каждое "
                                          "подключаемое устройство семейства, которому нужна "
                                          "перепрошивка, будет перепрошито без вопросов. "
                                          "Устройства, подключённые сейчас, перепрошиты не "
                                          "будут."));
        QVERIFY(cancelDefault);
        QVERIFY(cancelFocused);
        QVERIFY(!window->actAutoReburn->isChecked());
        QVERIFY(!window->pnlJournal->isVisible());

        Switch(QStringLiteral("Включить"));
        QVERIFY(window->actAutoReburn->isChecked());
        QVERIFY(window->pnlJournal->isVisible());
        QCOMPARE(JournalView()->accessibleName(), QStringLiteral("Журнал"));
        // The counts have a panel of their own; the last rewrite's stays.
        QCOMPARE(Counts()->text(), QStringLiteral("Авто: перепрошито 0, ошибок 0, в норме 0"));
        QCOMPARE(panel1->text(), QStringLiteral("Прошивок не производилось"));

        ModalCloser closer(panel1);
        window->actAutoReburn->trigger();
        QVERIFY(!window->actAutoReburn->isChecked());
        QVERIFY(closer.Seen.empty());
        // The journal stays until the program closes.
        QVERIFY(window->pnlJournal->isVisible());
    }

    // Three devices plugged in one after another: the one needing the
    // rewrite ends in order, the one in order is left alone, a counterfeit
    // that keeps nothing is journalled as failed with no box.  The device
    // present at switch-on is never written.
    void PluggedInDevicesAreHandledWithoutAKeyPress() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "PRESENT1"));
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        window->Controller().SetReturnWaitMs(20 * RefreshMs);
        Show();
        Switch(QStringLiteral("Включить"));
        ModalCloser closer(panel1);

        // The newest outcome stands in the caption row, in its words and
        // colour, the journal's line whole in its tooltip.
        auto* latest = window->findChild<QLabel*>(QStringLiteral("lblLatest"));
        QVERIFY(latest != nullptr && !latest->isVisible());
        const auto shows = [&](const QString& start, const QString& end) {
            return latest->isVisible() && latest->text().startsWith(start) &&
                   latest->text().endsWith(end) &&
                   latest->toolTip() == JournalView()->toPlainText().split('\n').last();
        };
        const auto colour = [&] { return latest->palette().color(QPalette::WindowText); };

        BusAtRest().Plug(1, Family(0xE378, "Korvel K-Link USB", "ARRIVED1"));
        QTRY_COMPARE(JournalLines().size(), 1);
        QVERIFY(JournalLines()[0].endsWith(QStringLiteral(": перепрошито, в норме")));
        QCOMPARE(Cell(1, 2), QStringLiteral("В норме"));
        QVERIFY2(shows(QStringLiteral("✔ ") + Cell(1, 1), QStringLiteral(": Перепрошито успешно")),
                 qPrintable(latest->text()));
        const QColor passed = colour();

        BusAtRest().Plug(2, InOrder("INORDER1"));
        QTRY_COMPARE(JournalLines().size(), 2);
        QVERIFY(JournalLines()[1].endsWith(QStringLiteral(": уже в норме")));
        QVERIFY2(shows(QStringLiteral("✔ "), QStringLiteral(": уже в норме")),
                 qPrintable(latest->text()));
        QCOMPARE(colour(), passed);

        SimulatedDevice fake = Family(0xE378, "Korvel K-Link USB", "FAKEFAKE");
        fake.KeepsWrites = false;
        BusAtRest().Plug(3, fake);
        QTRY_COMPARE(JournalLines().size(), 3);
        QVERIFY(JournalLines()[2].contains(QStringLiteral("ОШИБКА: ")));
        QVERIFY(JournalLines()[2].contains(QString(ProgramMessages::VerifyMismatch)));
        QVERIFY2(shows(QStringLiteral("✖ "), QStringLiteral(": ОШИБКА перепрошивки")),
                 qPrintable(latest->text()));
        const QColor failed = colour();
        QVERIFY(failed != passed);
        QVERIFY(failed != window->palette().color(QPalette::WindowText));
        QVERIFY(passed != window->palette().color(QPalette::WindowText));

        QVERIFY(closer.Seen.empty());
        // A screen reader finds the journal by its name and reads its lines.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(JournalView());
        QVERIFY(reader != nullptr);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Журнал"));
        QVERIFY(reader->textInterface() != nullptr);
        QCOMPARE(reader->textInterface()->text(0, reader->textInterface()->characterCount()),
                 JournalView()->toPlainText());
        QVERIFY(!Written("PRESENT1"));
        QVERIFY(!Written("INORDER1"));
        QCOMPARE(Counts()->text(), QStringLiteral("Авто: перепрошито 1, ошибок 1, в норме 1"));
        // The date and time, then the device as the list names it.
        QVERIFY(QRegularExpression(
                    QStringLiteral(
                        "^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d  Korvel K-Link USB, "))
                    .match(JournalLines()[0])
                    .hasMatch());

        // Nothing is rewritten again while it stays.
        BusAtRest().Plug(4, InOrder("INORDER2"));
        QTRY_COMPARE(JournalLines().size(), 4);
        QCOMPARE(BusAtRest().Programmed().size(), std::size_t{2});
    }

    // At a station the list scrolls to each device as it arrives, unless
    // the user scrolled away from its end; back at the end, it follows.
    void TheListScrollsToEachArrivalUnlessScrolledAway() {
        for (int n = 0; n < 14; ++n)
            bus.Add(InOrder("PRESENT" + std::to_string(n % 10)));
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        Switch(QStringLiteral("Включить"));
        Settle();
        QScrollBar* scroll = list->verticalScrollBar();
        const auto plug = [&](const std::string& serial) {
            const int lines = static_cast<int>(JournalLines().size());
            BusAtRest().Plug(bus.Size(), InOrder(serial));
            QTRY_COMPARE(static_cast<int>(JournalLines().size()), lines + 1);
            Settle();
        };
        const auto arrivalInSight = [&] {
            const QModelIndex arrived = list->model()->index(RowCount() - 1, 0);
            return list->viewport()->rect().intersects(list->visualRect(arrived));
        };
        QVERIFY(scroll->maximum() > 0);
        QCOMPARE(scroll->value(), 0);
        plug("ARRIVED1");
        QVERIFY(arrivalInSight());

        scroll->triggerAction(QAbstractSlider::SliderToMinimum);
        plug("ARRIVED2");
        QVERIFY(!arrivalInSight());
        QCOMPARE(scroll->value(), 0);

        scroll->triggerAction(QAbstractSlider::SliderToMaximum);
        plug("ARRIVED3");
        QVERIFY(arrivalInSight());
        // Nothing was chosen for the user.
        QCOMPARE(SelectedRows(), QList<int>{0});
    }

    // Two arriving together are rewritten one after the other, in order;
    // one that leaves before its turn is journalled and not written.
    void ArrivalsWaitTheirTurn() {
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        Switch(QStringLiteral("Включить"));
        BusAtRest().Plug(0, Family(0xE378, "Korvel K-Link USB", "FIRST111"));
        bus.Plug(1, Family(0xE378, "Korvel K-Link USB", "SECOND22"));
        bus.Plug(2, Family(0xE378, "Korvel K-Link USB", "THIRD333"));
        // While the first is written, the third leaves.
        bus.SetOpenHook([&](SimulatedBus& b, int) {
            if (b.Programmed().empty() || b.Size() < 3)
                return;
            b.SetOpenHook(nullptr);
            b.Unplug(2);
        });
        QTRY_COMPARE(BusAtRest().Programmed().size(), std::size_t{2});
        QCOMPARE(bus.Programmed()[0].SerialNumber, std::string("FIRST111"));
        QCOMPARE(bus.Programmed()[1].SerialNumber, std::string("SECOND22"));
        QTRY_VERIFY(
            JournalLines().join('\n').contains(QStringLiteral("отключено до перепрошивки")));
        QVERIFY(!Written("THIRD333"));
    }

    // Turned off with a device queued: it is not written, nor is a device
    // plugged in afterwards.
    void TurnedOffItWritesNothingMore() {
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        Switch(QStringLiteral("Включить"));
        BusAtRest().Plug(0, Family(0xE378, "Korvel K-Link USB", "FIRST111"));
        bus.Plug(1, Family(0xE378, "Korvel K-Link USB", "QUEUED22"));
        bus.SetOpenHook([&](SimulatedBus& b, int) {
            if (b.Programmed().size() == 1)
                OnGuiThread([&] {
                    if (window->actAutoReburn->isChecked())
                        window->actAutoReburn->trigger(); // off, asking nothing
                });
        });
        QTRY_VERIFY(!window->actAutoReburn->isChecked());
        BusAtRest().SetOpenHook(nullptr);
        bus.Plug(0, Family(0xE378, "Korvel K-Link USB", "LATER444"));
        QTRY_COMPARE(RowCount(), 3);
        QTest::qWait(5 * RefreshMs);
        QCOMPARE(BusAtRest().Programmed().size(), std::size_t{1});
        QVERIFY(!Written("QUEUED22"));
        QVERIFY(!Written("LATER444"));
    }

    // A device attached at switch-on that another program held, so that it
    // was not listed, is left alone once it is freed and listed.
    void ADeviceHeldAtSwitchOnIsLeftAloneOnceFreed() {
        SimulatedDevice held = Family(0xE378, "Korvel K-Link USB", "HELD1111");
        held.OpenStatus = FT_DEVICE_NOT_OPENED;
        bus.Add(held);
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        // Listed as held, nothing read of it.
        QCOMPARE(RowCount(), 1);
        QCOMPARE(Cell(0, 2), QStringLiteral("Занято другой программой"));
        Switch(QStringLiteral("Включить"));
        BusAtRest().Device(0).OpenStatus = FT_OK;
        Press(Qt::Key_F5);
        QCOMPARE(RowCount(), 1);
        QTest::qWait(5 * RefreshMs);
        QVERIFY(BusAtRest().Programmed().empty());
        // A device plugged in then is rewritten as usual.
        bus.Plug(1, Family(0xE378, "Korvel K-Link USB", "ARRIVED1"));
        QTRY_COMPARE(BusAtRest().Programmed().size(), std::size_t{1});
        QVERIFY(Written("ARRIVED1"));
    }

    // F9 given while an automatic rewrite runs waits for it, then runs.
    void F9DuringAnAutomaticRewriteWaitsForIt() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "PRESENT1"));
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Link USB"));
        Switch(QStringLiteral("Включить"));
        SimulatedDevice arriving = Family(0xE37D, "Korvel K-Port USB", "ARRIVED1");
        arriving.AwayForCounts = 2; // the wait for it lasts a look or two
        BusAtRest().Plug(1, arriving);
        // F9 while the arriving device is away after its port cycle: the
        // window looks for it, and the user presses F9 meanwhile.  Set on
        // the worker, looked at here.
        std::atomic<bool> pressed = false;
        std::size_t writtenAtPress = 0;
        bus.SetOpenHook([&](SimulatedBus& b, int) {
            if (pressed || b.Away() != 1)
                return;
            writtenAtPress = b.Programmed().size();
            pressed = true;
            OnGuiThread([&] { PressOnly(Qt::Key_F9); });
        });
        QTRY_VERIFY(pressed);
        QCOMPARE(writtenAtPress, std::size_t{1});
        QTRY_COMPARE(BusAtRest().Programmed().size(), std::size_t{2});
        QCOMPARE(bus.Programmed()[0].SerialNumber, std::string("ARRIVED1"));
        QCOMPARE(bus.Programmed()[1].SerialNumber, std::string("PRESENT1"));
        QTRY_COMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
    }
};

QTEST_MAIN(TfrmMainStationTest)
#include "TfrmMainStationTest.moc"
