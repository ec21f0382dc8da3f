#include "ui/TfrmBatchConfirm.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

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
        QCOMPARE(window.lblQuestion->text(),
                 QStringLiteral("Перепрошить выбранные устройства (2)?"));
        QCOMPARE(window.lvDevices->topLevelItemCount(), 2);
        QCOMPARE(window.lvDevices->topLevelItem(1)->text(0), QStringLiteral("Korvel Адаптер"));
        QCOMPARE(window.lvDevices->topLevelItem(0)->text(1), QStringLiteral("979-52-252627"));
        QCOMPARE(window.btnReburn->text(), QStringLiteral("Перепрошить"));
        QCOMPARE(window.btnCancel->text(), QStringLiteral("Отмена"));
    }

    // Only "Перепрошить" itself starts the batch: Enter hits the default
    // "Отмена".
    void onlyTheRewriteButtonAccepts_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");
        QTest::newRow("Перепрошить clicked") << "rewrite" << int(QDialog::Accepted);
        QTest::newRow("Отмена clicked") << "cancel" << int(QDialog::Rejected);
        QTest::newRow("Enter") << "enter" << int(QDialog::Rejected);
        QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
    }
    void onlyTheRewriteButtonAccepts() {
        QFETCH(QString, way);
        QFETCH(int, result);
        TfrmBatchConfirm window(TwoDevices());
        window.setResult(-1);
        window.open();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (way == "rewrite")
            QTest::mouseClick(window.btnReburn, Qt::LeftButton);
        else if (way == "cancel")
            QTest::mouseClick(window.btnCancel, Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(),
                            way == "enter" ? Qt::Key_Return : Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), result);
    }
};

QTEST_MAIN(TfrmBatchConfirmTest)
#include "TfrmBatchConfirmTest.moc"
