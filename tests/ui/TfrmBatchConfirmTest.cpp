/*
 * Tests the question asked before a batch rewrite: what it lists, which answers accept it, and
 * whether its list can be read without a mouse. TwoDevices supplies the entries, one of them with
 * a Cyrillic name in single-byte text. The answer test is driven by a table of clicks and key
 * sequences, sent to a shown and active window because the keys follow the focus. Cancel is the
 * default, so acceptance takes a deliberate step.
 */
#include "ui/TfrmBatchConfirm.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The second name checks decoding as well: its raw bytes have to appear in the list as readable
// Cyrillic.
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

} // namespace

class TfrmBatchConfirmTest : public QObject {
    Q_OBJECT

private slots:
    void namesEveryDeviceAndAsksOnce() {
        const TfrmBatchConfirm window(TwoDevices());
        // The figure in brackets is the number of devices passed in.
        QCOMPARE(window.lblQuestion->text(),
                 QStringLiteral("Перепрошить выбранные устройства (2)?"));
        QCOMPARE(window.lvDevices->topLevelItemCount(), 2);
        QCOMPARE(window.lvDevices->topLevelItem(1)->text(0), QStringLiteral("Korvel Адаптер"));
        QCOMPARE(window.lvDevices->topLevelItem(0)->text(1), QStringLiteral("979-52-252627"));
        QCOMPARE(window.btnReburn->text(), QStringLiteral("Перепрошить"));
        QCOMPARE(window.btnCancel->text(), QStringLiteral("Отмена"));
    }

    // Only "Перепрошить" itself starts the batch, clicked or by Enter once
    // the user has moved the focus to it; Enter anywhere else hits the
    // default "Отмена".  Keys go where the focus is, as the user's do.
    void onlyTheRewriteButtonAccepts_data() {
        // Either "rewrite", "cancel" or empty; when empty, the keys alone give the answer.
        QTest::addColumn<QString>("click");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("result");
        const int enter = Qt::Key_Return, tab = Qt::Key_Tab, backtab = Qt::Key_Backtab;
        QTest::newRow("Перепрошить clicked") << "rewrite" << QList<int>{} << int(QDialog::Accepted);
        QTest::newRow("Отмена clicked") << "cancel" << QList<int>{} << int(QDialog::Rejected);
        QTest::newRow("Enter") << "" << QList<int>{enter} << int(QDialog::Rejected);
        QTest::newRow("Escape") << "" << QList<int>{Qt::Key_Escape} << int(QDialog::Rejected);
        // Focus starts on the cancel button, so one step back lands on the rewrite button, and
        // Enter there accepts.
        QTest::newRow("Shift+Tab to Перепрошить, Enter")
            << "" << QList<int>{backtab, enter} << int(QDialog::Accepted);
        // The step forward returns the focus to cancel; having visited the rewrite button must
        // leave no lasting effect on Enter.
        QTest::newRow("Shift+Tab to Перепрошить, Tab back, Enter")
            << "" << QList<int>{backtab, tab, enter} << int(QDialog::Rejected);
        // The list does not take Enter as an answer of its own, so the default button gets it.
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
        // Key presses need a focus widget, which is there to be asked for once the window is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // It opens on the safe answer.
        QCOMPARE(QApplication::focusWidget(), window.btnCancel);
        QVERIFY(window.btnCancel->isDefault());
        // A default rewrite button would turn a stray Enter into consent.
        QVERIFY(!window.btnReburn->isDefault());
        if (click == "rewrite")
            QTest::mouseClick(window.btnReburn, Qt::LeftButton);
        else if (click == "cancel")
            QTest::mouseClick(window.btnCancel, Qt::LeftButton);
        // The focus is asked for again before each key, since Tab and Shift+Tab move it.
        for (const int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // Rejected is 0, the same as the result of a dialog not yet answered, so being hidden is
        // what proves that an answer was given.
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), result);
    }

    // A long list is read before the answer: Tab reaches it, the keys
    // scroll it, and a screen reader names it.
    void theListCanBeReadByKeyboardAndScreenReader() {
        std::vector<DeviceEntry> devices;
        // 40 rounds of two devices make 80 rows, enough to overflow the view.
        for (int i = 0; i < 40; ++i)
            for (const DeviceEntry& device : TwoDevices())
                devices.push_back(device);
        TfrmBatchConfirm window(devices);
        window.open();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The list comes straight after the cancel button in the tab order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.lvDevices);
        QScrollBar* bar = window.lvDevices->verticalScrollBar();
        // Without a range to scroll, the comparison after End would pass as 0 against 0.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(window.lvDevices, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        // Asks for the name through the accessibility interface, the way assistive software does.
        QCOMPARE(QAccessible::queryAccessibleInterface(window.lvDevices)->text(QAccessible::Name),
                 QStringLiteral("Устройства для перепрошивки"));
    }
};

QTEST_MAIN(TfrmBatchConfirmTest)
#include "TfrmBatchConfirmTest.moc"
