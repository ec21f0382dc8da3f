/*
 * Builds the batch confirmation window from hand-made device entries, with no bus behind them, and
 * checks what it shows, which devices it keeps and how it can be answered. TwoDevices and
 * Unwritable supply the entries, the tests set states and ports on copies, and Rows flattens the
 * list so that a whole table compares in one step. Tests that press keys first open the window and
 * wait until it is active, because the keys go to the application's focus widget, which is not
 * settled before then. Each test makes its own window, so no state passes from one to the next.
 */
#include "ui/TfrmBatchConfirm.h"

#include "tests/ui/CellsWhole.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <string>

namespace {

// Neither entry has a state or port set, so the window offers both for rewriting. Tests rely on
// the order: index 0 is the plain ASCII name, index 1 the one with Cyrillic bytes.
std::vector<DeviceEntry> TwoDevices() {
    DeviceEntry a;
    a.Description = "Korvel K-Link USB";
    a.SerialText = "979-52-252627";
    DeviceEntry b;
    // "Korvel Адаптер" in the device's own Windows-1251 bytes.
    b.Description = "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0";
    b.SerialText = "000-00-0000";
    return {a, b};
}

// A device whose serial number holds a zero byte: a rewrite would refuse it.
DeviceEntry Unwritable(const char* serialText) {
    DeviceEntry device;
    device.Description = "Korvel K-Link USB";
    device.SerialText = serialText;
    // The length 8 is given because a string made from the bare literal would end at the zero
    // byte, as "AB", and the entry would no longer be one that cannot be written back. SerialText
    // is set apart from this identity and is what the window prints.
    device.State.Identity = IdentityFit::Of(
        {0x0403, 0xE378, "Korvel", "Korvel K-Link USB", std::string("AB\0CDEFG", 8)});
    return device;
}

// Gives one string per row, its four columns joined in order: name, serial number, state, port. An
// empty cell still leaves its separator, so a text in the wrong column shows up in the comparison.
QStringList Rows(const TfrmBatchConfirm& window) {
    QStringList rows;
    for (int i = 0; i < window.lvDevices->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = window.lvDevices->topLevelItem(i);
        rows << QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}.join(" | ");
    }
    return rows;
}

} // namespace

// Qt Test runs the private slots as tests; one whose name ends in _data fills the table for the
// test of the same name, which then runs once per row.
class TfrmBatchConfirmTest : public QObject {
    Q_OBJECT

private slots:
    void namesEveryDeviceAndAsksOnce() {
        const TfrmBatchConfirm window(TwoDevices());
        QCOMPARE(window.lblQuestion->text(),
                 QStringLiteral("Перепрошить выбранные устройства (2)?"));
        QCOMPARE(window.lvDevices->topLevelItemCount(), 2);
        // The entry holds one byte per letter, C0 for "А" and so on, while the expected text is
        // Unicode, so this passes when the window has decoded the name as Windows-1251.
        QCOMPARE(window.lvDevices->topLevelItem(1)->text(0), QStringLiteral("Korvel Адаптер"));
        QCOMPARE(window.lvDevices->topLevelItem(0)->text(1), QStringLiteral("979-52-252627"));
        QCOMPARE(window.btnReburn->text(), QStringLiteral("Перепрошить"));
        QCOMPARE(window.btnCancel->text(), QStringLiteral("Отмена"));
    }

    // Two of one kind read apart by their ports, each with the state the
    // main list gives it.
    void namesEachDevicesStateAndPort() {
        DeviceEntry first;
        first.Description = "Korvel K-Port USB";
        first.SerialText = "979-52-252627";
        first.Port = "ttyUSB0";
        first.UsbPort = "1-2.4";
        // The state column follows these lists: an entry in Differences asks for a rewrite, one in
        // RunningDifferences alone asks for a reconnect, and with both empty the device is in
        // order.
        first.State.Differences = {{"Потребляемый ток", "500 мА", "100 мА"}};
        // The copies keep what is not changed below. The third therefore has the first one's
        // serial number as well as its name, and their rows differ in state and port.
        DeviceEntry second = first;
        second.SerialText = "979-52-252628";
        second.Port = "ttyUSB1";
        // With one of the two ports empty the cell shows the other alone, without a comma:
        // "ttyUSB1" here and "USB-порт 1-3" for the third device.
        second.UsbPort.clear();
        second.State.Differences.clear();
        DeviceEntry third = first;
        third.Port.clear();
        third.UsbPort = "1-3";
        third.State.Differences.clear();
        third.State.RunningDifferences = {{"Потребляемый ток", "500 мА", "100 мА"}};
        const TfrmBatchConfirm window({first, second, third});
        QCOMPARE(window.lvDevices->headerItem()->text(2), QStringLiteral("Состояние"));
        QCOMPARE(window.lvDevices->headerItem()->text(3), QStringLiteral("Порт"));
        QCOMPARE(
            Rows(window),
            (QStringList{
                "Korvel K-Port USB | 979-52-252627 | Требует перепрошивки | ttyUSB0, USB-порт "
                "1-2.4",
                "Korvel K-Port USB | 979-52-252628 | В норме | ttyUSB1",
                "Korvel K-Port USB | 979-52-252627 | Требует переподключения | USB-порт 1-3"}));
        QVERIFY(window.lblLeftOut->isHidden());
        // A device already in order is kept too: the second has no differences, yet it counts
        // among the three to rewrite.
        QCOMPARE(window.Devices().size(), std::size_t{3});
    }

    // A device whose identity cannot be written back is not offered: it is
    // named on a line of its own, and is not among the devices to rewrite.
    // With nothing left, only "Отмена" answers, Enter and Escape included.
    void leavesOutWhatCannotBeRewritten_data() {
        QTest::addColumn<int>("writable");
        QTest::addColumn<int>("unwritable");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("leftOut");
        // The label's first line is the total left out; each line after it gives a reason, with
        // that reason's own count and its devices.
        QTest::newRow("one of three") << 2 << 1 << "Перепрошить выбранные устройства (2)?"
                                      << "Не будут перепрошиты: 1\n1 — не может быть перепрошито: "
                                         "Korvel K-Link USB (111-11-1111)";
        QTest::newRow("all of them")
            << 0 << 2
            << "Перепрошивать нечего: ни одно из выбранных устройств не может быть перепрошито."
            << "Не будут перепрошиты: 2\n2 — не может быть перепрошито: Korvel K-Link USB "
               "(111-11-1111); Korvel K-Link USB (222-22-2222)";
    }
    void leavesOutWhatCannotBeRewritten() {
        QFETCH(int, writable);
        QFETCH(int, unwritable);
        QFETCH(QString, question);
        QFETCH(QString, leftOut);
        std::vector<DeviceEntry> devices;
        const std::vector<DeviceEntry> two = TwoDevices();
        // Mixes the two kinds, unwritable first. For 2 and 1 the order is 111-11-1111, two[0],
        // two[1], so the device to leave out stands ahead of those to keep. Neither count may pass
        // 2, as two holds two entries and Unwritable is given two serial numbers.
        for (int i = 0; i < std::max(writable, unwritable); ++i) {
            if (i < unwritable)
                devices.push_back(Unwritable(i == 0 ? "111-11-1111" : "222-22-2222"));
            if (i < writable)
                devices.push_back(two[i]);
        }
        TfrmBatchConfirm window(devices);
        QCOMPARE(window.lblQuestion->text(), question);
        QCOMPARE(window.lblLeftOut->text(), leftOut);
        QCOMPARE(int(window.Devices().size()), writable);
        for (const DeviceEntry& device : window.Devices())
            QVERIFY(!device.State.CannotBeRewritten());
        QCOMPARE(window.lvDevices->topLevelItemCount(), writable);
        QCOMPARE(window.btnReburn->isEnabled(), writable > 0);

        // The same window is opened once for each key, so the focus must be back on "Отмена" at
        // the second opening as well.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            window.setResult(-1);
            window.open();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            // Asked after open(), since a child of a hidden window does not count as visible. The
            // empty list is hidden altogether when there is nothing to rewrite.
            QVERIFY(window.lblLeftOut->isVisible());
            QCOMPARE(window.lvDevices->isVisible(), writable > 0);
            QCOMPARE(QApplication::focusWidget(), window.btnCancel);
            QTest::keyClick(QApplication::focusWidget(), key);
            // The closed window shows that the key was taken; the result then tells which answer
            // it gave.
            QVERIFY(!window.isVisible());
            QCOMPARE(window.result(), int(QDialog::Rejected));
        }
        // Nothing reaches the disabled button: Shift+Tab stays on "Отмена".
        if (writable == 0) {
            // Opened again because Escape has just closed it. With the list hidden and
            // "Перепрошить" disabled, "Отмена" is the one button left to take the focus.
            window.open();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), window.btnCancel);
            window.reject();
        }
    }

    // Only "Перепрошить" itself starts the batch, clicked or by Enter once
    // the user has moved the focus to it; Enter anywhere else hits the
    // default "Отмена".  Keys go where the focus is, as the user's do.
    void onlyTheRewriteButtonAccepts_data() {
        // A row either clicks a button, named in "click", or sends "keys" one after another; the
        // column it does not use stays empty.
        QTest::addColumn<QString>("click");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("result");
        const int enter = Qt::Key_Return, tab = Qt::Key_Tab, backtab = Qt::Key_Backtab;
        QTest::newRow("Перепрошить clicked") << "rewrite" << QList<int>{} << int(QDialog::Accepted);
        QTest::newRow("Отмена clicked") << "cancel" << QList<int>{} << int(QDialog::Rejected);
        QTest::newRow("Enter") << "" << QList<int>{enter} << int(QDialog::Rejected);
        QTest::newRow("Escape") << "" << QList<int>{Qt::Key_Escape} << int(QDialog::Rejected);
        // The rows fix the tab order around "Отмена", where the focus starts: Shift+Tab goes to
        // "Перепрошить", Tab to the list. Enter on a focused button of a dialog presses that
        // button, although another is the default.
        QTest::newRow("Shift+Tab to Перепрошить, Enter")
            << "" << QList<int>{backtab, enter} << int(QDialog::Accepted);
        QTest::newRow("Shift+Tab to Перепрошить, Tab back, Enter")
            << "" << QList<int>{backtab, tab, enter} << int(QDialog::Rejected);
        // The list has no use of its own for Enter, so the key ends at the default button and the
        // answer is a refusal.
        QTest::newRow("Tab to the list, Enter")
            << "" << QList<int>{tab, enter} << int(QDialog::Rejected);
    }
    void onlyTheRewriteButtonAccepts() {
        QFETCH(QString, click);
        QFETCH(QList<int>, keys);
        QFETCH(int, result);
        TfrmBatchConfirm window(TwoDevices());
        window.setResult(-1);
        window.open();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // It opens on the safe answer.
        QCOMPARE(QApplication::focusWidget(), window.btnCancel);
        QVERIFY(window.btnCancel->isDefault());
        QVERIFY(!window.btnReburn->isDefault());
        if (click == "rewrite")
            QTest::mouseClick(window.btnReburn, Qt::LeftButton);
        else if (click == "cancel")
            QTest::mouseClick(window.btnCancel, Qt::LeftButton);
        // The focus widget is looked up anew for each key, because the Tab before it may have
        // moved the focus.
        for (const int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), result);
    }

    // The devices left out are counted once, then a line for each reason,
    // each with its own count and the devices' names, an erased device's
    // raw serial in its hex form; the columns show every text whole, and
    // the window fits a 1024-pixel screen.
    void leftOutDevicesAreCountedOnceThenByReason() {
        // Five devices cover the reasons: one unwritable, one held elsewhere, one without access,
        // one erased, and one that is kept. Held and denied share a single line, so four devices
        // left out give three reason lines, 1 + 2 + 1.
        DeviceEntry held = TwoDevices()[0];
        held.State.Reach = DeviceReach::HeldElsewhere;
        DeviceEntry denied = TwoDevices()[1];
        denied.State.Reach = DeviceReach::NoAccess;
        DeviceEntry erased = TwoDevices()[0];
        erased.State.ProductErased = true;
        // The literal is split after \x34 because a hex escape takes all the hex digits that
        // follow it, and the "A" would be read as part of the number. The eight bytes are then 4B
        // 56 12 34 41 23 45 67, as the label shows them.
        erased.SerialText = std::string("KV\x12\x34"
                                        "A\x23\x45\x67",
                                        8);
        DeviceEntry waiting = TwoDevices()[1];
        // Long texts in all four columns, so that the width checks below have something to cut.
        waiting.Description = "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0 USB-232 "
                              "\xEA\xEE\xED\xE2\xE5\xF0\xF2\xE5\xF0";
        waiting.Port = "ttyUSB12";
        waiting.UsbPort = "1-12.4.3";
        waiting.State.RunningDifferences = {{"Потребляемый ток", "500 мА", "100 мА"}};
        TfrmBatchConfirm window({Unwritable("111-11-1111"), held, denied, erased, waiting});
        QCOMPARE(window.lblLeftOut->text(),
                 QStringLiteral("Не будут перепрошиты: 4\n"
                                "1 — не может быть перепрошито: Korvel K-Link USB (111-11-1111)\n"
                                "2 — занято другой программой или нет прав на доступ: Korvel "
                                "K-Link USB (979-52-252627); Korvel Адаптер (000-00-0000)\n"
                                "1 — код изделия стёрт, восстановите его командой «Восстановить "
                                "код изделия…»: Korvel K-Link USB (hex: 4B 56 12 34 41 23 45 67)"));
        QCOMPARE(Rows(window),
                 QStringList{"Korvel Адаптер USB-232 конвертер | 000-00-0000 | "
                             "Требует переподключения | ttyUSB12, USB-порт 1-12.4.3"});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(CutCells(window.lvDevices), QStringList());
        // The bound is 1008 pixels, which leaves 16 of the screen's width free.
        QVERIFY(window.width() <= 1024 - 16);
    }

    // A long list is read before the answer: Tab reaches it, the keys
    // scroll it, and a screen reader names it.
    void theListCanBeReadByKeyboardAndScreenReader() {
        // 40 rounds of two devices make 80 rows, meant to be more than the window can show at
        // once.
        std::vector<DeviceEntry> devices;
        for (int i = 0; i < 40; ++i)
            for (const DeviceEntry& device : TwoDevices())
                devices.push_back(device);
        TfrmBatchConfirm window(devices);
        window.open();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.lvDevices);
        QScrollBar* bar = window.lvDevices->verticalScrollBar();
        // Without a range to scroll, the check after End would compare 0 with 0 and prove nothing.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(window.lvDevices, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(QAccessible::queryAccessibleInterface(window.lvDevices)->text(QAccessible::Name),
                 QStringLiteral("Устройства для перепрошивки"));
    }
};

// QTEST_MAIN supplies main() with a QApplication, which must exist before a widget is made. The
// .moc file is included below because a class with Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TfrmBatchConfirmTest)
#include "TfrmBatchConfirmTest.moc"
