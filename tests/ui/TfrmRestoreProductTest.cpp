#include "ui/TfrmRestoreProduct.h"

#include "device/family/SerNumUSB.h"
#include "tests/ui/CellsWhole.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

DeviceEntry Erased() {
    DeviceEntry device;
    device.VendorId = 0x0403;
    device.Description = "Korvel K-Link USB";
    device.SerialNumber = "KV0000EE";
    device.SerialText = "KV0000EE";
    device.UsbPort = "1-2";
    device.State.ProductErased = true;
    return device;
}

// The nine, those in `fitting` marked as fitting.
std::vector<RestoreChoice> Choices(std::vector<std::uint16_t> fitting) {
    ProductDescriptions seen;
    std::vector<DeviceEntry> listed;
    for (const std::uint16_t productId : fitting) {
        DeviceEntry e = Erased();
        e.State.ProductErased = false;
        e.ProductId = productId;
        listed.push_back(e);
    }
    seen.Note(listed);
    return RestoreChoice::For(Erased(), seen);
}

} // namespace

class TfrmRestoreProductTest : public QObject {
    Q_OBJECT

private slots:
    // Each product with the description a device of it was listed with in
    // this run, where one was, and the serial number as it would read, the
    // fitting ones marked; one fitting product is chosen in advance, two
    // are not.
    void listsTheNineAndChoosesOnlyTheOneThatFits() {
        const TfrmRestoreProduct one(Erased(), Choices({0xE378}));
        QCOMPARE(one.lvProducts->topLevelItemCount(), 9);
        QVERIFY(
            one.lblQuestion->text().contains(QStringLiteral("«Korvel K-Link USB» (USB-порт 1-2)")));
        QCOMPARE(one.lvProducts->headerItem()->text(1), QStringLiteral("Описание в этом сеансе"));
        for (int i = 0; i < 9; ++i) {
            const QTreeWidgetItem* row = one.lvProducts->topLevelItem(i);
            const std::uint16_t productId = SupportedProductIds[static_cast<std::size_t>(i)];
            QCOMPARE(row->text(0), QStringLiteral("0x") + QString::number(productId, 16).toUpper());
            QCOMPARE(row->text(1),
                     productId == 0xE378 ? QStringLiteral("Korvel K-Link USB") : QString());
            QCOMPARE(row->text(2), QString::fromStdString(
                                       FormatSerialNumber("KV0000EE", GetSerialBase(productId))));
            QCOMPARE(row->text(3).isEmpty(), productId != 0xE378);
        }
        QCOMPARE(one.ChosenProduct(), std::optional<std::uint16_t>(0xE378));
        QVERIFY(one.btnRestore->isEnabled());

        const TfrmRestoreProduct two(Erased(), Choices({0xE378, 0xE37D}));
        QCOMPARE(two.ChosenProduct(), std::nullopt);
        QVERIFY(!two.btnRestore->isEnabled());
    }

    // Enter and Escape cancel, wherever the focus is but on "Восстановить";
    // only that button restores, with the product chosen.
    void onlyTheRestoreButtonAccepts_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("result");
        const int enter = Qt::Key_Return, backtab = Qt::Key_Backtab;
        QTest::newRow("Enter") << QList<int>{enter} << int(QDialog::Rejected);
        QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << int(QDialog::Rejected);
        QTest::newRow("Enter in the list")
            << QList<int>{backtab, backtab, enter} << int(QDialog::Rejected);
        QTest::newRow("Shift+Tab to Восстановить, Enter")
            << QList<int>{backtab, enter} << int(QDialog::Accepted);
    }
    void onlyTheRestoreButtonAccepts() {
        QFETCH(QList<int>, keys);
        QFETCH(int, result);
        TfrmRestoreProduct window(Erased(), Choices({0xE378}));
        window.setResult(-1);
        window.open();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget(), window.btnCancel);
        QVERIFY(window.btnCancel->isDefault());
        for (const int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), result);
        QCOMPARE(window.ChosenProduct(), std::optional<std::uint16_t>(0xE378));
    }

    // Every column is as wide as its texts, or wraps them where the screen
    // is too narrow; the window fits a 1024-pixel screen.  Two descriptions
    // seen with one product both show.
    void itsColumnsShowTheirTextsWhole() {
        ProductDescriptions seen;
        DeviceEntry link = Erased(), other = Erased();
        link.State.ProductErased = other.State.ProductErased = false;
        link.ProductId = other.ProductId = 0xE378;
        other.Description = "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0 USB-232";
        seen.Note({link, other});
        TfrmRestoreProduct window(Erased(), RestoreChoice::For(Erased(), seen));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.lvProducts->topLevelItem(4)->text(1),
                 QStringLiteral("Korvel K-Link USB; Korvel Адаптер USB-232"));
        QCOMPARE(CutCells(window.lvProducts), QStringList());
        QVERIFY(window.width() <= 1024 - 16);
    }

    // Choosing a row by hand enables "Восстановить" and names that product.
    void aRowChosenByHandIsTheProduct() {
        TfrmRestoreProduct window(Erased(), Choices({}));
        QVERIFY(!window.btnRestore->isEnabled());
        window.lvProducts->setCurrentItem(window.lvProducts->topLevelItem(2));
        QVERIFY(window.btnRestore->isEnabled());
        QCOMPARE(window.ChosenProduct(), std::optional<std::uint16_t>(SupportedProductIds[2]));
    }
};

QTEST_MAIN(TfrmRestoreProductTest)
#include "TfrmRestoreProductTest.moc"
